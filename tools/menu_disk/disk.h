// The files of a menu disk and how they are written: a folder, and optionally a 1.44 MB
// floppy image made with mtools.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/menu_disk/menu_file.h"

struct DiskFile {
    std::string name; // upper-case 8.3
    std::vector<uint8_t> bytes;
};

// The DOS programs built with this tool.
struct DosPrograms {
    std::vector<uint8_t> menu;        // MENU.COM
    std::vector<uint8_t> orderRunner; // runs item 4's lines
    std::vector<uint8_t> orderDemo;   // the demo order screen
    std::vector<uint8_t> home;        // ZVHOME.COM
};
DosPrograms BuiltDosPrograms();

// The order runner with item 4's lines stored in it. Returns false with a message when the
// runner has no room for them.
bool OrderRunnerWithLines(const std::vector<uint8_t>& runner, const std::vector<std::string>& lines,
                          std::vector<uint8_t>& program, std::string& error);

// Every file of the disk: MENU.COM, SCREEN_1.ZV0, TAMROK.BAT, README.TXT, ZVHOME.COM,
// ZVFILE00.BAT to ZVFILE03.BAT and ORDER.EXE.
bool DiskFiles(const MenuFile& menu, const std::vector<uint8_t>& picture,
               const DosPrograms& programs, std::vector<DiskFile>& files, std::string& error);

// Writes the files into outDir, and when imagePath is not empty a floppy image holding them.
// Everything is made beside its final place first and renamed into place at the end, so a
// failure leaves nothing behind. An outDir that exists and is not empty, or an image file
// that exists, is refused unless force is set. Returns false with a message.
bool WriteDisk(const std::vector<DiskFile>& files, const std::string& outDir,
               const std::string& imagePath, bool force, std::string& error);
