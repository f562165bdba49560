#include "menu/menu.h"

#include "display/palette.h"
#include "display/picture.h"
#include "machine/machine.h"
#include "sound/effects.h"

int16_t selection;

int16_t RunMenu() {
    ClearScreen();
    selection = 1;
    pictureTarget = displayWindow;
    do {
        SetVideoMode(0x13);
        workPalette = Palette();
        UploadPalette();
        LoadPicture("screen_1.zv0");
        RunSelectionLoop();
        SweepDown();
        FadeOutThroughWhite();
        // Every colour is black now: clear the picture, so that the next mode switch (to text
        // below, or the order program's own) finds nothing to show as garbage.
        FillFar(pictureTarget, 0, 0, PicturePixels);
        if (selection == SelectionOrder) {
            RunProgram("order.exe", "");
            SweepUp();
        }
    } while (selection == SelectionOrder);
    SetVideoMode(3);
    return selection;
}
