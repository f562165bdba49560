// The FAT12 floppy image writer: what it refuses, and that an image is the same bytes every
// time. tests/floppy-check.sh reads the images back with mtools and dosfstools.
#include <gtest/gtest.h>

#include "tools/menu_disk/floppy.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every case must be refused by both overloads: the three-argument form returns false, and the
// one-argument form returns an empty vector.
TEST(FloppyImage, RefusesFilesThatDoNotFitNamingTheFault) {
    const Bytes small(10, 1);
    std::vector<DiskFile> tooMany;
    // n runs from 0 to FloppyMaxFiles, so this makes one file more than the limit, and every file
    // is empty.
    for (size_t n = 0; n <= FloppyMaxFiles; ++n) {
        tooMany.push_back({"F" + std::to_string(n), {}});
    }
    // The size cases count in 512-byte units per file, and the disk holds 2847 of them, 1457664
    // bytes. "one byte too many" needs 2000 + 848 = 2848 units, or 1458176 bytes. "cluster
    // rounding" needs 2846 + 1 + 1 units: two 1-byte files each take a whole unit.
    const struct {
        const char* name;
        std::vector<DiskFile> files;
        const char* message;
    } cases[] = {
        {"lower case", {{"menu.com", small}}, "'menu.com' is not an upper-case DOS 8.3 file name"},
        {"long base",
         {{"NINECHARS.TXT", small}},
         "'NINECHARS.TXT' is not an upper-case DOS 8.3 file name"},
        {"long extension", {{"A.TEXT", small}}, "'A.TEXT' is not an upper-case DOS 8.3 file name"},
        {"two dots", {{"A.B.C", small}}, "'A.B.C' is not an upper-case DOS 8.3 file name"},
        {"empty base", {{".BAT", small}}, "'.BAT' is not an upper-case DOS 8.3 file name"},
        {"dot without extension", {{"A.", small}}, "'A.' is not an upper-case DOS 8.3 file name"},
        {"blank", {{"A B", small}}, "'A B' is not an upper-case DOS 8.3 file name"},
        {"path", {{"DIR\\A", small}}, "'DIR\\A' is not an upper-case DOS 8.3 file name"},
        {"zero byte", {{std::string("A\0B", 3), small}}, nullptr},
        {"not ASCII", {{"CAF\x90", small}}, "'CAF\x90' is not an upper-case DOS 8.3 file name"},
        {"twice", {{"A.TXT", small}, {"B", small}, {"A.TXT", {}}}, "A.TXT is given twice"},
        {"too many", tooMany, "a floppy's root folder holds at most 223 files, not 224"},
        {"one byte too many",
         {{"A", Bytes(512 * 2000, 0)}, {"B", Bytes(512 * 847 + 1, 0)}},
         "the files do not fit a 1.44 MB floppy: they need 1458176 bytes up to B, it holds "
         "1457664"},
        {"cluster rounding",
         {{"A", Bytes(512 * 2846, 0)}, {"B", Bytes(1, 0)}, {"C", Bytes(1, 0)}},
         "the files do not fit a 1.44 MB floppy: they need 1458176 bytes up to C, it holds "
         "1457664"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(FloppyImage(c.files, image, error));
        // The "zero byte" case has no message because its name holds a NUL. For that case only the
        // refusal is checked.
        if (c.message != nullptr) {
            EXPECT_EQ(error, c.message);
        }
        EXPECT_TRUE(FloppyImage(c.files).empty());
    }
}

// A.BIN takes 2846 units and B one unit, while the empty file takes none. That makes 2847 units,
// exactly the capacity the refusal cases stop one unit short of.
TEST(FloppyImage, FullDiskFitsAndTheSameFilesGiveTheSameBytes) {
    std::vector<DiskFile> files = {
        {"A.BIN", Bytes(512 * 2846, 7)}, {"EMPTY.TXT", {}}, {"B", {1, 2, 3}}};
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(FloppyImage(files, image, error)) << error;
    EXPECT_EQ(image.size(), FloppyImageBytes);
    EXPECT_EQ(image, FloppyImage(files));
    EXPECT_EQ(image, FloppyImage({files[2], files[0], files[1]})); // any order
    // Offsets 510 and 511 must hold 55h AAh, the boot sector signature.
    EXPECT_EQ(image[510], 0x55);
    EXPECT_EQ(image[511], 0xAA);
    // Another byte of one file changes that byte of the image only.
    files[2].bytes[1] = 9;
    // This confirms the edited entry is B, whose 3 bytes lie inside the data area.
    ASSERT_EQ(files[2].name, "B");
    const std::vector<uint8_t> changed = FloppyImage(files);
    ASSERT_EQ(changed.size(), image.size());
    size_t differences = 0;
    // Exactly one byte differs. File contents are copied as they stand, and nothing else in the
    // image depends on them.
    for (size_t i = 0; i < image.size(); ++i) {
        differences += image[i] != changed[i];
    }
    EXPECT_EQ(differences, 1u);
}

} // namespace
