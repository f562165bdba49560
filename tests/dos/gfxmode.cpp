// GFXMODE.COM: leaves the display in mode 13h (320x200 graphics) with the cursor on row 6.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    Regs r = {0x0013, 0, 0, 0, 0, 0};
    Int10(r);
    r = Regs{0x0200, 0, 0, 0x0500, 0, 0};
    Int10(r);
    return 0;
}
