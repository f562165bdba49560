/*
 * Builds every file of a DOS menu disk in memory and writes them into a folder, and optionally
 * into a floppy image, without touching the folder's other files. DiskFiles makes the batch
 * scripts, the readme and the programs; item 4 becomes ORDER.EXE, with its run lines stored inside
 * the order runner. WriteDisk first plans the folder: PlanFolder reads MENUDISK.TXT to tell files
 * menu-disk wrote from the user's, and refuses changed or foreign ones unless forced. WriteFolder
 * then writes each file to a temporary beside it and renames them all over their names.
 * Temporaries lists those files in static storage so that a signal handler can still unlink them.
 */
#include "tools/menu_disk/disk.h"

#include "tools/menu_disk/floppy.h"
#include "tools/temporary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Joins the lines with DOS line ends: {"A", "BC"} gives the seven bytes A CR LF B C CR LF.
std::vector<uint8_t> Text(const std::vector<std::string>& lines) {
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

// Runs in the menu's own folder, wherever it is started from (TAMROKH.COM goes there and
// notes the way back), shows the menu again after every item that comes back (ZVFILE00.BAT
// sets ZVAGAIN), runs the launch script only when the menu ended normally, keeps the menu's
// drive and folder in ZVDRIVE and ZVHOME for the items' way back, and ends where it started.
const std::vector<std::string> Tamrok = {
    "@echo off",
    "rem Shows the menu, and again after each program chosen unless its item says",
    "rem otherwise. TAMROKH, beside this file, goes to this folder and notes the way",
    "rem back: start this as TAMROK, from any folder, drive or through PATH.",
    "%0H",
    "call ZVHOME.BAT",
    ":menu",
    "cls",
    "MENU tamrok",
    "rem A menu ended by an error or Ctrl-Break leaves an older launch script: run none.",
    "if errorlevel 1 goto end",
    "set ZVAGAIN=",
    "call zvfile05.bat %1 %2 %3",
    "if \"%ZVAGAIN%\"==\"1\" goto menu",
    ":end",
    "set ZVAGAIN=",
    "set ZVDRIVE=",
    "set ZVHOME=",
    "call ZVHOME.BAT back",
};

// ZVFILE00.BAT: sets ZVAGAIN, which TAMROK.BAT tests after the launch script returns, to show the
// menu again.
const std::vector<std::string> FollowUp = {
    "@echo off",
    "rem Run after an item: TAMROK.BAT shows the menu again.",
    "set ZVAGAIN=1",
};

// One item's batch: go to its dir through TAMROKH (skipping the run lines when that fails), run
// its lines, return to the menu's folder, then either hand back to ZVFILE00 or leave the user at
// the prompt.
std::vector<std::string> ItemBatch(int number, const MenuFileItem& item) {
    // The label stays out: DOS may act on a '>' or '|' even in a rem line.
    std::vector<std::string> lines = {"@echo off", "rem Item " + std::to_string(number)};
    if (!item.dir.empty()) {
        lines.push_back("TAMROKH " + item.dir);
        lines.push_back("if errorlevel 1 goto zvback");
    }
    for (const std::string& run : item.run) {
        lines.push_back(BatchLine(run));
    }
    if (!item.dir.empty()) {
        lines.push_back(":zvback");
    }
    lines.push_back("rem Back to the menu's drive and folder, wherever the lines went.");
    // Expands to the menu's drive letter, such as A:, which alone on a line switches drives; cd
    // cannot change the drive.
    lines.push_back("%ZVDRIVE%");
    lines.push_back("cd %ZVHOME%");
    if (item.toPrompt) {
        lines.push_back("echo Type TAMROK to come back to the menu.");
    } else {
        // Without CALL, DOS passes control to ZVFILE00 and does not come back, which is why this
        // is the last line.
        lines.push_back("zvfile00 %1 %2 %3");
    }
    return lines;
}

// Indexes items 0 to 3 directly, so the menu must hold at least four items.
std::vector<std::string> Readme(const MenuFile& menu) {
    std::vector<std::string> lines = {
        "This disk holds a start menu: " + menu.title,
        "",
        "To start it, type TAMROK in this disk's folder, or its path from anywhere,",
        "for example A:TAMROK or C:\\MENU\\TAMROK, or TAMROK alone when this folder",
        "is on the PATH. It runs in its own folder and, once left with Esc, ends in the",
        "folder it was started from.",
        "",
        "Choose with the arrow keys or 1 to 4 and start with Enter; Esc leaves the menu.",
        "After a program ends, the menu comes back.",
        "",
        "To start the menu when the PC starts, copy this folder to the hard disk, for",
        "example to C:\\MENU, and put this line at the end of C:\\AUTOEXEC.BAT:",
        "    CALL C:\\MENU\\TAMROK",
        "",
        "The files:",
        "    MENU.COM       the menu (needs a 386 and a VGA display)",
        "    SCREEN_1.ZV0   the menu picture",
        "    TAMROK.BAT     starts the menu and what is chosen in it",
        "    ZVFILE01.BAT   item 1: " + menu.items[0].label,
        "    ZVFILE02.BAT   item 2: " + menu.items[1].label,
        "    ZVFILE03.BAT   item 3: " + menu.items[2].label,
        "    ORDER.EXE      item 4: " + menu.items[3].label,
        "    ZVFILE00.BAT   run after an item: brings the menu back",
        "    TAMROKH.COM    goes to this folder and notes the way back (and an item's dir)",
        "    MENUDISK.TXT   in a folder menu-disk wrote: its files, so that it can rebuild",
        "                   the folder in place without touching any other file",
        "The menu writes ZVFILE05.BAT and ZVHOME.BAT here when it runs: the disk must",
        "not be write-protected. The way back uses about 40 bytes of the environment",
        "(variables ZVDRIVE and ZVHOME); if DOS says \"Out of environment space\",",
        "enlarge it with SHELL=C:\\COMMAND.COM /E:1024 /P in CONFIG.SYS.",
    };
    return lines;
}

} // namespace

// Finds the marker text in the runner; the 4 bytes after it are two little-endian 16-bit
// addresses, the start and the end of the area for the lines.
bool OrderRunnerWithLines(const std::vector<uint8_t>& runner, const std::string& dir,
                          const std::vector<std::string>& lines, std::vector<uint8_t>& program,
                          std::string& error) {
    static const char magic[] = "MENU-DISK RUN LINES";
    const size_t magicLength = sizeof magic - 1;
    size_t at = 0;
    while (at + magicLength + 4 <= runner.size() &&
           std::memcmp(runner.data() + at, magic, magicLength) != 0) {
        ++at;
    }
    if (at + magicLength + 4 > runner.size()) {
        error = "the order runner has no place for its lines (built wrongly)";
        return false;
    }
    const uint8_t* header = runner.data() + at + magicLength;
    // The addresses count from 0x100, so subtracting it gives a file offset. With header bytes 00
    // 12 00 14: start 0x1200 gives offset 0x1100, end 0x1400 gives room 0x1400 - 0x100 - 0x1100 =
    // 0x200, or 512 bytes.
    const size_t offset = static_cast<size_t>(header[0] | header[1] << 8) - 0x100;
    const size_t room = static_cast<size_t>(header[2] | header[3] << 8) - 0x100 - offset;
    // Layout: a length byte and the dir, then a length byte and text for each line's OrderTail,
    // then a 0 byte. For dir "C:\X" and no lines that is 4, C, :, \, X, 0: six bytes.
    std::vector<uint8_t> blob = {static_cast<uint8_t>(dir.size())};
    blob.insert(blob.end(), dir.begin(), dir.end());
    for (const std::string& line : lines) {
        const std::string tail = OrderTail(line);
        blob.push_back(static_cast<uint8_t>(tail.size()));
        blob.insert(blob.end(), tail.begin(), tail.end());
    }
    blob.push_back(0);
    // The area must lie at or past the end of the runner's own bytes, since the program is cut or
    // padded to offset before the blob goes on.
    if (blob.size() > room || offset < runner.size()) {
        error = "item 4's run lines take " + std::to_string(blob.size()) +
                " bytes; the order runner holds " + std::to_string(room);
        return false;
    }
    program = runner;
    // Pads with zeros from the runner's end up to the area's start, then appends the blob; the
    // area's unused room is not written.
    program.resize(offset, 0);
    program.insert(program.end(), blob.begin(), blob.end());
    return true;
}

// Builds the files in a fixed order, but the folder write does not depend on that order; the first
// failing step leaves its message in error.
bool DiskFiles(const MenuFile& menu, const std::vector<uint8_t>& picture,
               const DosPrograms& programs, std::vector<DiskFile>& files, std::string& error) {
    files = {{"MENU.COM", programs.menu},    {"SCREEN_1.ZV0", picture},
             {"TAMROK.BAT", Text(Tamrok)},   {"README.TXT", Text(Readme(menu))},
             {"TAMROKH.COM", programs.home}, {"ZVFILE00.BAT", Text(FollowUp)}};
    // Items before the last become ZVFILE01.BAT and onward; the last item is always ORDER.EXE.
    for (int n = 1; n < MenuItemCount; ++n) {
        files.push_back(
            {"ZVFILE0" + std::to_string(n) + ".BAT", Text(ItemBatch(n, menu.items[n - 1]))});
    }
    const MenuFileItem& order = menu.items[MenuItemCount - 1];
    DiskFile orderFile{"ORDER.EXE", programs.orderDemo};
    // With no run lines the demo order screen is shipped unchanged; otherwise the runner is loaded
    // with the item's dir and lines.
    if (!order.run.empty() &&
        !OrderRunnerWithLines(programs.orderRunner, order.dir, order.run, orderFile.bytes, error)) {
        return false;
    }
    files.push_back(orderFile);
    return true;
}

namespace {

// ---- temporary files: removed on every way out, SIGINT and SIGTERM included -----------------

const int MaxTemporaries = 64;
// Kept as plain static arrays and a sig_atomic_t count so that RemoveTemporariesAndDie touches
// nothing but them and unlink.
char temporaryPaths[MaxTemporaries][4096];
volatile sig_atomic_t temporaryCount = 0;

// Removes every listed path, outer instances' included, then restores the default action and
// raises the signal again, so the process still ends by that signal.
void RemoveTemporariesAndDie(int signal) {
    for (int i = temporaryCount - 1; i >= 0; --i) {
        unlink(temporaryPaths[i]);
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// The temporary files of one run, removed when it ends or when SIGINT or SIGTERM stops the
// program. A path renamed into
// place is dropped from the list first.
class Temporaries {
  public:
    // Starts its own part of the list at the current count, so nested instances each remove only
    // their own paths.
    Temporaries() : first_(temporaryCount) {
        struct sigaction action = {};
        action.sa_handler = RemoveTemporariesAndDie;
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    // Removes the leftovers before putting back the old handlers, so a signal during removal still
    // finds the list.
    ~Temporaries() {
        RemoveAll();
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    bool Add(const std::string& path) {
        // Fails when the list is full or when the path with its terminating NUL does not fit in
        // 4096 bytes; the caller must then delete the file itself.
        if (temporaryCount == MaxTemporaries || path.size() >= sizeof temporaryPaths[0]) {
            return false;
        }
        std::strcpy(temporaryPaths[temporaryCount], path.c_str());
        temporaryCount = temporaryCount + 1;
        return true;
    }
    // Keeps path (renamed into place, or removed already).
    void Forget(const std::string& path) {
        // Blocked so the handler never walks a list half-shifted by memmove.
        Block block;
        for (int i = 0; i < temporaryCount; ++i) {
            if (path == temporaryPaths[i]) {
                // Shifts the later entries down one slot; for the last entry this moves zero
                // bytes.
                std::memmove(temporaryPaths[i], temporaryPaths[i + 1],
                             sizeof temporaryPaths[0] * (temporaryCount - i - 1));
                temporaryCount = temporaryCount - 1;
                return;
            }
        }
    }
    void RemoveAll() {
        Block block;
        // Removes in reverse order and resets the count to first_, leaving an outer instance's
        // paths listed.
        for (int i = temporaryCount - 1; i >= first_; --i) {
            std::error_code ec;
            fs::remove(temporaryPaths[i], ec);
        }
        temporaryCount = first_;
    }

    // SIGINT and SIGTERM wait while a Block lives: for the renames that must all happen.
    class Block {
      public:
        Block() {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGINT);
            sigaddset(&set, SIGTERM);
            sigprocmask(SIG_BLOCK, &set, &old_);
        }
        ~Block() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

      private:
        sigset_t old_;
    };

  private:
    int first_; // the paths before it belong to an outer Temporaries
    struct sigaction oldInt_, oldTerm_;
};

std::string ErrorText() {
    return std::strerror(errno);
}

// Repeats write until every byte is out, since write may take fewer; 0 or an error fails and
// leaves errno for ErrorText.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, bool sync) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // fsync runs before close so the data is on the disk before the rename that publishes it; a
    // failed close fails the write too.
    const bool synced = !sync || fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A missing file fails through is_open, while an empty file succeeds with no bytes.
    return !in.bad() && in.is_open();
}

// A new empty file beside path, ".NAME.menu-disk-XXXXXX", listed in temporaries; "" on failure.
std::string TemporaryBeside(const fs::path& path, Temporaries& temporaries) {
    // A bare name such as "disk.img" gets its temporary in ".", so the rename stays within one
    // folder.
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::string pattern =
        (parent / ("." + path.filename().string() + ".menu-disk-XXXXXX")).string();
    Temporaries::Block block; // made and listed at once
    const int fd = CreateTemporaryFile(pattern);
    if (fd < 0) {
        return "";
    }
    close(fd);
    if (!temporaries.Add(pattern)) {
        unlink(pattern.c_str());
        return "";
    }
    return pattern;
}

// ---- the record of the files menu-disk wrote into a folder ----------------------------------

const char RecordName[] = "MENUDISK.TXT";
const char RecordHeader[] = "menu-disk wrote these files here (name and checksum). It replaces "
                            "or removes them only while they are unchanged.";

// Always 16 lower-case hex digits; text holds 17 for the terminating NUL.
std::string Checksum(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull; // 64-bit FNV-1a
    for (uint8_t b : bytes) {
        hash = (hash ^ b) * 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Name and checksum of each file listed; false when the text is not a record of ours.
bool ReadRecord(const std::vector<uint8_t>& bytes, std::map<std::string, std::string>& record) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    // Text ends lines with CR LF and getline strips only the LF, so the header must match with its
    // CR.
    if (!std::getline(in, line) || line != std::string(RecordHeader) + "\r") {
        return false;
    }
    std::string name, checksum;
    // Reads whitespace-separated name and checksum pairs, the CR included as whitespace; a
    // repeated name keeps its last checksum, and a malformed pair ends the reading while the
    // record still counts.
    while (in >> name >> checksum) {
        record[name] = checksum;
    }
    return true;
}

} // namespace

DiskFile DiskRecord(const std::vector<DiskFile>& files) {
    // The record lists only the files passed in, never MENUDISK.TXT itself, so it is never found
    // stale.
    std::vector<std::string> lines = {RecordHeader};
    for (const DiskFile& file : files) {
        lines.push_back(file.name + " " + Checksum(file.bytes));
    }
    return {RecordName, Text(lines)};
}

namespace {

// An upper-case 8.3 name such as menu-disk writes: the only names it ever removes.
bool IsDiskName(const std::string& name) {
    // "ZVFILE04.BAT" and "MAKEFILE" pass; "readme.txt" fails on case and "A.B.C" fails because its
    // extension "B.C" holds a dot.
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    const auto plain = [](const std::string& s) {
        return s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") == std::string::npos;
    };
    return !base.empty() && base.size() <= 8 && extension.size() <= 3 && plain(base) &&
           plain(extension);
}

std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// What writing the disk into a folder does, found before anything is written.
struct FolderPlan {
    std::vector<DiskFile> files; // the disk's files and the new record
    // User's files of the disk's names in another case (with --force), beside the name.
    std::vector<std::pair<std::string, std::string>> removeAfter;
    std::vector<std::string> stale; // files recorded unchanged that the disk no longer has
    std::map<std::string, std::vector<uint8_t>> old; // what each name held, to put it back
};

// Reads the folder and decides everything before anything is written; on false nothing has been
// changed.
bool PlanFolder(const std::vector<DiskFile>& files, const fs::path& out, bool force,
                FolderPlan& plan, std::string& error) {
    std::error_code ec;
    // A folder that tells case apart may hold both "menu.com" and "MENU.COM", so each upper-case
    // key lists every spelling found.
    std::map<std::string, std::vector<std::string>> present; // upper-case name: names there
    // symlink_status makes a dangling link count as existing, so it is refused as a non-folder
    // rather than written through.
    if (fs::exists(fs::symlink_status(out, ec))) {
        if (!fs::is_directory(out, ec)) {
            error = out.string() + " exists and is not a folder";
            return false;
        }
        for (const auto& entry : fs::directory_iterator(out, ec)) {
            const std::string name = entry.path().filename().string();
            present[Upper(name)].push_back(name);
        }
        if (ec) {
            error = "cannot read the folder " + out.string() + ": " + ec.message();
            return false;
        }
    }
    std::map<std::string, std::string> record;
    std::vector<uint8_t> bytes;
    // A record that is missing, unreadable or without our header leaves record empty, and then no
    // present file counts as ours.
    const bool recorded = present.count(RecordName) != 0 &&
                          ReadBytes((out / RecordName).string(), bytes) &&
                          ReadRecord(bytes, record);
    plan.files = files;
    // The new record is appended after the checksums are taken, so it covers exactly the disk's
    // files.
    plan.files.push_back(DiskRecord(files));

    std::vector<std::string> others;
    for (const DiskFile& file : plan.files) {
        for (const std::string& name : present[file.name]) {
            const fs::path path = out / name;
            // A folder by a disk name is refused even with force, because the rename could not
            // replace it.
            if (fs::is_directory(fs::symlink_status(path, ec))) {
                error = path.string() + " is a folder: menu-disk writes a file of that name; "
                                        "rename the folder";
                return false;
            }
            const bool link = fs::is_symlink(fs::symlink_status(path, ec));
            std::vector<uint8_t> held;
            if (!link && !ReadBytes(path.string(), held)) {
                error = "cannot read " + path.string() + ": " + ErrorText();
                return false;
            }
            // Ours means the exact name, not a link, and bytes still matching the recorded
            // checksum; the record file is ours whenever it parsed.
            const bool ours =
                name == file.name && !link &&
                (name == RecordName ? recorded
                                    : record.count(name) != 0 && record[name] == Checksum(held));
            if (!ours) {
                others.push_back(name);
            }
            // Old bytes are kept only for the exact name, which the rename overwrites; other
            // spellings are removed after all renames.
            if (name == file.name) {
                plan.old[name] = held;
            } else {
                plan.removeAfter.push_back({name, file.name});
            }
        }
    }
    if (!others.empty() && !force) {
        std::string names;
        for (const std::string& name : others) {
            names += (names.empty() ? "" : ", ") + name;
        }
        error =
            out.string() + " holds " + (others.size() == 1 ? "a file" : "files") +
            " of the disk's names that menu-disk did not write, or that changed since: " + names +
            ". Move " + (others.size() == 1 ? "it" : "them") +
            " away, or give --force to replace " + (others.size() == 1 ? "it" : "them") +
            " (nothing else is touched)";
        return false;
    }
    // A recorded name is removed only when the disk no longer has it, it is an 8.3 upper-case
    // name, a plain file, and unchanged since written.
    for (const auto& entry : record) {
        const bool kept = std::any_of(plan.files.begin(), plan.files.end(),
                                      [&](const DiskFile& f) { return f.name == entry.first; });
        const fs::path path = out / entry.first;
        if (!kept && IsDiskName(entry.first) && fs::is_regular_file(fs::symlink_status(path, ec)) &&
            ReadBytes(path.string(), bytes) && Checksum(bytes) == entry.second) {
            plan.stale.push_back(entry.first);
        }
    }
    return true;
}

// Each file through a temporary file in the folder and a rename over its name: all written
// first, then all renamed. A failed rename puts back the files renamed before it.
bool WriteFolder(const FolderPlan& plan, const fs::path& out, Temporaries& temporaries,
                 std::string& error) {
    std::error_code ec;
    // create_directory makes one level only, so the parent of outDir must exist.
    if (!fs::exists(out, ec) && !fs::create_directory(out, ec)) {
        error = "cannot make the folder " + out.string() + ": " + ec.message();
        return false;
    }
    std::vector<std::string> written;
    // Every temporary is written before any rename; a failure here leaves the folder as it was,
    // and the destructor of Temporaries removes the temporaries.
    for (const DiskFile& file : plan.files) {
        const std::string temporary = TemporaryBeside(out / file.name, temporaries);
        if (temporary.empty() || !WriteBytes(temporary, file.bytes, true)) {
            error = "cannot write " + (out / file.name).string() + ": " + ErrorText() +
                    "; the folder is as it was";
            return false;
        }
        written.push_back(temporary);
    }
    // With SIGINT and SIGTERM held, the renames and any putting back run to the end.
    Temporaries::Block block;
    for (size_t i = 0; i < plan.files.size(); ++i) {
        const std::string path = (out / plan.files[i].name).string();
        if (std::rename(written[i].c_str(), path.c_str()) != 0) {
            error = "cannot rename " + written[i] + " to " + path + ": " + ErrorText();
            // Undoes the renames already done: a name that did not exist is removed, and an
            // existing one gets its old bytes back through the same temporary path and a rename.
            for (size_t j = 0; j < i; ++j) {
                const std::string name = plan.files[j].name;
                const auto old = plan.old.find(name);
                const std::string back = (out / name).string();
                if (old == plan.old.end()) {
                    fs::remove(back, ec);
                } else if (!WriteBytes(written[j], old->second, true) ||
                           std::rename(written[j].c_str(), back.c_str()) != 0) {
                    error += "; " + back + " could not be put back";
                }
            }
            return false;
        }
        temporaries.Forget(written[i]);
    }
    // Runs only after every rename succeeded, so no user file is lost when the write fails.
    for (const auto& names : plan.removeAfter) {
        // A folder that ignores case holds one file under both names: the new one.
        if (!fs::equivalent(out / names.first, out / names.second, ec)) {
            fs::remove(out / names.first, ec);
        }
    }
    // Removed last; errors are ignored, as the new disk is already complete.
    for (const std::string& name : plan.stale) {
        fs::remove(out / name, ec);
    }
    return true;
}

} // namespace

// Checks the image path and plans the folder before creating any file, so a refusal writes
// nothing.
bool WriteDisk(const std::vector<DiskFile>& files, const std::string& outDir,
               const std::string& imagePath, bool force, std::string& error) {
    std::error_code ec;
    fs::path out = fs::path(outDir);
    // Strips trailing separators so that "out/" becomes "out"; the root "/" is left as it is.
    while (!out.empty() && out.filename().empty() && out != out.root_path()) {
        out = out.parent_path(); // "out/" is "out"
    }
    if (!imagePath.empty()) {
        if (fs::is_directory(imagePath, ec)) {
            error = imagePath + " is a folder: --image takes the name of the image file to write";
            return false;
        }
        if (fs::exists(fs::symlink_status(imagePath, ec)) && !force) {
            error = imagePath + " exists: give --force to replace it";
            return false;
        }
    }
    FolderPlan plan;
    if (!PlanFolder(files, out, force, plan, error)) {
        return false;
    }
    // Made after planning and before the first temporary; on every return its destructor removes
    // whatever is still listed.
    Temporaries temporaries;
    std::string temporaryImage;
    if (!imagePath.empty()) {
        std::vector<uint8_t> image;
        // The image gets the disk's files without MENUDISK.TXT, which belongs only to the folder.
        if (!FloppyImage(files, image, error)) {
            return false;
        }
        temporaryImage = TemporaryBeside(imagePath, temporaries);
        if (temporaryImage.empty() || !WriteBytes(temporaryImage, image, true)) {
            error = "cannot write " + imagePath + ": " + ErrorText();
            return false;
        }
    }
    // The image's temporary is written first but renamed only after the folder succeeded, so a
    // folder failure leaves any old image in place.
    if (!WriteFolder(plan, out, temporaries, error)) {
        return false;
    }
    if (!temporaryImage.empty()) {
        if (std::rename(temporaryImage.c_str(), imagePath.c_str()) != 0) {
            error = "cannot rename " + temporaryImage + " to " + imagePath + ": " + ErrorText();
            return false;
        }
        temporaries.Forget(temporaryImage);
    }
    return true;
}
