// Going to an item's folder, for our programs on a menu-disk disk: "D:\GAMES\FLIGHT",
// "\GAMES" (on the current drive) or "GAMES" (in the current folder).
#pragma once

#include "tests/dos/dosrt.h"

// Makes folder's drive, when it names one, the current drive, and folder that drive's current
// folder. Returns false when the drive or the folder is not there.
inline bool GoToFolder(const char* folder) {
    if (folder[0] != '\0' && folder[1] == ':') {
        const uint16_t drive = static_cast<uint16_t>((folder[0] | 0x20) - 'a');
        Registers r = {0x0E00, 0, 0, drive, 0, 0};
        Dos(r);
        r = Registers{0x1900, 0, 0, 0, 0, 0};
        Dos(r);
        if ((r.ax & 0xFF) != drive) {
            return false;
        }
        if (folder[2] == '\0') {
            return true;
        }
    }
    Registers r = {0x3B00, 0, 0, Near(folder), 0, 0};
    return !Dos(r);
}

// Says in one line that folder is missing, and waits for a key so that the line can be read.
inline void SayFolderMissing(const char* folder) {
    Write(1, folder);
    Write(1, ": no such folder on this PC. Press a key.\r\n");
    Registers r = {0, 0, 0, 0, 0, 0};
    Keyboard(r);
}
