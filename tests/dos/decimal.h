// Decimal text of numbers, for our DOS helper programs (no library at run time).
#pragma once

#include <stdint.h>

// Decimal text of v into out (at least 11 bytes); returns out.
inline char* Decimal(uint32_t v, char* out) {
    char digits[11];
    uint16_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    uint16_t i = 0;
    while (n > 0) {
        out[i++] = digits[--n];
    }
    out[i] = '\0';
    return out;
}
