// The files of a menu disk and how they are written: into a folder, which may hold other
// files, and optionally a 1.44 MB floppy image holding the same files.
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
    std::vector<uint8_t> home;        // TAMROKH.COM: to the menu's folder and back, to a dir
};
DosPrograms BuiltDosPrograms();

// The order runner with item 4's folder (may be empty) and lines stored in it. Returns false
// with a message when the runner has no room for them.
bool OrderRunnerWithLines(const std::vector<uint8_t>& runner, const std::string& dir,
                          const std::vector<std::string>& lines, std::vector<uint8_t>& program,
                          std::string& error);

// Every file of the disk, made in memory (no file system touched): MENU.COM, SCREEN_1.ZV0,
// TAMROK.BAT, README.TXT, TAMROKH.COM, ZVFILE00.BAT to ZVFILE03.BAT and ORDER.EXE.
bool DiskFiles(const MenuFile& menu, const std::vector<uint8_t>& picture,
               const DosPrograms& programs, std::vector<DiskFile>& files, std::string& error);

// MENUDISK.TXT, the record WriteDisk leaves in the folder beside `files`: each one's name and
// checksum, by which a later rebuild into the folder tells its own files from the user's.
DiskFile DiskRecord(const std::vector<DiskFile>& files);

// Writes the files into outDir (made when missing), and when imagePath is not empty a floppy
// image holding them. Everything is checked first; then each file is written through a
// temporary file beside it and renamed over its name, so a failure leaves the old files.
// MENUDISK.TXT in outDir records the files written and their checksums: a file of the disk's
// names that menu-disk did not write, or that changed since, is refused by name unless force is
// set, which replaces just those files; a recorded file the disk no longer has is removed only
// while it is unchanged. Nothing else in outDir is touched. An image file that exists is
// refused unless force is set; a folder of its name always. Returns false with a message.
bool WriteDisk(const std::vector<DiskFile>& files, const std::string& outDir,
               const std::string& imagePath, bool force, std::string& error);
