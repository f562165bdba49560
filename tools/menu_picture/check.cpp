/*
 * Checks a menu picture file the way the menu's loader reads it, and gathers info, warning and
 * error findings in a CheckResult. CheckMenuPicture builds a Checker over the file bytes, the
 * layout and the result. Run checks the header, then the file length, then run-length decodes the
 * pixels and takes the palette from the last 768 bytes. Then it checks item areas, which either
 * the layout gives or the code derives from colour bands, and finally the markers. Run stops early
 * when the file is too short or decoding fails. Colours 32 to 159 fall into bands of 32 that
 * belong to items. FormatCheckReport turns the findings into a text report ending in a pass or
 * fail line.
 */
#include "tools/menu_picture/check.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// The file is a 128-byte header, then run-length pixel data, then 768 palette bytes at the very
// end.
const int HeaderBytes = 128;
const int PaletteBytes = 768;
const int Width = MenuPictureWidth;
const int Height = MenuPictureHeight;

// Inserts a comma every three digits from the right: 64000 gives "64,000" (digits size 5, comma at
// 2, then at -1 the loop stops), and -1234 gives "-1,234".
std::string Number(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return (value < 0 ? "-" : "") + digits;
}

// Two upper-case hex digits of the low byte plus "h", so 0x0A gives "0Ah"; the buffer holds those
// three characters and the terminator.
std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
    return text;
}

// The band a colour belongs to: j for item j's colours 32j to 32j+31, 0 for the free colours.
int BandOf(int colour) {
    // Colour 100 gives band 3; colours 20 and 200 both give 0.
    return colour >= 32 && colour < 160 ? colour / 32 : 0;
}

// Item 2 gives "colours 64-95".
std::string Band(int item) {
    return "colours " + std::to_string(32 * item) + "-" + std::to_string(32 * item + 31);
}

// Inclusive bounding box. It starts inverted (x0 at Width, x1 at -1) so that the first Add sets
// all four edges, and x1 below 0 marks it empty.
struct Box {
    int x0 = Width, y0 = Height, x1 = -1, y1 = -1;

    bool Empty() const { return x1 < 0; }
    void Add(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    // Adding the two corners is enough to merge boxes; an empty box adds nothing.
    void Add(const Box& b) {
        if (!b.Empty()) {
            Add(b.x0, b.y0);
            Add(b.x1, b.y1);
        }
    }
    // Edges are inclusive, so boxes that only share an edge row or column count as intersecting;
    // an empty box intersects nothing.
    bool Intersects(const Box& b) const {
        return !Empty() && !b.Empty() && x0 <= b.x1 && b.x0 <= x1 && y0 <= b.y1 && b.y0 <= y1;
    }
    // An empty box contains no point, because its x0 is past its x1.
    bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    std::string Text() const {
        return std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," +
               std::to_string(y1);
    }
};

// Pixels found somewhere they should not be: how many, where, and their commonest colours.
struct Misplaced {
    // Each Add counts one pixel, grows the box and tallies the colour.
    long count = 0;
    Box box;
    std::map<int, long> colours;

    void Add(int x, int y, int colour) {
        ++count;
        box.Add(x, y);
        ++colours[colour];
    }
    // Lists at most four colours, most frequent first, and adds ", ..." when there are more. One
    // pixel of colour 40 at 3,5 reads "1 pixel in 3,5 to 3,5 (colour 40)".
    std::string Text() const {
        std::vector<std::pair<long, int>> byCount;
        for (const auto& c : colours) {
            byCount.push_back({c.second, c.first});
        }
        // Sorting through reverse iterators gives descending order, so equal counts put the higher
        // colour first.
        std::sort(byCount.rbegin(), byCount.rend());
        std::string list;
        for (size_t i = 0; i < byCount.size() && i < 4; ++i) {
            list += (i ? ", " : "") + std::to_string(byCount[i].second);
        }
        if (byCount.size() > 4) {
            list += ", ...";
        }
        return Number(count) + (count == 1 ? " pixel" : " pixels") + " in " + box.Text() +
               " (colour" + (byCount.size() == 1 ? " " : "s ") + list + ")";
    }
};

// Which other items' colours misplaced pixels are in: those light up with that item instead.
std::string OtherItems(const Misplaced& misplaced) {
    // The map iterates in colour order, so colours of one band are adjacent and `last` drops
    // repeats. Misplaced colours 40 and 70 give "; those in item 1 or item 2's colours light up
    // with that item instead". The result is empty when no misplaced colour is in a band.
    std::string text;
    int last = 0;
    for (const auto& colour : misplaced.colours) {
        const int band = BandOf(colour.first);
        if (band != 0 && band != last) {
            text += (text.empty() ? "; those in item " : " or item ") + std::to_string(band);
            last = band;
        }
    }
    return text.empty() ? text : text + "'s colours light up with that item instead";
}

// Holds references only, so the file, the layout and the result must outlive the Checker.
class Checker {
  public:
    Checker(const std::vector<uint8_t>& file, const Layout& layout, CheckResult& result)
        : file_(file), layout_(layout), result_(result) {}

    // The order matters. The header reads bytes up to 66 and therefore needs the 128-byte check
    // first. The palette is copied only after the length check and decoding succeed. The area and
    // marker checks read the pixels that Decode stores.
    void Run() {
        Add(Severity::Info, "size", "file size: " + Number(Size()) + " bytes");
        if (Size() < HeaderBytes) {
            Add(Severity::Error, "short-file",
                "the file is shorter than the 128-byte header: the menu stops with run-time "
                "error 100");
            return;
        }
        CheckHeader();
        // The minimum is 128 + 768 + 1 = 897 bytes, leaving room for at least one data byte.
        if (Size() < HeaderBytes + PaletteBytes + 1) {
            Add(Severity::Error, "short-file",
                "the file is too short to hold pixel data and the 768-byte palette at its end");
            return;
        }
        if (!Decode()) {
            return;
        }
        // The palette is always the last 768 bytes, wherever the pixel data ended.
        result_.palette.assign(file_.end() - PaletteBytes, file_.end());
        CheckPalette();
        // Areas come from the layout when it has items; otherwise CheckDerivedAreas works them out
        // from the picture's colours.
        if (layout_.HasItems()) {
            CheckGivenAreas();
        } else {
            CheckDerivedAreas();
        }
        CheckMarkers();
    }

  private:
    long Size() const { return static_cast<long>(file_.size()); }
    // A little-endian 16-bit value: bytes 4 to 11 hold the window and bytes 66 and 67 the bytes
    // per line.
    int Word(int at) const { return file_[at] | (file_[at + 1] << 8); }

    void Add(Severity severity, const std::string& kind, const std::string& text) {
        result_.findings.push_back({severity, kind, text});
    }

    void CheckHeader() {
        // The window edges are inclusive, so the width is x1 - x0 + 1.
        const int x0 = Word(4), y0 = Word(6), x1 = Word(8), y1 = Word(10);
        Add(Severity::Info, "header",
            "header: maker byte " + Hex(file_[0]) + ", version " + std::to_string(file_[1]) +
                ", encoding " + std::to_string(file_[2]) + ", " + std::to_string(file_[3]) +
                " bits per pixel, " + std::to_string(file_[65]) + " plane(s), " +
                std::to_string(Word(66)) + " bytes per line, window " + std::to_string(x0) + "," +
                std::to_string(y0) + " to " + std::to_string(x1) + "," + std::to_string(y1));
        // The menu never reads the header: it decodes every file as a 320x200 picture of one
        // byte per pixel, so a header that says otherwise means the data are laid out wrongly.
        if (file_[0] != 0x0A) {
            Add(Severity::Warning, "header-maker",
                "the first byte is " + Hex(file_[0]) +
                    ", not 0Ah: not a PCX file to other programs (the menu does not look)");
        }
        if (file_[1] != 5) {
            Add(Severity::Warning, "header-version",
                "version " + std::to_string(file_[1]) +
                    ", not 5: other programs may not look for the palette at the end");
        }
        if (file_[2] != 1) {
            Add(Severity::Error, "header-encoding",
                "encoding " + std::to_string(file_[2]) +
                    ", not 1: the menu always decodes the data as run-length coded");
        }
        if (file_[3] != 8 || file_[65] != 1) {
            Add(Severity::Error, "header-depth",
                std::to_string(file_[3]) + " bits per pixel in " + std::to_string(file_[65]) +
                    " plane(s): the menu reads 8 bits in one plane");
        }
        // Only the window 0,0 to 319,199 passes; 0,0 to 639,479 would be reported as 640x480.
        if (x0 != 0 || y0 != 0 || x1 != Width - 1 || y1 != Height - 1) {
            Add(Severity::Error, "header-size",
                "the picture is " + std::to_string(x1 - x0 + 1) + "x" +
                    std::to_string(y1 - y0 + 1) + ": the menu shows 320x200 pixels");
        }
        if (Word(66) != Width) {
            Add(Severity::Error, "header-line",
                std::to_string(Word(66)) +
                    " bytes per line: the menu reads 320, so the rows would slant");
        }
    }

    // Decodes like the menu's loader: runs are taken whole, may cross line ends and may carry
    // the last one past pixel 64,000. Returns false when the pixels cannot be had.
    bool Decode() {
        // The palette starts here. The data should end at byte paletteAt - 1, which holds the 0Ch
        // marker.
        const long paletteAt = Size() - PaletteBytes;
        // The 63 spare bytes take the longest run, 63 pixels, started at the last pixel without
        // writing past the vector.
        std::vector<uint8_t> pixels(MenuPixelCount + 63, 0);
        long at = HeaderBytes;
        long pixel = 0;
        long crossing = 0;
        long emptyRuns = 0;
        while (pixel < MenuPixelCount) {
            if (at >= Size()) {
                Add(Severity::Error, "short-data",
                    "the pixel data end after " + Number(pixel) +
                        " of 64,000 pixels: the menu would decode stale bytes and stop with "
                        "run-time error 100");
                return false;
            }
            const uint8_t b = file_[at++];
            // A byte with its top two bits set starts a run: the low six bits are the count and
            // the next byte the value, so C5h 07h gives five pixels of colour 7. Any other byte is
            // one pixel, so pixel values of C0h and above must be written as runs.
            if ((b & 0xC0) == 0xC0) {
                const int count = b & 0x3F;
                if (at >= Size()) {
                    Add(Severity::Error, "short-data",
                        "the file ends inside a run after " + Number(pixel) +
                            " of 64,000 pixels: the menu would stop with run-time error 100");
                    return false;
                }
                const uint8_t value = file_[at++];
                // A zero-length run still uses two bytes but writes nothing.
                if (count == 0) {
                    ++emptyRuns;
                }
                // Counts runs whose first and last pixels lie in different rows, e.g. a run of 4
                // starting at pixel 318. Runs past pixel 64,000 are left out here because they are
                // reported as overshoot.
                if (count > 0 && pixel / Width != (pixel + count - 1) / Width &&
                    pixel + count <= MenuPixelCount) {
                    ++crossing;
                }
                std::fill(pixels.begin() + pixel, pixels.begin() + pixel + count, value);
                pixel += count;
            } else {
                pixels[pixel++] = b;
            }
        }
        Add(Severity::Info, "data",
            "pixel data: bytes 128 to " + Number(at - 1) + " decode to 64,000 pixels");
        if (crossing > 0) {
            Add(Severity::Info, "crossing",
                Number(crossing) + " run(s) cross a line end: fine for the menu, though some "
                                   "other PCX readers do not allow it");
        }
        if (emptyRuns > 0) {
            Add(Severity::Info, "empty-run",
                Number(emptyRuns) + " run(s) of length 0 (byte C0h): they write nothing");
        }
        if (pixel > MenuPixelCount) {
            Add(Severity::Warning, "overshoot",
                "the last run carries " + Number(pixel - MenuPixelCount) +
                    " pixel(s) past 64,000: they land in the unseen part of display memory");
        }
        // `at` is one past the last data byte. Past paletteAt means the data used palette bytes;
        // below paletteAt - 1 leaves unused bytes before the marker.
        if (at > paletteAt) {
            Add(Severity::Error, "data-into-palette",
                "the pixel data run " + Number(at - paletteAt) +
                    " byte(s) into the palette (the last 768 bytes, from byte " +
                    Number(paletteAt) + "): the data are too short for 320x200");
        } else if (at < paletteAt - 1) {
            Add(Severity::Warning, "gap",
                Number(paletteAt - 1 - at) +
                    " byte(s) between the pixel data and the palette marker: the menu skips "
                    "them, other readers may not");
        }
        // The marker is the byte just before the palette, checked only when the data end before
        // it.
        if (at <= paletteAt - 1 && file_[paletteAt - 1] != 0x0C) {
            Add(Severity::Warning, "palette-marker",
                "the byte before the palette is " + Hex(file_[paletteAt - 1]) +
                    ", not 0Ch: the menu does not look, other programs will not find the "
                    "colours");
        }
        // Drops the spare bytes, so pixels carried past 64,000 are not kept.
        pixels.resize(MenuPixelCount);
        result_.pixels = pixels;
        result_.decoded = true;
        return true;
    }

    // Points at the RGB triple of a palette index 0 to 255, inside the 768 palette bytes.
    const uint8_t* Colour(int index) const { return result_.palette.data() + 3 * index; }
    // A component below 4 becomes 0 once its low two bits are dropped, so such a colour shows
    // black.
    bool Black(int index) const {
        // The menu keeps the top 6 bits of each component.
        return Colour(index)[0] < 4 && Colour(index)[1] < 4 && Colour(index)[2] < 4;
    }
    std::string ColourText(int index) const {
        return "(" + std::to_string(Colour(index)[0]) + ", " + std::to_string(Colour(index)[1]) +
               ", " + std::to_string(Colour(index)[2]) + ")";
    }

    // Colour 0 and every item's marker colour should be black in the palette.
    void CheckPalette() {
        if (!Black(0)) {
            Add(Severity::Warning, "colour0",
                "colour 0 is " + ColourText(0) + ", not black: the menu shows it black");
        }
        for (int item = 1; item <= MenuItemCount; ++item) {
            const int marker = ItemMarkerColour(item);
            if (!Black(marker)) {
                Add(Severity::Warning, "marker-colour",
                    "item " + std::to_string(item) + "'s marker colour " + std::to_string(marker) +
                        " is " + ColourText(marker) +
                        ", not black: the marker shows while the item is not selected");
            }
        }
    }

    // Pixels are row-major, so x, y is at y * 320 + x.
    int Pixel(int x, int y) const { return result_.pixels[y * Width + x]; }

    // Each pixel belongs to the first item whose area has it, so on overlap the lower item wins.
    // Inside its owner's area, a pixel in another band is wrong. Outside all areas, a pixel in any
    // band is reported under that band.
    void CheckGivenAreas() {
        // Indexed by band; index 0, the free colours, is never reported.
        Misplaced outside[MenuItemCount + 1];
        for (int item = 1; item <= MenuItemCount; ++item) {
            const Area& area = layout_.items[item - 1];
            if (area.Empty()) {
                Add(Severity::Error, "no-area",
                    "item " + std::to_string(item) + " has no area in the layout");
            }
        }
        Misplaced wrong[MenuItemCount + 1];
        Box boxes[MenuItemCount + 1];
        long inside[MenuItemCount + 1] = {};
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                int owner = 0;
                for (int item = 1; item <= MenuItemCount && owner == 0; ++item) {
                    if (layout_.items[item - 1].Has(x, y)) {
                        owner = item;
                    }
                }
                const int colour = Pixel(x, y);
                const int band = BandOf(colour);
                if (owner != 0) {
                    boxes[owner].Add(x, y);
                    ++inside[owner];
                    if (band != owner) {
                        wrong[owner].Add(x, y, colour);
                    }
                } else if (band != 0) {
                    outside[band].Add(x, y, colour);
                }
            }
        }
        for (int item = 1; item <= MenuItemCount; ++item) {
            // An area that covers no pixel gets no line, beyond the earlier "no-area" error.
            if (boxes[item].Empty()) {
                continue;
            }
            Add(Severity::Info, "area",
                "item " + std::to_string(item) + ": area " + boxes[item].Text() + ", " +
                    Number(inside[item]) + " pixels (given)");
            if (wrong[item].count > 0) {
                Add(Severity::Error, "wrong-colour",
                    "item " + std::to_string(item) + ": " + wrong[item].Text() +
                        " inside its area are not in its " + Band(item) +
                        ": they will not light up with the item" + OtherItems(wrong[item]));
            }
        }
        for (int band = 1; band <= MenuItemCount; ++band) {
            if (outside[band].count > 0) {
                Add(Severity::Error, "outside-area",
                    outside[band].Text() + " outside every item's area are in item " +
                        std::to_string(band) + "'s " + Band(band) +
                        ": they will light up with item " + std::to_string(band));
            }
        }
    }

    // Each item's area is the box of its biggest patch of colour and of every patch that
    // touches that box; other patches of its colours are strays.
    void CheckDerivedAreas() {
        // Records which patch each pixel of the current item belongs to. Bands do not overlap, so
        // one vector serves all items even though patch ids restart at 0 for each item.
        std::vector<int> patch(MenuPixelCount, -1);
        Box areas[MenuItemCount + 1];
        for (int item = 1; item <= MenuItemCount; ++item) {
            std::vector<Box> boxes;
            std::vector<long> sizes;
            for (int start = 0; start < MenuPixelCount; ++start) {
                if (BandOf(result_.pixels[start]) != item || patch[start] >= 0) {
                    continue;
                }
                const int id = static_cast<int>(boxes.size());
                boxes.emplace_back();
                sizes.push_back(0);
                // Flood fill with an explicit stack over the 8 neighbours, diagonals included.
                std::vector<int> stack = {start};
                // Marking a pixel when it is pushed keeps it from being pushed twice.
                patch[start] = id;
                while (!stack.empty()) {
                    const int p = stack.back();
                    stack.pop_back();
                    const int x = p % Width, y = p / Width;
                    boxes[id].Add(x, y);
                    ++sizes[id];
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= Width || ny >= Height) {
                                continue;
                            }
                            const int n = ny * Width + nx;
                            if (patch[n] < 0 && BandOf(result_.pixels[n]) == item) {
                                patch[n] = id;
                                stack.push_back(n);
                            }
                        }
                    }
                }
            }
            if (boxes.empty()) {
                Add(Severity::Error, "not-drawn",
                    "item " + std::to_string(item) + " is not drawn: no pixel in its " +
                        Band(item) + ", yet the menu lets the user select it");
                continue;
            }
            // max_element returns the first of equal sizes, so a tie goes to the patch found first
            // in scan order.
            const size_t biggest =
                static_cast<size_t>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
            std::vector<bool> taken(boxes.size(), false);
            taken[biggest] = true;
            Box area = boxes[biggest];
            // Repeats until a pass adds nothing, because a grown area can reach a patch that an
            // earlier pass missed.
            for (bool grew = true; grew;) {
                grew = false;
                for (size_t i = 0; i < boxes.size(); ++i) {
                    if (!taken[i] && boxes[i].Intersects(area)) {
                        taken[i] = true;
                        area.Add(boxes[i]);
                        grew = true;
                    }
                }
            }
            Misplaced strays;
            long count = 0;
            for (int p = 0; p < MenuPixelCount; ++p) {
                if (BandOf(result_.pixels[p]) != item) {
                    continue;
                }
                ++count;
                // Every pixel in the item's band got a patch id in the fill above, so this index
                // is valid.
                if (!taken[static_cast<size_t>(patch[p])]) {
                    strays.Add(p % Width, p / Width, result_.pixels[p]);
                }
            }
            areas[item] = area;
            Add(Severity::Info, "area",
                "item " + std::to_string(item) + ": area " + area.Text() + ", " +
                    Number(count - strays.count) + " pixels in its colours (derived)");
            if (strays.count > 0) {
                Add(Severity::Error, "stray",
                    "item " + std::to_string(item) + ": " + strays.Text() +
                        " in its colours lie apart from its area: they will light up with it "
                        "(give the areas to check exactly)");
            }
        }
        // Derived areas are only boxes, so an overlap is a warning. An item with no patches keeps
        // an empty box and overlaps nothing.
        for (int a = 1; a <= MenuItemCount; ++a) {
            for (int b = a + 1; b <= MenuItemCount; ++b) {
                if (areas[a].Intersects(areas[b])) {
                    Add(Severity::Warning, "overlap",
                        "the areas of items " + std::to_string(a) + " and " + std::to_string(b) +
                            " overlap (" + areas[a].Text() + " and " + areas[b].Text() +
                            "): give the areas to check them exactly");
                }
            }
        }
    }

    // Tallies pixels per band, band 0 included, and pixels in each item's marker colour. A drawn
    // item without marker pixels gets a warning.
    void CheckMarkers() {
        long markers[MenuItemCount + 1] = {};
        long drawn[MenuItemCount + 1] = {};
        for (uint8_t colour : result_.pixels) {
            const int band = BandOf(colour);
            ++drawn[band];
            if (band != 0 && colour == ItemMarkerColour(band)) {
                ++markers[band];
            }
        }
        for (int item = 1; item <= MenuItemCount; ++item) {
            if (drawn[item] > 0 && markers[item] == 0) {
                Add(Severity::Warning, "no-marker",
                    "item " + std::to_string(item) + " has no marker: no pixel in colour " +
                        std::to_string(ItemMarkerColour(item)));
            } else if (markers[item] > 0) {
                Add(Severity::Info, "marker",
                    "item " + std::to_string(item) + ": marker of " + Number(markers[item]) +
                        " pixels in colour " + std::to_string(ItemMarkerColour(item)));
            }
        }
        // With given areas, the "not-drawn" error is raised here; CheckDerivedAreas already
        // reports it on the derived path.
        if (layout_.HasItems()) {
            for (int item = 1; item <= MenuItemCount; ++item) {
                if (drawn[item] == 0) {
                    Add(Severity::Error, "not-drawn",
                        "item " + std::to_string(item) + " is not drawn: no pixel in its " +
                            Band(item) + ", yet the menu lets the user select it");
                }
            }
        }
    }

    const std::vector<uint8_t>& file_;
    const Layout& layout_;
    CheckResult& result_;
};

} // namespace

// Counts the findings of one severity, e.g. to tell whether a picture fails.
int CheckResult::Count(Severity severity) const {
    return static_cast<int>(
        std::count_if(findings.begin(), findings.end(),
                      [severity](const Finding& f) { return f.severity == severity; }));
}

// True when any finding has this kind, such as "overshoot".
bool CheckResult::Has(const std::string& kind) const {
    return std::any_of(findings.begin(), findings.end(),
                       [&kind](const Finding& f) { return f.kind == kind; });
}

// `decoded` and `pixels` are set only when decoding succeeds; the findings hold whatever was found
// before any early stop.
CheckResult CheckMenuPicture(const std::vector<uint8_t>& file, const Layout& layout) {
    CheckResult result;
    Checker(file, layout, result).Run();
    return result;
}

// Errors and warnings carry a prefix, while info lines are only indented. The last line is FAILED
// with both counts when there is any error; otherwise it is OK, with the warning count in brackets
// when there are warnings.
std::string FormatCheckReport(const std::string& name, const CheckResult& result) {
    std::string text = name + "\n";
    for (const Finding& f : result.findings) {
        text += f.severity == Severity::Error     ? "  error: "
                : f.severity == Severity::Warning ? "  warning: "
                                                  : "  ";
        text += f.text + "\n";
    }
    const int errors = result.Count(Severity::Error);
    const int warnings = result.Count(Severity::Warning);
    if (errors > 0) {
        text += "FAILED: " + std::to_string(errors) + " error(s), " + std::to_string(warnings) +
                " warning(s): the menu would not show this picture as intended\n";
    } else {
        text += "OK: the menu will show this picture as intended";
        text += warnings > 0 ? " (" + std::to_string(warnings) + " warning(s))\n" : "\n";
    }
    return text;
}
