// ATTR.COM HH: clears the text screen in the attribute HH (hexadecimal) and puts the cursor
// at the top left, so that the next program finds that attribute under the cursor.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    uint8_t attribute = 0;
    for (const char* p = CommandTail(); *p > ' '; ++p) {
        const char c = *p;
        attribute = static_cast<uint8_t>(attribute << 4 | (c >= 'a'   ? c - 'a' + 10
                                                           : c >= 'A' ? c - 'A' + 10
                                                                      : c - '0'));
    }
    Registers r = {0x0600, static_cast<uint16_t>(attribute << 8), 0, 0x184F, 0, 0};
    Video(r);
    r = Registers{0x0200, 0, 0, 0, 0, 0};
    Video(r);
    return 0;
}
