// The speaker sounds of the menu. Each runs to its end and leaves the speaker silent.
#pragma once

#include <stdint.h>

// The generator's 32-bit state: 0 when the program starts, never seeded.
extern uint32_t randomState;

// A pseudo-random integer from 0 to n - 1; 0 when n is 0.
uint16_t RandomBelow(uint16_t n);

// A falling rush of noise: 100 one-millisecond steps, base 1,980 Hz down to 0.
void SweepDown();
// A rising rush of noise: 50 one-millisecond steps, base 1,000 Hz up to 1,980 Hz.
void SweepUp();
// Two one-millisecond tones, 5,000 and 10,000 Hz.
void PlayClick();
