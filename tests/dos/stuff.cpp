// STUFF.COM: types keys ahead into the BIOS keyboard buffer (int 16h function 05h), so that
// the next program finds them waiting. Arguments: key words in hexadecimal, scan code high
// and character low, e.g. "5000 5000 1C0D" for Down, Down, Enter. Exit code 1 when the
// buffer was full.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    const char* p = CommandTail();
    uint8_t result = 0;
    while (*p != '\0') {
        uint16_t key = 0;
        bool any = false;
        for (; *p > ' '; ++p) {
            const char c = *p;
            const uint16_t digit = static_cast<uint16_t>(c >= 'a'   ? c - 'a' + 10
                                                         : c >= 'A' ? c - 'A' + 10
                                                                    : c - '0');
            key = static_cast<uint16_t>(key << 4 | (digit & 0xF));
            any = true;
        }
        while (*p == ' ') {
            ++p;
        }
        if (any) {
            Registers r = {0x0500, 0, key, 0, 0, 0};
            Keyboard(r);
            if ((r.ax & 0xFF) != 0) {
                result = 1;
            }
        }
    }
    return result;
}
