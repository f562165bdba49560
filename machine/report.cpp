#include "machine/report.h"

__attribute__((noinline)) static char* AppendText(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

__attribute__((noinline)) static char* AppendHex4(char* out, uint16_t value) {
    for (int16_t shift = 12; shift >= 0; shift = static_cast<int16_t>(shift - 4)) {
        const uint8_t digit = static_cast<uint8_t>((value >> shift) & 0xF);
        *out++ = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    }
    return out;
}

uint16_t FormatRunTimeError(char (&out)[RunTimeErrorReportSize], uint8_t code, uint16_t segment,
                            uint16_t offset) {
    char* p = AppendText(out, "Runtime error ");
    *p++ = static_cast<char>('0' + code / 100);
    *p++ = static_cast<char>('0' + code / 10 % 10);
    *p++ = static_cast<char>('0' + code % 10);
    p = AppendText(p, " at ");
    p = AppendHex4(p, segment);
    *p++ = ':';
    p = AppendHex4(p, offset);
    p = AppendText(p, ".\r\n");
    *p = '\0';
    return static_cast<uint16_t>(p - out);
}
