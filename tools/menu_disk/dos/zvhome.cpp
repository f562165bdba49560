// ZVHOME.COM on a menu-disk disk: writes ZVHOME.BAT in the current folder, which sets
//   ZVDRIVE  the current drive, as "C:"
//   ZVHOME   the current folder, as "C:\GAMES\MENU"
// so that an item's batch file can come back to the menu's folder after its lines changed
// drive or folder: "%ZVDRIVE%" and "cd %ZVHOME%".
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    Registers r = {0x1900, 0, 0, 0, 0, 0};
    Dos(r);
    const char drive[3] = {static_cast<char>('A' + (r.ax & 0xFF)), ':', '\0'};
    static char folder[68];
    r = Registers{0x4700, 0, 0, 0, Near(folder), 0};
    if (Dos(r)) {
        return 1;
    }
    const uint16_t file = Create("ZVHOME.BAT");
    Write(file, "set ZVDRIVE=");
    Write(file, drive);
    Write(file, "\r\nset ZVHOME=");
    Write(file, drive);
    Write(file, "\\");
    Write(file, folder);
    Write(file, "\r\n");
    Close(file);
    return 0;
}
