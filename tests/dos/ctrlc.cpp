// CTRLC.COM: an order program that Ctrl-C stops. Appends to CTRLC.TXT a line with the
// Ctrl-Break, Ctrl-C and critical-error vectors it finds ("vectors 1B=SSSS:OOOO 23=... 24=..."),
// then waits for a key through DOS (int 21h function 08h, on which DOS checks for Ctrl-C and
// calls int 23h) and appends "not stopped" when DOS let it go on.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

static char* Hex(uint16_t v, char* out) {
    static const char digits[] = "0123456789ABCDEF";
    for (int16_t i = 3; i >= 0; --i) {
        out[i] = digits[v & 15];
        v = static_cast<uint16_t>(v >> 4);
    }
    out[4] = '\0';
    return out;
}

static void Append(const char* text) {
    const uint16_t file = OpenForAppend("CTRLC.TXT");
    Write(file, text);
    Close(file);
}

uint8_t ProgramMain() {
    static const uint8_t vectors[3] = {0x1B, 0x23, 0x24};
    static const char* const names[3] = {" 1B=", " 23=", " 24="};
    const uint16_t file = OpenForAppend("CTRLC.TXT");
    Write(file, "vectors");
    for (uint16_t v = 0; v < 3; ++v) {
        char digits[5];
        const uint16_t at = static_cast<uint16_t>(vectors[v] * 4);
        Write(file, names[v]);
        Write(file,
              Hex(static_cast<uint16_t>(PeekFar(0, at + 3) << 8 | PeekFar(0, at + 2)), digits));
        Write(file, ":");
        Write(file, Hex(static_cast<uint16_t>(PeekFar(0, at + 1) << 8 | PeekFar(0, at)), digits));
    }
    Write(file, "\r\n");
    Close(file);
    Registers r = {0x0800, 0, 0, 0, 0, 0};
    Dos(r);
    Append("not stopped\r\n");
    return 0;
}
