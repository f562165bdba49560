/*
 * Entry of the program: it stops unless the first argument is exactly "tamrok", runs the menu only
 * while the cursor is on the first row, writes zvfile05.bat for the caller, clears the screen
 * unless the menu was skipped, parks the cursor on row 25 and ends with code 0.
 */
#include "launcher/launcher.h"

#include "display/palette.h"
#include "display/picture.h"
#include "machine/machine.h"
#include "menu/menu.h"
#include "sound/effects.h"

// Case-sensitive, and true only when both strings end at the same byte.
static bool SameString(const char* a, const char* b) {
    while (*a == *b) {
        if (*a == '\0') {
            return true;
        }
        ++a;
        ++b;
    }
    return false;
}

static void WriteLine(FileHandle file, const char* text) {
    WriteText(file, text);
    WriteLineEnd(file);
}

// The batch file the caller runs once the program has ended.
static void WriteLaunchScript() {
    const FileHandle script = CreateTextFile("zvfile05.bat");
    WriteLine(script, "@echo off");
    if (selection >= 1 && selection <= 3) {
        // The target program, then zvfile00, each with the script's first three arguments.
        char line[] = "zvfile0N %1 %2 %3";
        // Index 7 is the N: selection 2 gives "zvfile02 %1 %2 %3".
        line[7] = static_cast<char>('0' + selection);
        WriteLine(script, line);
        line[7] = '0';
        WriteLine(script, line);
    }
    CloseTextFile(script);
}

void RunLauncher() {
    char argument[MaxStringLength + 1];
    ProgramArgument(1, argument);
    if (!SameString(argument, "tamrok")) {
        WriteConsoleLine("");
        WriteConsoleLine("Please type TAMROK to begin.");
        WriteConsoleLine("");
        Terminate(0);
    }
    // CursorRow counts from 1, so the menu runs only on the screen's top row.
    if (CursorRow() > 1) {
        selection = SelectionSkipped;
    } else {
        selection = RunMenu();
    }
    WriteLaunchScript();
    if (selection != SelectionSkipped) {
        ClearScreen();
    }
    MoveCursor(1, 25);
    Terminate(0);
}

void ResetProgramState() {
    selection = 0;
    picturePalette = Palette();
    workPalette = Palette();
    pictureTarget = FarPointer();
    randomState = 0;
}
