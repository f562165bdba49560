// SETATTR.COM NAME: gives the file NAME the read-only attribute (int 21h function 4301h).
// Exit code 0, or the DOS error code.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    Regs r = {0x4301, 0, 0x0001, Near(CommandTail()), 0, 0};
    return Int21(r) ? static_cast<uint8_t>(r.ax) : 0;
}
