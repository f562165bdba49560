#include "tools/menu_disk/floppy.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

const size_t SectorBytes = 512;
const size_t FatSectors = 9;
const size_t RootEntries = 224;
const size_t FirstFatSector = 1;
const size_t RootSector = FirstFatSector + 2 * FatSectors;             // 19
const size_t DataSector = RootSector + RootEntries * 32 / SectorBytes; // 33
const uint8_t MediaDescriptor = 0xF0;                                  // 3.5", 1.44 MB
const char VolumeLabel[] = "MENU       ";
const uint32_t VolumeSerial = 0x4D454E55;
// Every date on the disk: 1 January 2000, 00:00:00, in the FAT's packing.
const uint16_t FixedDate = (2000 - 1980) << 9 | 1 << 5 | 1;
const uint16_t FixedTime = 0;

// Started from the disk, the boot sector says it cannot start the PC, waits for a key and
// asks the BIOS to try the next drive (int 19h).
const uint8_t BootCode[] = {
    0x31, 0xC0,       // xor ax, ax
    0x8E, 0xD8,       // mov ds, ax
    0xBE, 0x5A, 0x7C, // mov si, 7C5Ah (the message below)
    0xFC,             // cld
    0xAC,             // next: lodsb
    0x08, 0xC0,       // or al, al
    0x74, 0x09,       // jz done
    0xB4, 0x0E,       // mov ah, 0Eh (teletype)
    0xBB, 0x07, 0x00, // mov bx, 7
    0xCD, 0x10,       // int 10h
    0xEB, 0xF2,       // jmp next
    0x30, 0xE4,       // done: xor ah, ah
    0xCD, 0x16,       // int 16h (wait for a key)
    0xCD, 0x19,       // int 19h
};
const size_t BootCodeOffset = 0x3E;
const char BootMessage[] = "\r\nThis disk holds a start menu but cannot start the PC.\r\n"
                           "Remove it and press a key.\r\n";

void Put16(uint8_t* at, unsigned value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
}

void WriteBootSector(uint8_t* s) {
    const uint8_t jump[] = {0xEB, 0x3C, 0x90};
    std::memcpy(s, jump, sizeof jump);
    std::memcpy(s + 3, "MSDOS5.0", 8);
    Put16(s + 11, SectorBytes);
    s[13] = 1; // sectors per cluster
    Put16(s + 14, FirstFatSector);
    s[16] = 2; // FATs
    Put16(s + 17, RootEntries);
    Put16(s + 19, FloppyImageBytes / SectorBytes);
    s[21] = MediaDescriptor;
    Put16(s + 22, FatSectors);
    Put16(s + 24, 18); // sectors per track
    Put16(s + 26, 2);  // heads
    s[36] = 0x00;      // BIOS drive A:
    s[38] = 0x29;      // the serial number, label and type follow
    Put32(s + 39, VolumeSerial);
    std::memcpy(s + 43, VolumeLabel, 11);
    std::memcpy(s + 54, "FAT12   ", 8);
    static_assert(BootCodeOffset + sizeof BootCode == 0x5A, "the message's address in BootCode");
    std::memcpy(s + BootCodeOffset, BootCode, sizeof BootCode);
    std::memcpy(s + BootCodeOffset + sizeof BootCode, BootMessage, sizeof BootMessage);
    s[510] = 0x55;
    s[511] = 0xAA;
}

// Entry `cluster` of a FAT12 table: 12 bits, two entries in three bytes.
void SetFatEntry(uint8_t* fat, size_t cluster, unsigned value) {
    uint8_t* at = fat + cluster * 3 / 2;
    if (cluster % 2 == 0) {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>((at[1] & 0xF0) | (value >> 8 & 0x0F));
    } else {
        at[0] = static_cast<uint8_t>((at[0] & 0x0F) | (value << 4 & 0xF0));
        at[1] = static_cast<uint8_t>(value >> 4);
    }
}

void WriteDirectoryEntry(uint8_t* entry, const char name[11], uint8_t attributes,
                         unsigned firstCluster, uint32_t size) {
    std::memcpy(entry, name, 11);
    entry[11] = attributes;
    Put16(entry + 14, FixedTime); // created
    Put16(entry + 16, FixedDate);
    Put16(entry + 18, FixedDate); // last opened
    Put16(entry + 22, FixedTime); // written
    Put16(entry + 24, FixedDate);
    Put16(entry + 26, firstCluster);
    Put32(entry + 28, size);
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c);
}

// "NAME.EXT" as the directory stores it, "NAME    EXT"; false when it is not an 8.3 name.
bool DirectoryName(const std::string& name, char out[11]) {
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        (dot != std::string::npos && extension.empty())) {
        return false;
    }
    for (char c : base + extension) {
        if (c == '\0' || !IsNameCharacter(c)) {
            return false;
        }
    }
    std::memset(out, ' ', 11);
    std::memcpy(out, base.data(), base.size());
    std::memcpy(out + 8, extension.data(), extension.size());
    return true;
}

size_t Clusters(size_t bytes) {
    return (bytes + SectorBytes - 1) / SectorBytes;
}

} // namespace

bool FloppyFilesFit(const std::vector<DiskFile>& files, std::string& error) {
    if (files.size() > FloppyMaxFiles) {
        error = "a floppy's root folder holds at most " + std::to_string(FloppyMaxFiles) +
                " files, not " + std::to_string(files.size());
        return false;
    }
    std::set<std::string> names;
    size_t used = 0;
    for (const DiskFile& file : files) {
        char name[11];
        if (!DirectoryName(file.name, name)) {
            error = "'" + file.name + "' is not an upper-case DOS 8.3 file name";
            return false;
        }
        if (!names.insert(std::string(name, 11)).second) {
            error = file.name + " is given twice";
            return false;
        }
        used += Clusters(file.bytes.size()) * SectorBytes;
        if (used > FloppyDataBytes) {
            error = "the files do not fit a 1.44 MB floppy: they need " + std::to_string(used) +
                    " bytes up to " + file.name + ", it holds " + std::to_string(FloppyDataBytes);
            return false;
        }
    }
    return true;
}

bool FloppyImage(const std::vector<DiskFile>& files, std::vector<uint8_t>& image,
                 std::string& error) {
    if (!FloppyFilesFit(files, error)) {
        return false;
    }
    image.assign(FloppyImageBytes, 0);
    uint8_t* const disk = image.data();
    WriteBootSector(disk);
    uint8_t* const fat = disk + FirstFatSector * SectorBytes;
    SetFatEntry(fat, 0, 0xF00 | MediaDescriptor);
    SetFatEntry(fat, 1, 0xFFF);
    uint8_t* entry = disk + RootSector * SectorBytes;
    WriteDirectoryEntry(entry, VolumeLabel, 0x08, 0, 0);
    // In name order, so that the order the files are given in does not matter.
    std::vector<const DiskFile*> sorted;
    for (const DiskFile& file : files) {
        sorted.push_back(&file);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const DiskFile* a, const DiskFile* b) { return a->name < b->name; });
    size_t next = 2; // the first cluster of the data area
    for (const DiskFile* each : sorted) {
        const DiskFile& file = *each;
        char name[11];
        DirectoryName(file.name, name);
        const size_t count = Clusters(file.bytes.size());
        entry += 32;
        WriteDirectoryEntry(entry, name, 0x20, count > 0 ? static_cast<unsigned>(next) : 0,
                            static_cast<uint32_t>(file.bytes.size()));
        if (count > 0) {
            std::memcpy(disk + (DataSector + next - 2) * SectorBytes, file.bytes.data(),
                        file.bytes.size());
        }
        for (size_t k = 0; k < count; ++k, ++next) {
            SetFatEntry(fat, next, k + 1 < count ? static_cast<unsigned>(next + 1) : 0xFFF);
        }
    }
    std::memcpy(fat + FatSectors * SectorBytes, fat, FatSectors * SectorBytes);
    return true;
}

std::vector<uint8_t> FloppyImage(const std::vector<DiskFile>& files) {
    std::vector<uint8_t> image;
    std::string error;
    return FloppyImage(files, image, error) ? image : std::vector<uint8_t>();
}
