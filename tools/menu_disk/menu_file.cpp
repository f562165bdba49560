#include "tools/menu_disk/menu_file.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "tools/font.h"

namespace {

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// A comment starts at '#' at the start of a line or after a blank.
std::string WithoutComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            return line.substr(0, i);
        }
    }
    return line;
}

const std::map<std::string, MenuColour>& NamedColours() {
    static const std::map<std::string, MenuColour> colours = {
        {"azure", DefaultItemColour(1)}, {"green", DefaultItemColour(2)},
        {"amber", DefaultItemColour(3)}, {"rose", DefaultItemColour(4)},
        {"red", {235, 60, 50}},          {"orange", {255, 120, 30}},
        {"yellow", {240, 220, 40}},      {"teal", {30, 190, 170}},
        {"cyan", {60, 220, 240}},        {"blue", {60, 90, 255}},
        {"purple", {160, 80, 240}},      {"pink", {255, 120, 170}},
        {"grey", {170, 170, 180}},       {"gray", {170, 170, 180}},
    };
    return colours;
}

bool ParseColour(const std::string& value, MenuColour& colour, std::string& error) {
    const auto named = NamedColours().find(Lower(value));
    if (named != NamedColours().end()) {
        colour = named->second;
        return true;
    }
    std::vector<std::string> parts(1);
    for (char c : value) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    int rgb[3];
    bool valid = parts.size() == 3;
    for (size_t i = 0; valid && i < 3; ++i) {
        const std::string part = Trim(parts[i]);
        valid = !part.empty() && part.size() <= 3 &&
                std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        rgb[i] = valid ? std::stoi(part) : 0;
        valid = valid && rgb[i] <= 255;
    }
    if (valid) {
        colour = {rgb[0], rgb[1], rgb[2]};
        return true;
    }
    std::string names;
    for (const auto& entry : NamedColours()) {
        names += (names.empty() ? "" : ", ") + entry.first;
    }
    error = "colour '" + value + "' is neither R,G,B (0 to 255 each) nor one of " + names;
    return false;
}

// The first word of a command line, lower case: up to a blank or a character DOS ends a
// command name at.
std::string CommandWord(const std::string& line) {
    std::string word;
    for (char c : line) {
        if (std::string(" \t/\\.,;=+\"<>|").find(c) != std::string::npos) {
            break;
        }
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word;
}

bool IsInternalCommand(const std::string& line) {
    static const char* const internal[] = {
        "break",    "call", "cd",       "chdir",  "chcp",  "cls",  "copy",  "ctty",
        "date",     "del",  "dir",      "echo",   "erase", "exit", "for",   "goto",
        "if",       "lh",   "loadhigh", "md",     "mkdir", "path", "pause", "prompt",
        "rd",       "ren",  "rename",   "rmdir",  "rem",   "set",  "shift", "time",
        "truename", "type", "ver",      "verify", "vol",
    };
    if (line.size() == 2 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ':') {
        return true; // a drive change
    }
    if (line[0] == '@' || line[0] == ':') {
        return true; // a quiet line or a label: the batch file's own
    }
    const std::string word = CommandWord(line);
    return std::find(std::begin(internal), std::end(internal), word) != std::end(internal);
}

const char* const ItemKeys = "label, run, colour, after";

} // namespace

std::string BatchLine(const std::string& run) {
    return IsInternalCommand(run) ? run : "call " + run;
}

std::string OrderTail(const std::string& run) {
    return " /C " + run;
}

bool ParseMenuFile(const std::string& text, const std::string& baseDir, MenuFile& menu,
                   MenuFileError& error) {
    menu = MenuFile();
    for (int item = 1; item <= MenuItemCount; ++item) {
        menu.items[item - 1].colour = DefaultItemColour(item);
    }
    const auto fail = [&](int line, const std::string& message) {
        error.line = line;
        error.message = message;
        return false;
    };
    std::vector<std::string> lines;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; // a byte order mark
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }

    int section = 0;                 // 0: the menu's own keys; 1 to 4: an item
    std::map<std::string, int> seen; // "section key" of keys given once, with their line
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::string line = Trim(WithoutComment(lines[i]));
        if (line.empty()) {
            continue;
        }
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                return fail(number, "a control character (byte " +
                                        std::to_string(static_cast<unsigned char>(c)) +
                                        ") is not allowed");
            }
        }
        if (line.front() == '[') {
            const std::string name = line.size() >= 2 && line.back() == ']'
                                         ? Trim(line.substr(1, line.size() - 2))
                                         : line;
            if (name.size() != 1 || name[0] < '1' || name[0] > '0' + MenuItemCount) {
                return fail(number, "unknown section " + line + " (the items are [1] to [4])");
            }
            section = name[0] - '0';
            MenuFileItem& item = menu.items[section - 1];
            if (item.line != 0) {
                return fail(number, "item " + name + " is given twice (first on line " +
                                        std::to_string(item.line) + ")");
            }
            item.line = number;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return fail(number, "expected KEY = VALUE or [N], found '" + line + "'");
        }
        const std::string key = Lower(Trim(line.substr(0, equals)));
        const std::string value = Trim(line.substr(equals + 1));
        if (value.empty()) {
            return fail(number, key + " has no value");
        }
        const std::string once = std::to_string(section) + " " + (key == "color" ? "colour" : key);
        if (key != "run" && seen.count(once) != 0) {
            return fail(number,
                        key + " is given twice (first on line " + std::to_string(seen[once]) + ")");
        }
        seen[once] = number;

        std::string drawn;
        std::string bad;
        const bool drawable = Utf8ToFontText(value, drawn, bad);
        if (section == 0) {
            if (key == "title" || key == "hint") {
                if (!drawable) {
                    return fail(number, key + ": the font cannot draw " + bad +
                                            " (it draws printable ASCII and the accented "
                                            "letters of code page 437)");
                }
                if (key == "title") {
                    if (TitleScale(drawn) == 0) {
                        return fail(number, "title is " + std::to_string(TextWidth(drawn, 2)) +
                                                " pixels wide; the title bar holds " +
                                                std::to_string(TitleRoom) + " (about " +
                                                std::to_string((TitleRoom + 2) / 12) + " letters)");
                    }
                    menu.title = drawn;
                } else {
                    if (TextWidth(drawn, 1) > HintRoom) {
                        return fail(number, "hint is " + std::to_string(TextWidth(drawn, 1)) +
                                                " pixels wide; the screen holds " +
                                                std::to_string(HintRoom) + " (about " +
                                                std::to_string((HintRoom + 1) / 6) + " letters)");
                    }
                    menu.hint = drawn;
                }
            } else if (key == "background") {
                menu.background =
                    value.front() == '/' || baseDir.empty() ? value : baseDir + "/" + value;
                menu.backgroundLine = number;
            } else {
                return fail(number, "unknown key '" + key +
                                        "' (before the items: title, background, hint; in an "
                                        "item: " +
                                        ItemKeys + ")");
            }
            continue;
        }

        MenuFileItem& item = menu.items[section - 1];
        if (key == "label") {
            if (!drawable) {
                return fail(number, "label: the font cannot draw " + bad +
                                        " (it draws printable ASCII and the accented letters "
                                        "of code page 437)");
            }
            const int width = TextWidth(drawn, LabelScale);
            if (width > LabelRoom) {
                return fail(
                    number,
                    "label is " + std::to_string(width) + " pixels wide; a panel holds " +
                        std::to_string(LabelRoom) + " (about " +
                        std::to_string((LabelRoom + LabelScale) / (Advance('A') * LabelScale)) +
                        " letters)");
            }
            item.label = drawn;
        } else if (key == "run") {
            if (!drawable) {
                return fail(number, "run: " + bad +
                                        " has no code page 437 character (DOS lines take "
                                        "printable ASCII and code page 437's accented letters)");
            }
            const bool order = section == 4;
            const std::string written = order ? OrderTail(drawn) : BatchLine(drawn);
            const size_t limit = order ? DosCommandLineLimit - 1 : DosCommandLineLimit;
            if (written.size() > limit) {
                const size_t room = limit - (written.size() - drawn.size());
                return fail(number, "run line is " + std::to_string(drawn.size()) +
                                        " bytes; DOS takes " + std::to_string(room) + " here (" +
                                        (order ? "a command tail of 126 bytes, with ' /C ' in front"
                                         : written.size() > drawn.size()
                                             ? "a command line of 127 bytes, with 'call ' in front"
                                             : "a command line of 127 bytes") +
                                        ")");
            }
            item.run.push_back(drawn);
        } else if (key == "colour" || key == "color") {
            std::string message;
            if (!ParseColour(value, item.colour, message)) {
                return fail(number, message);
            }
        } else if (key == "after") {
            const std::string after = Lower(value);
            if (section == 4) {
                return fail(number, "after: item 4 always comes back to the menu");
            }
            if (after != "menu" && after != "prompt") {
                return fail(number, "after is 'menu' or 'prompt', not '" + value + "'");
            }
            item.toPrompt = after == "prompt";
        } else {
            return fail(number, "unknown key '" + key + "' in item [" + std::to_string(section) +
                                    "] (an item takes " + ItemKeys + ")");
        }
    }

    const int end = static_cast<int>(lines.size()) + 1;
    for (int n = 1; n <= MenuItemCount; ++n) {
        const MenuFileItem& item = menu.items[n - 1];
        const std::string name = "[" + std::to_string(n) + "]";
        if (item.line == 0) {
            return fail(end, "item " + name + " is missing: the menu always shows four items");
        }
        if (item.label.empty()) {
            return fail(item.line, "item " + name + " has no label");
        }
        if (n < MenuItemCount && item.run.empty()) {
            return fail(item.line, "item " + name + " has no run lines: give at least one");
        }
    }
    return true;
}

const char ExampleMenuFile[] = R"(# A menu for menu-disk: make the disk with
#   menu-disk menu.txt OUTDIR [--image DISK.IMG]
# KEY = VALUE lines; '#' starts a comment (at the start of a line or after a blank).

title = START MENU
# background = sunset.png       # a PNG of any size, scaled and cropped to 320x200
# hint = ARROWS OR 1-4 TO CHOOSE   ENTER TO START   ESC TO QUIT

# Items 1 to 3 run their lines in order as lines of a batch file, then come back to
# the menu, also when a line changes drive or folder. Programs and batch files are
# started with CALL, so a batch file comes back too.
#   after = prompt     leaves the user at the DOS prompt instead
#   colour = green     the panel's colour: a name or R,G,B
[1]
label = Files here
run = dir /w
run = pause
# A game in its own folder:
# run = cd \games\flight
# run = flight.exe /fast

[2]
label = Memory
colour = teal
run = mem
run = pause

[3]
label = DOS prompt
colour = amber
run = echo Type TAMROK to come back to the menu.
after = prompt

# Item 4 runs its lines through the command interpreter and comes back to the
# menu; without run lines it shows the demo order screen.
[4]
label = Order
# run = type ORDER.TXT
# run = pause
)";
