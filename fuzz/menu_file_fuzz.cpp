// Fuzz target: the menu file parser and the batch files and order program written from it.
//
// The input is a menu file's bytes. Asserted:
// - a refused file is refused at a line inside it (line 1 of an empty one), with a message;
// - an accepted file's run lines of items 1 to 3 are in their batch files, in order, each a
//   line of its own byte for byte, apart from one "call " written in front of a command (at
//   the line's start, after '@' or after an IF's condition) and at most 127 bytes long; an
//   item's folder is the argument of TAMROKH before them;
// - item 4's folder and run lines are stored in the order program as the order runner reads
//   them, each line as " /C line";
// - in an ASCII file, every run line and folder is in the file as written.
// The DOS programs are stand-ins: the order runner is a header naming a 1 KiB room.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tools/menu_disk/disk.h"
#include "tools/menu_disk/menu_file.h"

namespace {

void Fail(const char* what, const std::string& detail = "") {
    fprintf(stderr, "menu file fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

const size_t RunnerRoom = 1024;

DosPrograms StandIns() {
    DosPrograms programs{{'M'}, {}, {'D'}, {'H'}};
    const std::string header = "MENU-DISK RUN LINES";
    programs.orderRunner.assign(header.begin(), header.end());
    const size_t start = 0x100 + programs.orderRunner.size() + 4, end = start + RunnerRoom;
    for (size_t word : {start, end}) {
        programs.orderRunner.push_back(static_cast<uint8_t>(word));
        programs.orderRunner.push_back(static_cast<uint8_t>(word >> 8));
    }
    return programs;
}

// Whether written is run with "call " put in at most once, where a command starts.
bool WrittenAs(const std::string& run, const std::string& written) {
    if (written == run) {
        return true;
    }
    for (size_t at = 0; at <= run.size(); ++at) {
        const bool commandStart =
            at == 0 || run[at - 1] == ' ' || run[at - 1] == '\t' || run[at - 1] == '@';
        if (commandStart && written == run.substr(0, at) + "call " + run.substr(at)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> BatchLines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    const std::string text(bytes.begin(), bytes.end());
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            Fail("a batch file's last line has no CR LF");
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

void CheckItemBatch(const MenuFileItem& item, const std::vector<uint8_t>& bytes) {
    const std::vector<std::string> lines = BatchLines(bytes);
    size_t at = 2; // "@echo off", "rem Item N"
    if (!item.dir.empty()) {
        if (lines.size() < 4 || lines[2] != "TAMROKH " + item.dir) {
            Fail("the item's folder is not TAMROKH's argument", item.dir);
        }
        at = 4;
    }
    if (lines.size() < at + item.run.size()) {
        Fail("a batch file has fewer lines than its item has run lines");
    }
    for (const std::string& run : item.run) {
        const std::string& written = lines[at++];
        if (!WrittenAs(run, written)) {
            Fail("a run line is not in its batch file as written", run + " | " + written);
        }
        if (written.size() > DosCommandLineLimit) {
            Fail("a batch line is longer than DOS takes", written);
        }
    }
}

void CheckOrderProgram(const MenuFileItem& item, const std::vector<uint8_t>& program,
                       const DosPrograms& programs) {
    if (item.run.empty()) {
        if (program != programs.orderDemo) {
            Fail("item 4 without run lines is not the demo order program");
        }
        return;
    }
    std::string expected(1, static_cast<char>(item.dir.size()));
    expected += item.dir;
    for (const std::string& run : item.run) {
        if (run.size() + 4 > DosCommandLineLimit - 1) {
            Fail("an order line is longer than a command tail takes", run);
        }
        expected += static_cast<char>(run.size() + 4);
        expected += " /C " + run;
    }
    expected += '\0';
    const std::string stored(program.begin() + programs.orderRunner.size(), program.end());
    if (program.size() < programs.orderRunner.size() || stored != expected) {
        Fail("item 4's folder and lines are not stored as the order runner reads them");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    for (size_t i = 0; i < size; ++i) {
        lines += data[i] == '\n' || i + 1 == size ? 1 : 0;
    }
    MenuFile menu;
    MenuFileError error;
    if (!ParseMenuFile(text, "", menu, error)) {
        if (error.line < 1 || error.line > std::max(lines, 1) || error.message.empty()) {
            Fail("a refusal names no line inside the file",
                 std::to_string(error.line) + " of " + std::to_string(lines));
        }
        return 0;
    }
    bool ascii = true;
    for (size_t i = 0; i < size; ++i) {
        ascii = ascii && data[i] < 0x80;
    }
    for (const MenuFileItem& item : menu.items) {
        for (const std::string& value : item.run) {
            if (ascii && text.find(value) == std::string::npos) {
                Fail("a run line is not in the file as written", value);
            }
        }
        if (ascii && text.find(item.dir) == std::string::npos) {
            Fail("a folder is not in the file as written", item.dir);
        }
    }

    const DosPrograms programs = StandIns();
    std::vector<DiskFile> files;
    std::string message;
    if (!DiskFiles(menu, {}, programs, files, message)) {
        if (message.find("the order runner holds") == std::string::npos) {
            Fail("the disk's files were refused", message);
        }
        return 0;
    }
    for (const DiskFile& file : files) {
        for (int n = 1; n < MenuItemCount; ++n) {
            if (file.name == "ZVFILE0" + std::to_string(n) + ".BAT") {
                CheckItemBatch(menu.items[n - 1], file.bytes);
            }
        }
        if (file.name == "ORDER.EXE") {
            CheckOrderProgram(menu.items[MenuItemCount - 1], file.bytes, programs);
        }
    }
    return 0;
}
