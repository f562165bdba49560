// menu-picture: makes, checks and previews the menu picture screen_1.zv0.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/menu_picture/check.h"
#include "tools/menu_picture/image.h"
#include "tools/menu_picture/layout.h"
#include "tools/menu_picture/make.h"
#include "tools/menu_picture/preview.h"
#include "tools/temporary_file.h"
#include "tools/pcx.h"

namespace {

// A failed run or a failed check exits with 1, a wrong command line with 2; success is 0.
const int ExitProblem = 1;
const int ExitUsage = 2;

const char Usage[] =
    "usage:\n"
    "  menu-picture make IN.png OUT.zv0 AREAS [--dither]\n"
    "      quantises a 320x200 PNG into a menu picture\n"
    "  menu-picture check FILE.zv0 [AREAS] [--strict]\n"
    "      tells whether the menu will show the picture as intended (exit 1 if not;\n"
    "      --strict: warnings too); without areas, each item's area is derived\n"
    "  menu-picture preview FILE.zv0 OUTDIR [--fade-from ITEM]\n"
    "      writes PNGs of what the menu shows: each item selected, bright and dim,\n"
    "      and the closing fade through white\n"
    "  menu-picture poster FILE.zv0 OUT.png\n"
    "      writes the menu's first lit screen, item 1 selected at full brightness, as one\n"
    "      PNG (the web page's poster)\n"
    "AREAS, N from 1 to 4 (each may be given more than once; the areas add up):\n"
    "  --itemN X,Y,W,H | --itemN-mask MASK.png     the area of item N\n"
    "  --markerN X,Y,W,H | --markerN-mask MASK.png the marker of item N (optional)\n"
    "  --layout FILE     the same entries, one 'itemN X,Y,W,H' per line\n";

// The message and the usage text go to standard error.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "menu-picture: %s\n%s", message.c_str(), Usage);
    return ExitUsage;
}

// Used once the command line has been accepted: no usage text, exit 1.
int Failure(const std::string& message) {
    std::fprintf(stderr, "menu-picture: %s\n", message.c_str());
    return ExitProblem;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Reads every byte, whitespace included; an open that fails has already returned false.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the data, so a write that fails at the flush still shows in the stream state
    // returned next.
    out.close();
    return static_cast<bool>(out);
}

// Makes directory and the directories above it that are missing.
bool MakeDirectories(const std::string& directory) {
    // The search starts at index 1 so that the leading slash of an absolute path gives no empty
    // prefix. For "out/a/b" the loop makes "out" and "out/a" and ignores their errors; the last
    // mkdir and stat decide the result.
    for (size_t at = directory.find('/', 1); at != std::string::npos;
         at = directory.find('/', at + 1)) {
        mkdir(directory.substr(0, at).c_str(), 0777);
    }
    struct stat info;
    // An existing directory is accepted, but an existing file of that name fails the S_ISDIR test.
    return (mkdir(directory.c_str(), 0777) == 0 || errno == EEXIST) &&
           stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Holds what ParseArguments finds; layout stays empty when no area option is given, and fadeFrom
// starts at item 1.
struct Arguments {
    std::vector<std::string> positional;
    Layout layout;
    bool dither = false;
    bool strict = false;
    int fadeFrom = 1;
};

// Takes the options every subcommand shares; allowed lists those this one accepts besides the
// areas. Returns false with a message.
bool ParseArguments(int argc, char** argv, bool areas, const std::vector<std::string>& allowed,
                    Arguments& args, std::string& error) {
    // argv[1] is the subcommand, so options start at index 2; positional arguments and options may
    // come in any order.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            args.positional.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(2);
        bool known = false;
        for (const std::string& a : allowed) {
            known = known || a == name;
        }
        if (name == "dither" && known) {
            args.dither = true;
            continue;
        }
        if (name == "strict" && known) {
            args.strict = true;
            continue;
        }
        // Every option except the two flags above takes the next argument as its value. This
        // includes a flag the subcommand does not allow: "check --dither x" takes x and then
        // reports --dither as unknown.
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (name == "fade-from" && known) {
            // Exactly one character from 1 to 4, so "04" and "1x" are refused.
            if (value.size() != 1 || value[0] < '1' || value[0] > '4') {
                error = "--fade-from takes an item from 1 to 4";
                return false;
            }
            args.fadeFrom = value[0] - '0';
        } else if (name == "layout" && areas) {
            // A layout file adds to the entries given earlier on the command line, and later
            // entries add to it.
            if (!ReadLayoutFile(value, args.layout, error)) {
                return false;
            }
        } else if (areas && (name.rfind("item", 0) == 0 || name.rfind("marker", 0) == 0)) {
            // baseDir is empty, so mask paths on the command line are taken from the current
            // directory.
            if (!AddLayoutEntry(name, value, "", args.layout, error)) {
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

int Make(int argc, char** argv) {
    Arguments args;
    std::string error;
    if (!ParseArguments(argc, argv, true, {"dither"}, args, error)) {
        return UsageError(error);
    }
    if (args.positional.size() != 2) {
        return UsageError("make takes IN.png and OUT.zv0");
    }
    const std::string& in = args.positional[0];
    const std::string& out = args.positional[1];
    RgbImage artwork;
    // Read at full size with no shrink rule, because MakeMenuPicture needs exactly 320x200.
    if (!ReadPng(in, artwork, error)) {
        return Failure(error);
    }
    MakeOptions options;
    options.dither = args.dither;
    MenuPicture picture;
    if (!MakeMenuPicture(artwork, args.layout, options, picture, error)) {
        return Failure(in + ": " + error);
    }
    const std::vector<uint8_t> file = EncodePcx(picture.pixels.data(), picture.palette);
    if (!WriteFile(out, file)) {
        // A partly written file is removed so that no broken picture is left behind.
        std::remove(out.c_str());
        return Failure(out + ": cannot be written");
    }
    // The written bytes are checked with the same layout they were made with, so each pixel is
    // checked against its intended area.
    const CheckResult check = CheckMenuPicture(file, args.layout);
    if (check.Count(Severity::Error) > 0) {
        std::fputs(FormatCheckReport(out, check).c_str(), stdout);
        // The written file stays in place when the check fails; only the exit code and the report
        // tell of it.
        return Failure(out + ": the picture made does not pass the check");
    }
    MenuScreens screens;
    // The file just written is rendered, so the colour error describes what the menu would show
    // from it.
    if (!RenderMenuScreens(out, 1, screens, error)) {
        return Failure(error);
    }
    // The markers are drawn black on purpose: they do not count.
    std::vector<uint8_t> markers(MenuPixelCount, 0);
    // The marker pixels of all four items are joined into one skip mask for CompareImages.
    for (const Area& area : args.layout.markers) {
        for (int i = 0; i < MenuPixelCount; ++i) {
            markers[i] = markers[i] || area.Has(i);
        }
    }
    const ColourError colourError = CompareImages(artwork, screens.full, &markers);
    std::printf("%s: %zu bytes, items in their colour bands, checked\n", out.c_str(), file.size());
    std::printf("colour error against %s as the menu shows it, markers left out (RGB distance "
                "per pixel, 0-441): mean %.2f, max %.2f\n",
                in.c_str(), colourError.mean, colourError.max);
    return 0;
}

int Check(int argc, char** argv) {
    Arguments args;
    std::string error;
    if (!ParseArguments(argc, argv, true, {"strict"}, args, error)) {
        return UsageError(error);
    }
    if (args.positional.size() != 1) {
        return UsageError("check takes one picture file");
    }
    std::vector<uint8_t> file;
    if (!ReadFile(args.positional[0], file)) {
        return Failure(args.positional[0] + ": cannot be read");
    }
    const CheckResult result = CheckMenuPicture(file, args.layout);
    // The report is printed whether or not the check passes; the exit code carries the verdict.
    std::fputs(FormatCheckReport(args.positional[0], result).c_str(), stdout);
    // Warnings fail the run only with --strict.
    const bool failed =
        result.Count(Severity::Error) > 0 || (args.strict && result.Count(Severity::Warning) > 0);
    return failed ? ExitProblem : 0;
}

int Preview(int argc, char** argv) {
    Arguments args;
    std::string error;
    // Area options are refused here; only --fade-from is taken.
    if (!ParseArguments(argc, argv, false, {"fade-from"}, args, error)) {
        return UsageError(error);
    }
    if (args.positional.size() != 2) {
        return UsageError("preview takes a picture file and an output directory");
    }
    // The directory is made before rendering, so a bad output path fails before any work is done.
    if (!MakeDirectories(args.positional[1])) {
        return Failure(args.positional[1] + ": cannot be made");
    }
    MenuScreens screens;
    if (!RenderMenuScreens(args.positional[0], args.fadeFrom, screens, error)) {
        return Failure(error);
    }
    if (!WritePreview(screens, args.positional[1], error)) {
        return Failure(error);
    }
    // The listed names are fixed text, not read back from what WritePreview wrote.
    std::printf("%s: item1-bright.png .. item4-dim.png, items.png, fade.png\n",
                args.positional[1].c_str());
    return 0;
}

// The poster goes through a temporary file beside OUT.png, so a failed run leaves no half
// file and an existing one stays whole until the new one is complete.
int Poster(int argc, char** argv) {
    Arguments args;
    std::string error;
    // poster takes no options at all, area options included.
    if (!ParseArguments(argc, argv, false, {}, args, error)) {
        return UsageError(error);
    }
    if (args.positional.size() != 2) {
        return UsageError("poster takes a picture file and an output PNG");
    }
    const std::string& out = args.positional[1];
    MenuScreens screens;
    if (!RenderMenuScreens(args.positional[0], 1, screens, error)) {
        return Failure(error);
    }
    // The temporary name lies beside out, in the same directory, so the rename below replaces out
    // in one step.
    std::string temporary = out + ".XXXXXX";
    const int fd = CreateTemporaryFile(temporary);
    if (fd < 0) {
        return Failure(out + ": cannot be written");
    }
    // Only the name is needed here, because WritePng opens the file again by its path.
    close(fd);
    // If either step fails, the temporary file is removed and out is left as it was.
    if (!WritePng(temporary, screens.bright[0], error) ||
        std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::remove(temporary.c_str());
        return Failure(out + ": cannot be written");
    }
    std::printf("%s: the menu with item 1 selected\n", out.c_str());
    return 0;
}

} // namespace

// argv[1] picks the subcommand, and each handler parses its arguments from argv[2] on.
int main(int argc, char** argv) {
    if (argc < 2) {
        return UsageError("no subcommand");
    }
    const std::string command = argv[1];
    if (command == "make") {
        return Make(argc, argv);
    }
    if (command == "check") {
        return Check(argc, argv);
    }
    if (command == "preview") {
        return Preview(argc, argv);
    }
    if (command == "poster") {
        return Poster(argc, argv);
    }
    // Help goes to standard output with exit 0, unlike usage errors.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    return UsageError("unknown subcommand " + command);
}
