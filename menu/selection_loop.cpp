#include "display/palette.h"
#include "machine/machine.h"
#include "menu/menu.h"
#include "sound/effects.h"

// Item j is drawn in colours 32j to 32j+31; colour 32j+1 is its marker.
static const uint16_t BandBytes = 96;

// Scales count colour bytes by factor/32, truncating.
static void Scale(uint8_t* bytes, uint16_t count, int16_t factor) {
    for (uint16_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] * factor / 32);
    }
}

void ComposeFrame(int16_t frameCounter) {
    workPalette = picturePalette;
    for (int16_t item = 1; item <= ItemCount; ++item) {
        uint8_t* const band = workPalette.bytes + BandBytes * item;
        if (item != selection) {
            Scale(band, BandBytes, 20); // 5/8
        } else {
            // A triangle from 32/32 down to 24/32 and back with a period of 16 frames; the AND
            // works on the 16-bit pattern, so the pulse runs on unchanged after a wrap.
            int16_t phase = static_cast<int16_t>((frameCounter & 15) - 8);
            if (phase < 0) {
                phase = static_cast<int16_t>(-phase);
            }
            Scale(band, BandBytes, static_cast<int16_t>(24 + phase));
            band[3] = 63;
            band[4] = 63;
            band[5] = 63;
        }
    }
    if (frameCounter >= 0 && frameCounter <= 31) {
        Scale(workPalette.bytes, sizeof workPalette.bytes, frameCounter);
    }
}

// Changes selection for one key code; returns true when the code ends the loop.
static bool ActOnKey(uint8_t code) {
    switch (code) {
    case 0x48: // Up, "H"
    case 0x49: // Page Up, "I"
    case 0x4B: // Left, "K"
        if (selection > 1) {
            --selection;
        }
        return false;
    case 0x4D: // Right, "M"
    case 0x50: // Down, "P"
    case 0x51: // Page Down, "Q"
        if (selection < ItemCount) {
            ++selection;
        }
        return false;
    case '1':
    case '2':
    case '3':
    case '4':
        selection = static_cast<int16_t>(code - '0');
        return false;
    case 0x1B: // Esc
        selection = SelectionQuit;
        return true;
    case 0x0D: // Enter
    case 0x20: // Space
        return true;
    default:
        return false;
    }
}

void RunSelectionLoop() {
    int16_t frameCounter = 0;
    int16_t previous = selection;
    for (;;) {
        ComposeFrame(frameCounter);
        UploadPalette();
        frameCounter = static_cast<int16_t>(static_cast<uint16_t>(frameCounter) + 1u);
        if (!KeyWaiting()) {
            continue;
        }
        uint8_t code = ReadKeyCode();
        if (code == 0) {
            // An extended key: its scan code is handled like a plain character code.
            code = ReadKeyCode();
        }
        const bool done = ActOnKey(code);
        if (selection != previous) {
            previous = selection;
            PlayClick();
        }
        if (done) {
            return;
        }
    }
}
