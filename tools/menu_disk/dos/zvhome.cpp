// TAMROKH.COM on a menu-disk disk. TAMROK.BAT starts it first as "%0H": TAMROK's own path as
// typed with an H after it ("menu\tamrokH", "a:tamrokH", or "tamrokH" found on PATH), so it
// is found wherever TAMROK was.
//
// Without arguments it changes to its own drive and folder, which it reads from the program
// path DOS 3 and later put after the environment (under DOS 2 it stays where it is), so that
// the menu runs in its own folder and writes nothing elsewhere, and there writes ZVHOME.BAT:
//   if "%1"=="back" goto back
//   set ZVDRIVE=C:                the menu's drive, for the items' way back: "%ZVDRIVE%"
//   set ZVHOME=C:\MENU            and folder: "cd %ZVHOME%"
//   goto end
//   :back                         "call ZVHOME.BAT back": where TAMROK was started
//   cd D:\WORK
//   D:
//   :end
//
// With a folder ("TAMROKH D:\GAMES", an item's dir) it changes to that drive and folder, or
// says in one line that the folder is missing, waits for a key and ends with exit code 1.
#include "tests/dos/dosrt.h"
#include "tools/menu_disk/dos/folder.h"

DOS_HELPER_START

namespace {

// The program's path after the environment's strings and their count, or "" (DOS 2).
const char* ProgramPath() {
    static char path[80];
    const uint16_t environment =
        static_cast<uint16_t>(PeekFar(CodeSegment(), 0x2C) | PeekFar(CodeSegment(), 0x2D) << 8);
    uint16_t at = 0;
    while (PeekFar(environment, at) != 0 && at < 0x7F00) {
        while (PeekFar(environment, ++at) != 0) {
        }
        ++at;
    }
    if (PeekFar(environment, static_cast<uint16_t>(at + 1)) == 0) {
        return path; // no strings after the environment
    }
    at = static_cast<uint16_t>(at + 3);
    for (uint16_t n = 0; n < 79 && PeekFar(environment, at) != 0; ++n, ++at) {
        path[n] = static_cast<char>(PeekFar(environment, at));
    }
    return path;
}

// The current drive and folder as "C:\MENU".
const char* Here(char (&here)[70]) {
    Registers r = {0x1900, 0, 0, 0, 0, 0};
    Dos(r);
    here[0] = static_cast<char>('A' + (r.ax & 0xFF));
    here[1] = ':';
    here[2] = '\\';
    r = Registers{0x4700, 0, 0, 0, Near(here + 3), 0};
    if (Dos(r)) {
        here[3] = '\0';
    }
    return here;
}

} // namespace

uint8_t ProgramMain() {
    const char* tail = CommandTail();
    if (tail[0] != '\0') {
        char folder[80];
        FirstWord(tail, folder);
        if (GoToFolder(folder)) {
            return 0;
        }
        SayFolderMissing(folder);
        return 1;
    }
    static char start[70], home[70];
    Here(start);
    static char own[80];
    const char* path = ProgramPath();
    uint16_t slash = 0xFFFF;
    for (uint16_t i = 0; path[i] != '\0'; ++i) {
        own[i] = path[i];
        if (path[i] == '\\') {
            slash = i;
        }
    }
    if (slash != 0xFFFF) {
        // "C:\TAMROKH.COM" is in "C:\", "C:\MENU\TAMROKH.COM" in "C:\MENU".
        own[slash == 2 && own[1] == ':' ? 3 : slash] = '\0';
        GoToFolder(own);
    }
    Here(home);
    const char drive[3] = {home[0], ':', '\0'};
    const uint16_t file = Create("ZVHOME.BAT");
    Write(file, "if \"%1\"==\"back\" goto back\r\nset ZVDRIVE=");
    Write(file, drive);
    Write(file, "\r\nset ZVHOME=");
    Write(file, home);
    Write(file, "\r\ngoto end\r\n:back\r\ncd ");
    Write(file, start);
    Write(file, "\r\n");
    Write(file, start, 2);
    Write(file, "\r\n:end\r\n");
    Close(file);
    return 0;
}
