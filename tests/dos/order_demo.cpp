// The demo order program (ORDER.EXE on the demo disk): shows an order screen in text mode
// until a key is pressed.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

static void At(uint8_t row, uint8_t column, const char* text, uint8_t attribute) {
    for (uint8_t i = 0; text[i] != '\0'; ++i) {
        Registers r = {0x0200, 0, 0, static_cast<uint16_t>(row << 8 | (column + i)), 0, 0};
        Video(r);
        r = Registers{
            static_cast<uint16_t>(0x0900 | static_cast<uint8_t>(text[i])), attribute, 1, 0, 0, 0};
        Video(r);
    }
}

uint8_t ProgramMain() {
    Registers r = {0x0003, 0, 0, 0, 0, 0};
    Video(r);
    r = Registers{0x0600, 0x1F00, 0, 0x184F, 0, 0}; // white on blue
    Video(r);
    r = Registers{0x0600, 0x7000, 0x0514, 0x113B, 0, 0}; // the form
    Video(r);
    At(6, 30, "ORDER THE FULL VERSION", 0x70);
    At(8, 24, "Item                      Price", 0x70);
    At(9, 24, "------------------------------", 0x70);
    At(10, 24, "Full version, 3 disks    $29", 0x70);
    At(11, 24, "Printed manual            $9", 0x70);
    At(12, 24, "Shipping                  $4", 0x70);
    At(14, 24, "Send your order by mail.", 0x70);
    At(16, 24, "Press any key to return.", 0x74);
    r = Registers{0x0200, 0, 0, 0x1900, 0, 0}; // hide the cursor below the screen
    Video(r);
    r = Registers{0x0000, 0, 0, 0, 0, 0};
    Keyboard(r);
    return 0;
}
