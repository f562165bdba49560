// The machine services: the only way the launcher, menu, display and sound code reach DOS,
// the BIOS, the VGA and the speaker. One backend per target implements them: machine/dos for
// the real .COM program, machine/host for the simulated PC the tests run on.
//
// Every file and heap service checks its own result. On failure it does not return: the
// program stops with the run-time error report and that error's code as exit code.
#pragma once

#include <stdint.h>

// A real-mode segment:offset address.
struct FarPointer {
    uint16_t offset;
    uint16_t segment;
};

// ---- Console, arguments, exit ---------------------------------------------------------------

// Length of the longest string the program handles, without its terminating zero.
const uint16_t MaxStringLength = 255;

// The n-th word (n from 1) of the command tail, words separated by runs of bytes 20h or below,
// cut to 255 bytes and zero-terminated into out; empty when absent. Returns its length.
uint16_t ProgramArgument(int16_t n, char (&out)[MaxStringLength + 1]);

// Writes text at the cursor straight into the text screen, then a line end (0Dh 0Ah).
void WriteConsoleLine(const char* text);
// Blanks the screen in the current attribute; cursor to column 1, row 1.
void ClearScreen();
// The cursor's row, 1 for the top line.
int16_t CursorRow();
// 1-based; does nothing when either lies outside the screen.
void MoveCursor(int16_t column, int16_t row);

// Restores the interrupt vectors saved at start-up and ends the process with that exit code.
// The display mode is not restored.
[[noreturn]] void Terminate(uint8_t code);

// ---- Files ----------------------------------------------------------------------------------
// File names are used up to their first 79 bytes, relative to the current directory.

typedef uint16_t FileHandle;

// Block files with records of one byte.
FileHandle OpenBlockFile(const char* name); // existing file, opened for reading
int32_t BlockFileSize(FileHandle file);
void SeekBlockFile(FileHandle file, int32_t position);
// Reads exactly count bytes (count 0 succeeds without touching the file); fewer is error 100.
void ReadBlockFile(FileHandle file, void* buffer, uint16_t count);
void CloseBlockFile(FileHandle file);

// Buffered text files. Lines end with 0Dh 0Ah; closing writes out the buffered text and adds
// no end-of-file byte. Only one text file is open at a time.
FileHandle CreateTextFile(const char* name); // creates, or truncates an existing file
void WriteText(FileHandle file, const char* text);
void WriteLineEnd(FileHandle file);
void CloseTextFile(FileHandle file);

// ---- Heap -----------------------------------------------------------------------------------

// A block of size bytes; when the heap cannot supply it, run-time error 203.
void* TakeHeap(uint16_t size);
void ReturnHeap(void* block, uint16_t size);

// ---- Child programs -------------------------------------------------------------------------

// Loads and runs path with the argument tail (at most 126 bytes) and the program's
// environment; returns when the child ends: 0, or the DOS error code when it could not start.
int16_t RunProgram(const char* path, const char* tail);

// ---- Display --------------------------------------------------------------------------------

// 13h: the video BIOS mode set (320x200, 256 colours, display memory cleared).
// 3: 80x25 colour text through the text-screen layer, which also resets its window to the
// whole screen and its attribute to the start-up one.
void SetVideoMode(uint8_t mode);

// The 65,536-byte graphics display memory at A000h:0000h.
extern const FarPointer displayWindow;

// ---- Keyboard -------------------------------------------------------------------------------

// True when a code is pending or the BIOS keyboard buffer holds a key; consumes nothing.
bool KeyWaiting();
// Waits for and returns one code: a plain key gives its character code, an extended key
// gives 0 and holds its scan code for the next call. A Ctrl-Break noted since the last call
// ends the program here with exit code 255 after writing "^C".
uint8_t ReadKeyCode();

// ---- Speaker and timing ---------------------------------------------------------------------

// The speaker sounds hz hertz until the next Tone or Silence; 18 or less changes nothing.
void Tone(uint16_t hz);
void Silence();
// Busy wait of ms milliseconds.
void WaitMs(uint16_t ms);

// ---- Start-up -------------------------------------------------------------------------------

// Binds the console to the text screen and keyboard (switching to mode 3 when the display is
// not in a text mode) and saves the interrupt vectors. Runs before the program's entry.
void StartMachine();

// The backend supplies these as inline functions in its own machine_inline.h:
//   uint8_t PortIn8(uint16_t port);
//   void PortOut8(uint16_t port, uint8_t value);
//   void PokeFar(FarPointer base, uint16_t index, uint8_t value);       // byte base+index
//   // count bytes from base+index on; past the end of the segment they go on at its start.
//   void FillFar(FarPointer base, uint16_t index, uint8_t value, uint16_t count);
//   // Copies bytes from `from` to base+index on until count bytes are copied or a byte of
//   // limit or more comes (not copied); returns the number copied.
//   uint16_t CopyFarBelow(FarPointer base, uint16_t index, const uint8_t* from, uint16_t count,
//                         uint8_t limit);
#include "machine_inline.h"
