// SCRDUMP.COM: writes the text screen into the file named by its argument, one line per row
// with trailing blanks cut, then "cursor ROW COLUMN mode MODE" (1-based row and column).
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    const uint16_t file = Create(CommandTail());
    for (uint16_t row = 0; row < 25; ++row) {
        char line[82];
        uint16_t end = 0;
        for (uint16_t column = 0; column < 80; ++column) {
            line[column] =
                static_cast<char>(PeekFar(0xB800, static_cast<uint16_t>((row * 80 + column) * 2)));
            if (line[column] != ' ' && line[column] != '\0') {
                end = static_cast<uint16_t>(column + 1);
            }
        }
        line[end] = '\r';
        line[end + 1] = '\n';
        Write(file, line, static_cast<uint16_t>(end + 2));
    }
    Regs r = {0x0F00, 0, 0, 0, 0, 0};
    Int10(r);
    const uint16_t mode = r.ax & 0x7F;
    r = Regs{0x0300, static_cast<uint16_t>(r.bx & 0xFF00), 0, 0, 0, 0};
    Int10(r);
    char number[12];
    Write(file, "cursor ");
    Write(file, Decimal((r.dx >> 8) + 1u, number));
    Write(file, " ");
    Write(file, Decimal((r.dx & 0xFF) + 1u, number));
    Write(file, " mode ");
    Write(file, Decimal(mode, number));
    Write(file, "\r\n");
    Close(file);
    return 0;
}
