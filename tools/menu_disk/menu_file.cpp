/*
 * Reads the menu-disk text file into a MenuFile and checks each value as it is read. SplitLines
 * breaks the text into lines, and a Reader takes them one by one in Line. Line sends "[N]" headers
 * to Section and KEY = VALUE pairs to MenuKey or ItemKey, according to the section last opened;
 * Finish then checks that all four items are complete. The first failure stops the parse and
 * leaves its line number and message in the MenuFileError. BatchLine and OrderTail give the form a
 * run line takes on the disk, and the length check is made against that form.
 */
#include "tools/menu_disk/menu_file.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "tools/font.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs are stripped, from both ends; "  a b \t" gives "a b" and an all-blank
// string gives "".
std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The unsigned char cast keeps bytes of 0x80 and above from reaching tolower as negative values,
// which is undefined.
std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Built on the first call. The first four names take items 1 to 4's default colours, so naming
// them matches an item's default; "grey" and "gray" are the same colour. The map keeps the names
// sorted, which is the order the error message lists them in.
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

// False for an empty string, so an empty part never passes as a number.
bool AllOf(const std::string& s, const char* digits) {
    return !s.empty() && s.find_first_not_of(digits) == std::string::npos;
}

// A colour's name, "#RRGGBB" or "R,G,B" (0 to 255 each).
bool ParseColour(const std::string& value, MenuColour& colour, std::string& error) {
    // Only the name lookup ignores case; hex digits are accepted in either case by the digit set
    // below.
    const auto named = NamedColours().find(Lower(value));
    if (named != NamedColours().end()) {
        colour = named->second;
        return true;
    }
    int rgb[3];
    bool valid = false;
    // "#1E90FF" splits into 1E, 90 and FF, giving 30, 144 and 255.
    if (value.size() == 7 && value[0] == '#' && AllOf(value.substr(1), "0123456789abcdefABCDEF")) {
        for (int i = 0; i < 3; ++i) {
            rgb[i] = std::stoi(value.substr(1 + 2 * i, 2), nullptr, 16);
        }
        valid = true;
    } else if (std::count(value.begin(), value.end(), ',') == 2) {
        size_t at = 0;
        valid = true;
        for (int i = 0; valid && i < 3; ++i) {
            const size_t comma = std::min(value.find(',', at), value.size());
            const std::string part = Trim(value.substr(at, comma - at));
            valid = part.size() <= 3 && AllOf(part, "0123456789");
            rgb[i] = valid ? std::stoi(part) : 0;
            valid = valid && rgb[i] <= 255;
            at = comma + 1;
        }
    }
    // Both branches fill all three entries before setting valid, so rgb is read only once it is
    // complete.
    if (valid) {
        colour = {rgb[0], rgb[1], rgb[2]};
        return true;
    }
    std::string names;
    for (const auto& entry : NamedColours()) {
        names += (names.empty() ? "" : ", ") + entry.first;
    }
    error = "colour '" + value + "' is neither R,G,B (0 to 255 each), #RRGGBB nor one of " + names;
    return false;
}

// "top", "bottom", "left", "right", "centre" or "X%,Y%".
bool ParseFocus(const std::string& value, MenuFile& menu, std::string& error) {
    // Each name is an X%,Y% pair; both spellings of centre are accepted.
    static const std::map<std::string, std::pair<int, int>> named = {
        {"top", {50, 0}},     {"bottom", {50, 100}}, {"left", {0, 50}},
        {"right", {100, 50}}, {"centre", {50, 50}},  {"center", {50, 50}},
    };
    const auto found = named.find(Lower(value));
    if (found != named.end()) {
        menu.backgroundFocusX = found->second.first;
        menu.backgroundFocusY = found->second.second;
        return true;
    }
    const size_t comma = value.find(',');
    int xy[2];
    bool valid = comma != std::string::npos;
    for (int i = 0; valid && i < 2; ++i) {
        // "30%, 70%" gives the parts "30%" and "70%", so 30 and 70. A second comma stays in the
        // second part, as in "1%,2%,3%", and fails the digit check.
        const std::string part = Trim(i == 0 ? value.substr(0, comma) : value.substr(comma + 1));
        const std::string number = part.substr(0, part.size() - 1);
        valid = part.size() >= 2 && part.back() == '%' && number.size() <= 3 &&
                AllOf(number, "0123456789");
        xy[i] = valid ? std::stoi(number) : 0;
        valid = valid && xy[i] <= 100;
    }
    if (!valid) {
        error = "background-focus is top, bottom, left, right, centre or X%,Y% (0 to 100 each), "
                "not '" +
                value + "'";
        return false;
    }
    // Both fields are written only on success; a bad value leaves the earlier focus as it was.
    menu.backgroundFocusX = xy[0];
    menu.backgroundFocusY = xy[1];
    return true;
}

// An item's folder: "D:\GAMES\FLIGHT", "\GAMES" (on the menu's drive) or "GAMES" (in the
// menu's folder), as DOS takes it.
bool ParseDir(const std::string& dir, std::string& error) {
    // The first character found from this set is named in the message.
    const size_t bad = dir.find_first_of(" \t\"*+,;<=>?[]|%/");
    if (bad != std::string::npos) {
        error = std::string("dir: a DOS folder name has no '") + dir[bad] + "'";
        return false;
    }
    for (char c : dir) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            error = "dir: give the folder's name in ASCII letters, digits and signs";
            return false;
        }
    }
    // A single letter of either case before ':' counts as a drive; "C:GAMES", a folder relative to
    // that drive's current one, passes.
    const bool drive = dir.size() >= 2 && dir[1] == ':';
    if (drive && !std::isalpha(static_cast<unsigned char>(dir[0]))) {
        error = "dir: '" + dir.substr(0, 2) + "' is not a drive";
        return false;
    }
    // For "C:\A:B" the search from index 2 finds the second colon.
    if (dir.find(':', drive ? 2 : 0) != std::string::npos) {
        error = "dir: a ':' comes only after the drive letter";
        return false;
    }
    // DOS's folder names are at most 64 bytes after the drive and the first backslash.
    if (dir.size() > 67) {
        error = "dir is " + std::to_string(dir.size()) + " bytes; DOS takes 67";
        return false;
    }
    return true;
}

// Where a '%' that DOS drops from a batch file's line is, or npos. Kept are "%%" (a percent
// sign), "%0" to "%9" (TAMROK's arguments) and "%NAME%" (a variable).
size_t LonePercent(const std::string& line) {
    // "echo 50%" returns 7: no '%' follows, so the scan reaches the line's end. "echo %PATH%"
    // passes: i jumps to the closing '%'. "% x%" returns the first '%', because a blank ends the
    // name before any closing '%'.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            continue;
        }
        if (i + 1 < line.size() &&
            (line[i + 1] == '%' || std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
            // Skips the character after the '%' too, so "%%1" is a percent sign followed by a
            // plain "1".
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < line.size() && line[end] != '%' && !IsBlank(line[end])) {
            ++end;
        }
        if (end == line.size() || line[end] != '%' || end == i + 1) {
            return i;
        }
        i = end;
    }
    return std::string::npos;
}

// The first word of a command line, lower case: up to a blank or a character DOS ends a
// command name at.
std::string CommandWord(const std::string& line) {
    // "dir/w" gives "dir", "cd\games" gives "cd" and "ECHO." gives "echo", so switches and paths
    // run together with the name still match the list.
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
    // Only a bare "d:" changes drive; "d:foo" goes on to the word check below.
    if (line.size() == 2 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ':') {
        return true; // a drive change
    }
    // Empty lines and labels are kept as they are, so BatchLine puts no "call" in front of them.
    if (line.empty() || line[0] == ':') {
        return true; // a label: the batch file's own
    }
    const std::string word = CommandWord(line);
    // Any other word, whether a program or a batch file, is not in the list, so BatchLine puts
    // "call" in front of it.
    return std::find(std::begin(internal), std::end(internal), word) != std::end(internal);
}

// The next blank-separated word of line from at: [start, end). Returns false at the end.
bool NextWord(const std::string& line, size_t& at, size_t& start) {
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    start = at;
    while (at < line.size() && !IsBlank(line[at])) {
        ++at;
    }
    return at > start;
}

// The length of an IF's condition at the start of line ("if not exist wp.bat",
// "if errorlevel 2", "if %1==x"), or 0 when line does not start with one followed by a command.
size_t IfCondition(const std::string& line) {
    // Returns the end of the condition's last word, not of the blanks after it. "if exist wp.bat
    // wp" gives 15, the end of "wp.bat". "if %1==x menu" takes one word for the comparison; "if a
    // == b cmd", "if a ==b cmd" and "if a== b cmd" take two or three.
    size_t at = 0, start = 0;
    if (!NextWord(line, at, start) || Lower(line.substr(start, at - start)) != "if" ||
        !NextWord(line, at, start)) {
        return 0;
    }
    std::string word = Lower(line.substr(start, at - start));
    // With no "not", word is re-read unchanged below; after "not", it is the next word.
    if (word == "not" && !NextWord(line, at, start)) {
        return 0;
    }
    word = Lower(line.substr(start, at - start));
    if (word == "exist" || word == "errorlevel") {
        if (!NextWord(line, at, start)) {
            return 0;
        }
    } else if (word.find("==") == std::string::npos) {
        // "a == b" or "a ==b": the comparison goes on in the next word.
        size_t next = at;
        if (!NextWord(line, next, start) || line.compare(start, 2, "==") != 0) {
            return 0;
        }
        at = next;
        // A lone "==" needs one more word for the right side; "==b" already holds it.
        if (at - start == 2 && !NextWord(line, at, start)) {
            return 0;
        }
    } else if (word.size() >= 2 && word.compare(word.size() - 2, 2, "==") == 0 &&
               !NextWord(line, at, start)) {
        return 0; // "a== b"
    }
    size_t rest = at;
    // A condition with no command after it, such as "if exist x", gives 0, and the line is then
    // kept whole as an internal "if".
    return NextWord(line, rest, start) ? at : 0;
}

// Shared by the unknown-key messages, in both the menu part and the items.
const char* const ItemKeys = "label, run, dir, colour, after";
const char* const FontCovers =
    " (it draws printable ASCII and the accented letters of code page 437)";

// ---- reading a file: its lines, one line, one key's value -----------------------------------

std::vector<std::string> SplitLines(const std::string& text) {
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
    return lines;
}

// Holds references to the caller's folder, MenuFile and error, which must outlive it. section_ and
// seen_ carry from line to line, so lines must be given in order to Line and then Finish called
// once.
class Reader {
  public:
    Reader(const std::string& baseDir, MenuFile& menu, MenuFileError& error)
        : baseDir_(baseDir), menu_(menu), error_(error) {}

    // Always returns false, so a check can end with "|| Fail(...)".
    bool Fail(int line, const std::string& message) {
        error_.line = line;
        error_.message = message;
        return false;
    }

    bool Line(int number, const std::string& text);
    bool Finish(int lastLine);

  private:
    bool Section(int number, const std::string& line);
    bool MenuKey(int number, const std::string& key, const std::string& value);
    bool ItemKey(int number, const std::string& key, const std::string& value);
    bool RunLine(int number, const std::string& value);
    bool Drawable(int number, const std::string& key, const std::string& value, std::string& drawn);

    const std::string& baseDir_;
    MenuFile& menu_;
    MenuFileError& error_;
    int section_ = 0;                 // 0: the menu's own keys; 1 to 4: an item
    std::map<std::string, int> seen_; // "section key" of keys given once, with their line
};

bool Reader::Line(int number, const std::string& text) {
    const std::string line = Trim(text);
    // Comments are tested after trimming, so an indented '#' starts one too; a '#' after a value
    // stays part of the value.
    if (line.empty() || line[0] == '#' || line[0] == ';') {
        return true;
    }
    for (char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            return Fail(number, "a control character (byte " +
                                    std::to_string(static_cast<unsigned char>(c)) +
                                    ") is not allowed");
        }
    }
    // Any line starting with '[' goes to Section, which reports it when it is not a valid item
    // header.
    if (line.front() == '[') {
        return Section(number, line);
    }
    // Split at the first '=', so "run = set A=1" gives the value "set A=1".
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return Fail(number, "expected KEY = VALUE or [N], found '" + line + "'");
    }
    const std::string key = Lower(Trim(line.substr(0, equals)));
    const std::string value = Trim(line.substr(equals + 1));
    if (value.empty()) {
        return Fail(number, key + " has no value");
    }
    // The section number is part of the entry, so the same key may appear once in each item.
    // "color" and "colour" share one entry, so giving both counts as twice. Run lines are exempt
    // because an item takes many.
    const std::string once = std::to_string(section_) + " " + (key == "color" ? "colour" : key);
    if (key != "run" && seen_.count(once) != 0) {
        return Fail(number,
                    key + " is given twice (first on line " + std::to_string(seen_[once]) + ")");
    }
    seen_[once] = number;
    return section_ == 0 ? MenuKey(number, key, value) : ItemKey(number, key, value);
}

bool Reader::Section(int number, const std::string& line) {
    // "[ 3 ]" gives "3"; anything but a single digit from 1 to MenuItemCount is rejected.
    const std::string name =
        line.size() >= 2 && line.back() == ']' ? Trim(line.substr(1, line.size() - 2)) : line;
    if (name.size() != 1 || name[0] < '1' || name[0] > '0' + MenuItemCount) {
        return Fail(number, "unknown section " + line + " (the items are [1] to [4])");
    }
    section_ = name[0] - '0';
    MenuFileItem& item = menu_.items[section_ - 1];
    if (item.line != 0) {
        return Fail(number, "item " + name + " is given twice (first on line " +
                                std::to_string(item.line) + ")");
    }
    // A nonzero line marks the item as given, both for the duplicate check above and for Finish.
    item.line = number;
    return true;
}

bool Reader::Drawable(int number, const std::string& key, const std::string& value,
                      std::string& drawn) {
    // On failure bad holds the characters the font lacks, and they are put into the message.
    std::string bad;
    return Utf8ToFontText(value, drawn, bad) ||
           Fail(number, key + ": the font cannot draw " + bad + FontCovers);
}

bool Reader::MenuKey(int number, const std::string& key, const std::string& value) {
    std::string drawn, message;
    if (key == "title") {
        if (!Drawable(number, key, value, drawn)) {
            return false;
        }
        // A zero from TitleScale is taken as no scale fitting, and the message gives the width at
        // scale 2.
        if (TitleScale(drawn) == 0) {
            return Fail(number, "title is " + std::to_string(TextWidth(drawn, 2)) +
                                    " pixels wide; the title bar holds " +
                                    std::to_string(TitleRoom) + " (about " +
                                    std::to_string((TitleRoom + 2) / 12) + " letters)");
        }
        menu_.title = drawn;
    } else if (key == "hint") {
        if (!Drawable(number, key, value, drawn)) {
            return false;
        }
        if (TextWidth(drawn, 1) > HintRoom) {
            return Fail(number, "hint is " + std::to_string(TextWidth(drawn, 1)) +
                                    " pixels wide; the screen holds " + std::to_string(HintRoom) +
                                    " (about " + std::to_string((HintRoom + 1) / 6) + " letters)");
        }
        menu_.hint = drawn;
    } else if (key == "background") {
        // Relative to the menu file's folder unless it starts with '/': baseDir "cfg" and
        // "photo.jpg" give "cfg/photo.jpg". The line is kept so that main can report picture
        // errors there.
        menu_.background =
            value.front() == '/' || baseDir_.empty() ? value : baseDir_ + "/" + value;
        menu_.backgroundLine = number;
    } else if (key == "background-focus") {
        return ParseFocus(value, menu_, message) || Fail(number, message);
    } else {
        return Fail(number, "unknown key '" + key +
                                "' (before the items: title, background, background-focus, "
                                "hint; in an item: " +
                                ItemKeys + ")");
    }
    return true;
}

bool Reader::ItemKey(int number, const std::string& key, const std::string& value) {
    MenuFileItem& item = menu_.items[section_ - 1];
    std::string drawn, message;
    if (key == "label") {
        if (!Drawable(number, key, value, drawn)) {
            return false;
        }
        // The width is measured at LabelScale, the scale the panel uses, and the letter estimate
        // uses the width of 'A' at that scale.
        const int width = TextWidth(drawn, LabelScale);
        if (width > LabelRoom) {
            return Fail(number,
                        "label is " + std::to_string(width) + " pixels wide; a panel holds " +
                            std::to_string(LabelRoom) + " (about " +
                            std::to_string((LabelRoom + LabelScale) / (Advance('A') * LabelScale)) +
                            " letters)");
        }
        item.label = drawn;
    } else if (key == "run") {
        return RunLine(number, value);
    } else if (key == "dir") {
        if (!ParseDir(value, message)) {
            return Fail(number, message);
        }
        // Stored exactly as written, without changing its case.
        item.dir = value;
    } else if (key == "colour" || key == "color") {
        return ParseColour(value, item.colour, message) || Fail(number, message);
    } else if (key == "after") {
        const std::string after = Lower(value);
        // Rejected in item 4 even for "menu", and before the value is checked.
        if (section_ == MenuItemCount) {
            return Fail(number, "after: item 4 always comes back to the menu");
        }
        if (after != "menu" && after != "prompt") {
            return Fail(number, "after is 'menu' or 'prompt', not '" + value + "'");
        }
        item.toPrompt = after == "prompt";
    } else {
        return Fail(number, "unknown key '" + key + "' in item [" + std::to_string(section_) +
                                "] (an item takes " + ItemKeys + ")");
    }
    return true;
}

// Item 4's lines go through the order runner, which hands each one to the command interpreter;
// items 1 to 3 become batch-file lines. Each form is checked against its own limit.
bool Reader::RunLine(int number, const std::string& value) {
    std::string drawn, bad;
    if (!Utf8ToFontText(value, drawn, bad)) {
        return Fail(number, "run: " + bad +
                                " has no code page 437 character (DOS lines take printable "
                                "ASCII and code page 437's accented letters)");
    }
    const bool order = section_ == MenuItemCount;
    // Only batch-file lines lose a lone '%', so item 4 skips the check.
    const size_t percent = order ? std::string::npos : LonePercent(drawn);
    if (percent != std::string::npos) {
        return Fail(number, "run: DOS drops the % at byte " + std::to_string(percent + 1) +
                                " of this line from a batch file: write %% for a percent sign "
                                "(%0 to %9 and %NAME% are kept)");
    }
    const std::string written = order ? OrderTail(drawn) : BatchLine(drawn);
    const size_t limit = order ? DosCommandLineLimit - 1 : DosCommandLineLimit;
    if (written.size() > limit) {
        // Room left for the user's text once the added bytes are taken off. For a line that gets
        // "call ", 5 bytes less than the limit; for item 4, 4 bytes less, for " /C ".
        const size_t room = limit - (written.size() - drawn.size());
        return Fail(number, "run line is " + std::to_string(drawn.size()) + " bytes; DOS takes " +
                                std::to_string(room) + " here (" +
                                (order ? "a command tail of 126 bytes, with ' /C ' in front"
                                 : written.size() > drawn.size()
                                     ? "a command line of 127 bytes, with 'call ' added"
                                     : "a command line of 127 bytes") +
                                ")");
    }
    // The font-text line is stored, not its written form.
    menu_.items[section_ - 1].run.push_back(drawn);
    return true;
}

// Items are checked in number order and the first fault is reported. A missing item has no line of
// its own, so it is reported at the file's last line. Item 4 alone may have no run lines.
bool Reader::Finish(int lastLine) {
    for (int n = 1; n <= MenuItemCount; ++n) {
        const MenuFileItem& item = menu_.items[n - 1];
        const std::string name = "[" + std::to_string(n) + "]";
        if (item.line == 0) {
            return Fail(lastLine, "item " + name + " is missing: the menu always shows four items");
        }
        if (item.label.empty()) {
            return Fail(item.line, "item " + name + " has no label");
        }
        if (n < MenuItemCount && item.run.empty()) {
            return Fail(item.line, "item " + name + " has no run lines: give at least one");
        }
    }
    return true;
}

} // namespace

// Keeps leading blanks, then peels off an '@' and any IF conditions by recursion before deciding
// on "call". "@if exist a.bat a" gives "@if exist a.bat call a". An internal command comes back as
// the original run string, blanks included.
std::string BatchLine(const std::string& run) {
    const size_t first = std::min(run.find_first_not_of(" \t"), run.size());
    const std::string blanks = run.substr(0, first), command = run.substr(first);
    if (!command.empty() && command[0] == '@') {
        return blanks + "@" + BatchLine(command.substr(1));
    }
    const size_t condition = IfCondition(command);
    if (condition != 0) {
        return blanks + command.substr(0, condition) + BatchLine(command.substr(condition));
    }
    return IsInternalCommand(command) ? run : blanks + "call " + command;
}

// The same " /C " that goes in front of the line in the command interpreter's tail, so its 4 bytes
// count toward the limit.
std::string OrderTail(const std::string& run) {
    return " /C " + run;
}

bool ParseMenuFile(const std::string& text, const std::string& baseDir, MenuFile& menu,
                   MenuFileError& error) {
    // Resets the menu, then gives each item its number's default colour, so an item without a
    // colour key keeps it.
    menu = MenuFile();
    for (int item = 1; item <= MenuItemCount; ++item) {
        menu.items[item - 1].colour = DefaultItemColour(item);
    }
    Reader reader(baseDir, menu, error);
    const std::vector<std::string> lines = SplitLines(text);
    const bool utf16 = text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (utf16 || lines[i].find('\0') != std::string::npos) {
            return reader.Fail(number, "the file holds zero bytes, as UTF-16 text does: save it "
                                       "as UTF-8 (or plain ASCII) text");
        }
        if (!reader.Line(number, lines[i])) {
            return false;
        }
    }
    return reader.Finish(std::max<int>(1, static_cast<int>(lines.size())));
}

// Printed by --example. Commented-out keys show the other options, and item 4 has no run lines, so
// it shows the demo order screen.
const char ExampleMenuFile[] = R"(# A menu for menu-disk: make the disk with
#   menu-disk menu.txt OUTDIR [--image DISK.IMG]
# KEY = VALUE lines. A line starting with '#' or ';' is a comment; a value keeps
# every character, '#' included.

title = START MENU
# A PNG or JPEG of any size, scaled to cover 320x200; the crop is taken at
# background-focus (top, bottom, left, right, centre or X%,Y%):
# background = photo.jpg
# background-focus = top
# hint = ARROWS OR 1-4 TO CHOOSE   ENTER TO START   ESC TO QUIT

# Items 1 to 3 run their lines in order as lines of a batch file, then come back to
# the menu, also when a line changes drive or folder. Programs and batch files are
# started with CALL, so a batch file comes back too. Write %% for a percent sign.
#   dir = D:\GAMES     the drive and folder the lines start in
#   after = prompt     leaves the user at the DOS prompt instead
#   colour = green     the panel's colour: a name, #RRGGBB or R,G,B
[1]
label = Files here
run = dir /w
run = pause
# A game in its own folder:
# dir = C:\GAMES\FLIGHT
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
