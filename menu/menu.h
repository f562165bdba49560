// The graphical start menu: the menu driver and its selection loop.
#pragma once

#include <stdint.h>

// 1 to 3: target program 1 to 3; 4: the order item (inside the menu only); 0: quit by Esc;
// 99: menu skipped (launcher only).
extern int16_t selection;

const int16_t ItemCount = 4;
const int16_t SelectionQuit = 0;
const int16_t SelectionOrder = 4;
const int16_t SelectionSkipped = 99;

// Composes one frame's colours into workPalette from picturePalette: the selected item pulses
// between full and three-quarter brightness with its marker colour white, the other items are
// dimmed to 5/8, and frames 0 to 31 fade the whole palette in from black.
void ComposeFrame(int16_t frameCounter);

// The menu's frame loop: composes and uploads a frame, reads at most one key, and returns once
// the user confirms (Enter, Space) or quits (Esc, selection 0).
void RunSelectionLoop();

// Runs the menu from the first picture to the return to 80x25 text mode; returns 0 (Esc) or
// the chosen target program 1 to 3. Item 4 runs the order program and shows the menu again.
int16_t RunMenu();
