#include "machine/report.h"

// Writes value as four upper-case hexadecimal digits at out.
__attribute__((noinline)) static void PutHex4(char* out, uint16_t value) {
    for (uint16_t i = 0; i < 4; ++i) {
        out[i] = "0123456789ABCDEF"[value >> 12];
        value = static_cast<uint16_t>(value << 4);
    }
}

uint16_t FormatRunTimeError(char (&out)[RunTimeErrorReportSize], uint8_t code, uint16_t segment,
                            uint16_t offset) {
    // The report with its fields at fixed places: the code at 14, segment and offset at 21, 26.
    static const char report[] = "Runtime error 000 at 0000:0000.\r\n";
    __builtin_memcpy(out, report, sizeof report);
    out[14] = static_cast<char>('0' + code / 100);
    out[15] = static_cast<char>('0' + code / 10 % 10);
    out[16] = static_cast<char>('0' + code % 10);
    PutHex4(out + 21, segment);
    PutHex4(out + 26, offset);
    return sizeof report - 1;
}
