#include "tools/menu_picture/make.h"

#include <libimagequant.h>

#include <list>
#include <map>
#include <memory>
#include <unordered_map>

std::vector<int> AreaColours(int area) {
    std::vector<int> colours;
    if (area == 0) {
        for (int c = 0; c < 32; ++c) {
            colours.push_back(c);
        }
        for (int c = 160; c < 256; ++c) {
            colours.push_back(c);
        }
    } else {
        colours.push_back(ItemFirstColour(area));
        for (int c = ItemMarkerColour(area) + 1; c < ItemFirstColour(area) + 32; ++c) {
            colours.push_back(c);
        }
    }
    return colours;
}

namespace {

// The area of every pixel (0: outside the items, j: item j) and whether it is a marker pixel.
bool AssignAreas(const Layout& layout, std::vector<uint8_t>& owner, std::vector<uint8_t>& marker,
                 std::string& error) {
    owner.assign(MenuPixelCount, 0);
    marker.assign(MenuPixelCount, 0);
    for (int item = 1; item <= MenuItemCount; ++item) {
        const Area& area = layout.items[item - 1];
        if (area.Empty()) {
            error = "item " + std::to_string(item) + " has no area (give --item" +
                    std::to_string(item) + " or --item" + std::to_string(item) + "-mask)";
            return false;
        }
        for (int i = 0; i < MenuPixelCount; ++i) {
            if (!area.Has(i)) {
                continue;
            }
            if (owner[i] != 0) {
                error = "the areas of items " + std::to_string(owner[i]) + " and " +
                        std::to_string(item) + " overlap at " + std::to_string(i % 320) + "," +
                        std::to_string(i / 320);
                return false;
            }
            owner[i] = static_cast<uint8_t>(item);
        }
    }
    for (int item = 1; item <= MenuItemCount; ++item) {
        const Area& area = layout.markers[item - 1];
        for (int i = 0; i < MenuPixelCount; ++i) {
            if (!area.Has(i)) {
                continue;
            }
            if (owner[i] != 0 && owner[i] != item) {
                error = "the marker of item " + std::to_string(item) + " lies on item " +
                        std::to_string(owner[i]) + " at " + std::to_string(i % 320) + "," +
                        std::to_string(i / 320);
                return false;
            }
            owner[i] = static_cast<uint8_t>(item);
            marker[i] = 1;
        }
    }
    return true;
}

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <typename T> using LiqPtr = std::unique_ptr<T, LiqDeleter>;

int Distance(const liq_color& a, const uint8_t* rgb) {
    const int dr = a.r - rgb[0];
    const int dg = a.g - rgb[1];
    const int db = a.b - rgb[2];
    return dr * dr + dg * dg + db * db;
}

// The entry of the palette nearest to the colour, the first of equally near ones.
unsigned Nearest(const liq_palette& palette, const uint8_t* rgb) {
    unsigned best = 0;
    int bestDistance = Distance(palette.entries[0], rgb);
    for (unsigned k = 1; k < palette.count; ++k) {
        const int distance = Distance(palette.entries[k], rgb);
        if (distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

// The quantiser's palette for one area's colours, before remapping refines it.
struct Quantisation {
    int area = 0;
    std::vector<uint64_t> counts; // each colour (red, green, blue) above its pixel count, in order
    LiqPtr<liq_attr> attr;
    LiqPtr<liq_result> result;
    // Colours of other areas' pixels (red, green, blue) and the nearest entry of the palette.
    std::unordered_map<uint32_t, uint8_t> nearest;
};

// Quantising is the slow part of making a picture, and an edit of a menu (a label, a colour)
// changes the colours of one or two areas only: the last quantisations are kept, and an area
// whose colours and counts are the same as one of them takes its palette again. Remapping,
// which sees every pixel, runs each time; a remapping left in a kept result is dropped by
// liq_set_dithering_level, so the result is the same as a new one's, byte for byte.
const size_t KeptQuantisations = 2 * (MenuItemCount + 1);
std::list<Quantisation>& Kept() {
    static std::list<Quantisation> kept; // the most recently used first
    return kept;
}

// The quantisation of an area's colour counts, kept or made; nullptr with a message.
Quantisation* Quantise(int area, const std::map<uint32_t, unsigned>& counts, std::string& error) {
    std::vector<uint64_t> key;
    for (const auto& count : counts) {
        key.push_back(uint64_t{count.first} << 32 | count.second);
    }
    std::list<Quantisation>& kept = Kept();
    for (auto q = kept.begin(); q != kept.end(); ++q) {
        if (q->area == area && q->counts == key) {
            kept.splice(kept.begin(), kept, q);
            return &kept.front();
        }
    }

    Quantisation made;
    made.area = area;
    made.counts = std::move(key);
    made.attr.reset(liq_attr_create());
    liq_attr* attr = made.attr.get();
    liq_set_max_colors(attr, static_cast<int>(AreaColours(area).size()));
    // The colour table holds 6 bits per component.
    liq_set_min_posterization(attr, 2);
    liq_set_speed(attr, 1);
    LiqPtr<liq_histogram> histogram(liq_histogram_create(attr));
    std::vector<liq_histogram_entry> entries;
    for (const auto& count : counts) {
        liq_histogram_entry entry;
        entry.color = {static_cast<unsigned char>(count.first >> 16),
                       static_cast<unsigned char>(count.first >> 8),
                       static_cast<unsigned char>(count.first), 255};
        entry.count = count.second;
        entries.push_back(entry);
    }
    const liq_color black = {0, 0, 0, 255};
    if (area == 0) {
        liq_histogram_add_fixed_color(histogram.get(), black, 0);
    }
    if (liq_histogram_add_colors(histogram.get(), attr, entries.data(),
                                 static_cast<int>(entries.size()), 0) != LIQ_OK) {
        error = "the quantiser rejected the colours of area " + std::to_string(area);
        return nullptr;
    }
    liq_result* rawResult = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr, &rawResult) != LIQ_OK) {
        error = "the quantiser failed on area " + std::to_string(area);
        return nullptr;
    }
    made.result.reset(rawResult);
    kept.push_front(std::move(made));
    if (kept.size() > KeptQuantisations) {
        kept.pop_back();
    }
    return &kept.front();
}

// Quantises the pixels of one area (owner == area, not a marker) into its colours and writes
// their indices into picture.pixels and their colours into picture.palette.
bool QuantiseArea(const RgbImage& artwork, const std::vector<uint8_t>& owner,
                  const std::vector<uint8_t>& marker, int area, const MakeOptions& options,
                  MenuPicture& picture, std::string& error) {
    const std::vector<int> colours = AreaColours(area);
    std::map<uint32_t, unsigned> counts;
    for (int i = 0; i < MenuPixelCount; ++i) {
        if (owner[i] == area && !marker[i]) {
            const uint8_t* p = artwork.rgb.data() + 3 * i;
            ++counts[(uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]];
        }
    }
    if (counts.empty()) {
        return true; // an item drawn only as its marker
    }
    Quantisation* quantisation = Quantise(area, counts, error);
    if (quantisation == nullptr) {
        return false;
    }
    liq_attr* attr = quantisation->attr.get();
    liq_result* result = quantisation->result.get();
    liq_set_dithering_level(result, options.dither ? 1.0f : 0.0f);

    // The whole picture is remapped so that dithering sees each pixel's neighbours; pixels of
    // other areas are replaced by their nearest colour of this palette, which gives them no
    // error to spread into this area.
    const liq_palette* palette = liq_get_palette(result);
    std::vector<uint8_t> rgba(static_cast<size_t>(MenuPixelCount) * 4);
    for (int i = 0; i < MenuPixelCount; ++i) {
        const uint8_t* p = artwork.rgb.data() + 3 * i;
        uint8_t* out = rgba.data() + 4 * i;
        if (owner[i] == area && !marker[i]) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        } else {
            // The same colours come again and again, in this picture and the next ones.
            const uint32_t colour = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            const auto found = quantisation->nearest.try_emplace(colour, 0);
            if (found.second) {
                found.first->second = static_cast<uint8_t>(Nearest(*palette, p));
            }
            const unsigned best = found.first->second;
            out[0] = palette->entries[best].r;
            out[1] = palette->entries[best].g;
            out[2] = palette->entries[best].b;
        }
        out[3] = 255;
    }
    LiqPtr<liq_image> image(
        liq_image_create_rgba(attr, rgba.data(), MenuPictureWidth, MenuPictureHeight, 0));
    std::vector<uint8_t> indices(MenuPixelCount);
    if (!image ||
        liq_write_remapped_image(result, image.get(), indices.data(), indices.size()) != LIQ_OK) {
        error = "the quantiser could not remap area " + std::to_string(area);
        return false;
    }
    // Remapping refines the palette: take it afterwards.
    palette = liq_get_palette(result);

    // Entry k gets colours[slot[k]]; outside the items the black entry gets colour 0.
    std::vector<int> slot(palette->count, -1);
    size_t next = 0;
    if (area == 0) {
        for (unsigned k = 0; k < palette->count; ++k) {
            const liq_color& c = palette->entries[k];
            if (c.r == 0 && c.g == 0 && c.b == 0) {
                slot[k] = 0;
                next = 1;
                break;
            }
        }
        next = 1; // colour 0 is black whatever the file says: never give it another colour
    }
    for (unsigned k = 0; k < palette->count; ++k) {
        if (slot[k] < 0) {
            if (next >= colours.size()) {
                error = "the quantiser gave area " + std::to_string(area) + " too many colours";
                return false;
            }
            slot[k] = static_cast<int>(next++);
        }
    }
    for (unsigned k = 0; k < palette->count; ++k) {
        uint8_t* rgb = picture.palette + 3 * colours[slot[k]];
        rgb[0] = palette->entries[k].r;
        rgb[1] = palette->entries[k].g;
        rgb[2] = palette->entries[k].b;
    }
    for (int i = 0; i < MenuPixelCount; ++i) {
        if (owner[i] == area && !marker[i]) {
            picture.pixels[i] = static_cast<uint8_t>(colours[slot[indices[i]]]);
        }
    }
    return true;
}

} // namespace

void ForgetQuantisations() {
    Kept().clear();
}

bool MakeMenuPicture(const RgbImage& artwork, const Layout& layout, const MakeOptions& options,
                     MenuPicture& picture, std::string& error) {
    if (artwork.width != MenuPictureWidth || artwork.height != MenuPictureHeight) {
        error = "the artwork is " + std::to_string(artwork.width) + "x" +
                std::to_string(artwork.height) + "; the menu needs 320x200";
        return false;
    }
    std::vector<uint8_t> owner;
    std::vector<uint8_t> marker;
    if (!AssignAreas(layout, owner, marker, error)) {
        return false;
    }
    picture.pixels.assign(MenuPixelCount, 0);
    std::fill(picture.palette, picture.palette + 768, 0);
    for (int area = 0; area <= MenuItemCount; ++area) {
        if (!QuantiseArea(artwork, owner, marker, area, options, picture, error)) {
            return false;
        }
    }
    for (int i = 0; i < MenuPixelCount; ++i) {
        if (marker[i]) {
            picture.pixels[i] = static_cast<uint8_t>(ItemMarkerColour(owner[i]));
        }
    }
    return true;
}
