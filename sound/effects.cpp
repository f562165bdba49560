#include "sound/effects.h"

#include "machine/machine.h"

uint32_t randomState;

uint16_t RandomBelow(uint16_t n) {
    randomState = randomState * 134775813u + 1u;
    if (n == 0) {
        return 0;
    }
    return static_cast<uint16_t>((randomState >> 16) % n);
}

// One millisecond of base + a random 0 to 1,999 Hz; the low 16 bits of the sum are the tone.
static void NoiseStep(int16_t step) {
    const int16_t base = static_cast<int16_t>(2000 - 20 * step);
    const int32_t hz = static_cast<int32_t>(base) + RandomBelow(2000);
    Tone(static_cast<uint16_t>(hz));
    WaitMs(1);
}

void SweepDown() {
    for (int16_t i = 1; i <= 100; ++i) {
        NoiseStep(i);
    }
    Silence();
}

void SweepUp() {
    for (int16_t n = 50; n >= 1; --n) {
        NoiseStep(n);
    }
    Silence();
}

void PlayClick() {
    Tone(5000);
    WaitMs(1);
    Tone(10000);
    WaitMs(1);
    Silence();
}
