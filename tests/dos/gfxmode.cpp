// GFXMODE.COM: leaves the display in mode 13h (320x200 graphics) with the cursor on row 6.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    Registers r = {0x0013, 0, 0, 0, 0, 0};
    Video(r);
    r = Registers{0x0200, 0, 0, 0x0500, 0, 0};
    Video(r);
    return 0;
}
