// The menu file of menu-disk: a title, an optional background picture, a hint line and four
// items, each with a label, the command lines it runs, a panel colour and where it ends.
//
//   # a comment: a whole line starting with '#' or ';'
//   title = GAMES AND TOOLS
//   [1]
//   label = Space Flight
//   run = cd \games\flight
//   run = flight.exe /fast
#pragma once

#include <string>
#include <vector>

#include "tools/default_picture.h"

struct MenuFileItem {
    int line = 0;                 // of its "[N]" line; 0: the item is missing
    std::string label;            // code page 437
    std::vector<std::string> run; // code page 437, as the user wrote them
    std::string dir;              // where the run lines start ("D:\\GAMES"); empty: the menu's
    MenuColour colour{};
    bool toPrompt = false; // "after = prompt": the DOS prompt, not the menu, after the item
};

struct MenuFile {
    std::string title = "START MENU";
    std::string hint = "ARROWS OR 1-4 TO CHOOSE   ENTER TO START   ESC TO QUIT";
    std::string background; // path of a PNG, relative paths taken from the menu file's folder
    int backgroundLine = 0;
    // Where the crop of a background that does not fit 320x200 is taken: 0..100 percent of the
    // overhang from the left and from the top; "top" is 50,0, "bottom" 50,100, "left" 0,50,
    // "right" 100,50, "centre" 50,50 (the default).
    int backgroundFocusX = 50;
    int backgroundFocusY = 50;
    MenuFileItem items[MenuItemCount];
};

struct MenuFileError {
    int line = 0; // 1-based, always a line of the file (line 1 of an empty one)
    std::string message;
};

// DOS takes command lines of at most 127 bytes; a batch file's lines likewise.
const size_t DosCommandLineLimit = 127;

// Reads a menu file's text (UTF-8 or ASCII, LF or CR LF line ends). baseDir is the folder
// relative background paths are taken from. Returns false with the first problem found.
// Values keep every character between the blanks around them: comments are whole lines.
bool ParseMenuFile(const std::string& text, const std::string& baseDir, MenuFile& menu,
                   MenuFileError& error);

// The item's run line as written into its batch file: a program or batch file gets CALL in
// front, so that a batch file comes back, also after '@' and after the condition of an IF
// ("if exist wp.bat call wp"); DOS's own commands and drive changes do not.
std::string BatchLine(const std::string& run);

// The command tail the order runner gives the command interpreter for a run line of item 4.
std::string OrderTail(const std::string& run);

// The commented starting file printed by --example.
extern const char ExampleMenuFile[];
