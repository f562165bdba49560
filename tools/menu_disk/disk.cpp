#include "tools/menu_disk/disk.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Text(const std::vector<std::string>& lines) {
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

// Shows the menu again after every item that comes back (ZVFILE00.BAT sets ZVAGAIN), runs the
// launch script only when the menu ended normally, and keeps the menu's drive and folder in
// ZVDRIVE and ZVHOME for the items' way back.
const std::vector<std::string> Tamrok = {
    "@echo off",
    "rem Shows the menu, and again after each program chosen unless its item says",
    "rem otherwise. Start it from this folder.",
    "ZVHOME",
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
};

const std::vector<std::string> FollowUp = {
    "@echo off",
    "rem Run after an item: TAMROK.BAT shows the menu again.",
    "set ZVAGAIN=1",
};

std::vector<std::string> ItemBatch(int number, const MenuFileItem& item) {
    // The label stays out: DOS may act on a '>' or '|' even in a rem line.
    std::vector<std::string> lines = {"@echo off", "rem Item " + std::to_string(number)};
    for (const std::string& run : item.run) {
        lines.push_back(BatchLine(run));
    }
    lines.push_back("rem Back to the menu's drive and folder, wherever the lines went.");
    lines.push_back("%ZVDRIVE%");
    lines.push_back("cd %ZVHOME%");
    if (item.toPrompt) {
        lines.push_back("echo Type TAMROK to come back to the menu.");
    } else {
        lines.push_back("zvfile00 %1 %2 %3");
    }
    return lines;
}

std::vector<std::string> Readme(const MenuFile& menu) {
    std::vector<std::string> lines = {
        "This disk holds a start menu: " + menu.title,
        "",
        "To start it, go to this disk or folder and type TAMROK, for example:",
        "    A:",
        "    TAMROK",
        "",
        "Choose with the arrow keys or 1 to 4 and start with Enter; Esc leaves the menu.",
        "After a program ends, the menu comes back.",
        "",
        "To start the menu when the PC starts, copy this folder to the hard disk, for",
        "example to C:\\MENU, and put these lines at the end of C:\\AUTOEXEC.BAT:",
        "    C:",
        "    CD \\MENU",
        "    CALL TAMROK",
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
        "    ZVHOME.COM     notes this folder, so the items can come back to it",
        "The menu writes ZVFILE05.BAT and ZVHOME.BAT here when it runs: the disk must",
        "not be write-protected. The way back uses about 40 bytes of the environment",
        "(variables ZVDRIVE and ZVHOME); if DOS says \"Out of environment space\",",
        "enlarge it with SHELL=C:\\COMMAND.COM /E:1024 /P in CONFIG.SYS.",
    };
    return lines;
}

} // namespace

bool OrderRunnerWithLines(const std::vector<uint8_t>& runner, const std::vector<std::string>& lines,
                          std::vector<uint8_t>& program, std::string& error) {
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
    const size_t offset = static_cast<size_t>(header[0] | header[1] << 8) - 0x100;
    const size_t room = static_cast<size_t>(header[2] | header[3] << 8) - 0x100 - offset;
    std::vector<uint8_t> blob;
    for (const std::string& line : lines) {
        const std::string tail = OrderTail(line);
        blob.push_back(static_cast<uint8_t>(tail.size()));
        blob.insert(blob.end(), tail.begin(), tail.end());
    }
    blob.push_back(0);
    if (blob.size() > room || offset < runner.size()) {
        error = "item 4's run lines take " + std::to_string(blob.size()) +
                " bytes; the order runner holds " + std::to_string(room);
        return false;
    }
    program = runner;
    program.resize(offset, 0);
    program.insert(program.end(), blob.begin(), blob.end());
    return true;
}

bool DiskFiles(const MenuFile& menu, const std::vector<uint8_t>& picture,
               const DosPrograms& programs, std::vector<DiskFile>& files, std::string& error) {
    files = {{"MENU.COM", programs.menu},   {"SCREEN_1.ZV0", picture},
             {"TAMROK.BAT", Text(Tamrok)},  {"README.TXT", Text(Readme(menu))},
             {"ZVHOME.COM", programs.home}, {"ZVFILE00.BAT", Text(FollowUp)}};
    for (int n = 1; n < MenuItemCount; ++n) {
        files.push_back(
            {"ZVFILE0" + std::to_string(n) + ".BAT", Text(ItemBatch(n, menu.items[n - 1]))});
    }
    const MenuFileItem& order = menu.items[MenuItemCount - 1];
    DiskFile orderFile{"ORDER.EXE", programs.orderDemo};
    if (!order.run.empty() &&
        !OrderRunnerWithLines(programs.orderRunner, order.run, orderFile.bytes, error)) {
        return false;
    }
    files.push_back(orderFile);
    return true;
}

namespace {

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Runs a program found on PATH with arguments, no shell; true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A fresh name beside path: ".NAME.menu-disk-XXXXXX".
std::string TemporaryBeside(const fs::path& path, bool directory) {
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::string pattern =
        (parent / ("." + path.filename().string() + ".menu-disk-XXXXXX")).string();
    if (directory) {
        return mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return "";
    }
    close(fd);
    return pattern;
}

} // namespace

bool WriteDisk(const std::vector<DiskFile>& files, const std::string& outDir,
               const std::string& imagePath, bool force, std::string& error) {
    std::error_code ec;
    fs::path out = fs::path(outDir);
    while (!out.empty() && out.filename().empty()) {
        out = out.parent_path(); // "out/" is "out"
    }
    const bool outExists = fs::exists(fs::symlink_status(out, ec));
    if (outExists && !fs::is_directory(fs::symlink_status(out, ec))) {
        error = outDir + " exists and is not a folder";
        return false;
    }
    if (outExists && !fs::is_empty(out, ec) && !force) {
        error = outDir + " exists and is not empty: give --force to replace it";
        return false;
    }
    if (!imagePath.empty()) {
        // The folder is swapped whole: an image inside it would go with the old one.
        const fs::path folder = fs::weakly_canonical(fs::absolute(out), ec);
        for (fs::path p = fs::weakly_canonical(fs::absolute(imagePath), ec).parent_path();
             !p.empty() && p != p.root_path(); p = p.parent_path()) {
            if (p == folder) {
                error = imagePath + " lies in " + outDir + ": put the image outside the folder";
                return false;
            }
        }
    }
    if (!imagePath.empty() && fs::exists(imagePath, ec) && !force) {
        error = imagePath + " exists: give --force to replace it";
        return false;
    }

    const std::string temporary = TemporaryBeside(out, true);
    if (temporary.empty()) {
        error = "cannot make a folder beside " + outDir + ": " + std::strerror(errno);
        return false;
    }
    std::string temporaryImage;
    const auto failure = [&](const std::string& message) {
        fs::remove_all(temporary, ec);
        if (!temporaryImage.empty()) {
            fs::remove(temporaryImage, ec);
        }
        error = message;
        return false;
    };
    fs::permissions(temporary,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    for (const DiskFile& file : files) {
        if (!WriteBytes(fs::path(temporary) / file.name, file.bytes)) {
            return failure("cannot write " + (fs::path(temporary) / file.name).string());
        }
    }
    if (!imagePath.empty()) {
        temporaryImage = TemporaryBeside(imagePath, false);
        if (temporaryImage.empty()) {
            return failure("cannot make a file beside " + imagePath + ": " + std::strerror(errno));
        }
        if (!Run({"mformat", "-i", temporaryImage, "-C", "-f", "1440", "-v", "MENU", "::"})) {
            return failure("mformat could not make the floppy image (is mtools installed?)");
        }
        std::vector<std::string> copy = {"mcopy", "-i", temporaryImage, "-o"};
        for (const DiskFile& file : files) {
            copy.push_back((fs::path(temporary) / file.name).string());
        }
        copy.push_back("::/");
        if (!Run(copy)) {
            return failure("mcopy could not copy the files onto the floppy image");
        }
        fs::permissions(temporaryImage,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read,
                        ec);
    }

    // Into place: an old folder is moved aside first and removed once the new one is there.
    std::string old;
    if (outExists) {
        old = TemporaryBeside(out, true);
        if (old.empty() || std::rename(out.c_str(), (fs::path(old) / "old").c_str()) != 0) {
            if (!old.empty()) {
                fs::remove(old, ec);
            }
            return failure("cannot move the old " + outDir + " aside: " + std::strerror(errno));
        }
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0) {
        const std::string message =
            "cannot rename " + temporary + " to " + outDir + ": " + std::strerror(errno);
        if (!old.empty()) {
            std::rename((fs::path(old) / "old").c_str(), out.c_str());
            fs::remove(old, ec);
        }
        return failure(message);
    }
    if (!old.empty()) {
        fs::remove_all(old, ec);
    }
    if (!temporaryImage.empty() && std::rename(temporaryImage.c_str(), imagePath.c_str()) != 0) {
        error =
            "cannot rename " + temporaryImage + " to " + imagePath + ": " + std::strerror(errno);
        fs::remove(temporaryImage, ec);
        return false;
    }
    return true;
}
