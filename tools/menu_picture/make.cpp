#include "tools/menu_picture/make.h"

#include <libimagequant.h>

#include <map>
#include <memory>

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

    LiqPtr<liq_attr> attr(liq_attr_create());
    liq_set_max_colors(attr.get(), static_cast<int>(colours.size()));
    // The colour table holds 6 bits per component.
    liq_set_min_posterization(attr.get(), 2);
    liq_set_speed(attr.get(), 1);
    LiqPtr<liq_histogram> histogram(liq_histogram_create(attr.get()));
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
    if (liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(),
                                 static_cast<int>(entries.size()), 0) != LIQ_OK) {
        error = "the quantiser rejected the colours of area " + std::to_string(area);
        return false;
    }
    liq_result* rawResult = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK) {
        error = "the quantiser failed on area " + std::to_string(area);
        return false;
    }
    LiqPtr<liq_result> result(rawResult);
    liq_set_dithering_level(result.get(), options.dither ? 1.0f : 0.0f);

    // The whole picture is remapped so that dithering sees each pixel's neighbours; pixels of
    // other areas are replaced by their nearest colour of this palette, which gives them no
    // error to spread into this area.
    const liq_palette* palette = liq_get_palette(result.get());
    std::vector<uint8_t> rgba(static_cast<size_t>(MenuPixelCount) * 4);
    for (int i = 0; i < MenuPixelCount; ++i) {
        const uint8_t* p = artwork.rgb.data() + 3 * i;
        uint8_t* out = rgba.data() + 4 * i;
        if (owner[i] == area && !marker[i]) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        } else {
            unsigned best = 0;
            for (unsigned k = 1; k < palette->count; ++k) {
                if (Distance(palette->entries[k], p) < Distance(palette->entries[best], p)) {
                    best = k;
                }
            }
            out[0] = palette->entries[best].r;
            out[1] = palette->entries[best].g;
            out[2] = palette->entries[best].b;
        }
        out[3] = 255;
    }
    LiqPtr<liq_image> image(
        liq_image_create_rgba(attr.get(), rgba.data(), MenuPictureWidth, MenuPictureHeight, 0));
    std::vector<uint8_t> indices(MenuPixelCount);
    if (!image || liq_write_remapped_image(result.get(), image.get(), indices.data(),
                                           indices.size()) != LIQ_OK) {
        error = "the quantiser could not remap area " + std::to_string(area);
        return false;
    }
    // Remapping refines the palette: take it afterwards.
    palette = liq_get_palette(result.get());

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
