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
        if (selection == SelectionOrder) {
            RunProgram("order.exe", "");
            SweepUp();
        }
    } while (selection == SelectionOrder);
    SetVideoMode(3);
    return selection;
}
