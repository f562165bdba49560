// What the DOS start-up code, the interrupt handlers and the machine services share.
#pragma once

#include <stdint.h>

extern "C" {
// Set by the Ctrl-Break handler (int 1Bh); acted on by the next ReadKeyCode.
extern volatile uint8_t breakFlag;
// Set by the critical-error handler (int 24h) to the critical error code plus one.
extern volatile uint8_t criticalError;
// The Ctrl-Break, Ctrl-C and critical-error vectors (offset, segment) from before the program
// hooked them. The critical-error handler puts the first back itself when DOS is about to end
// the program.
extern uint16_t savedVectors[3][2];

// The interrupt handlers, entered with CS = the program's segment.
void CtrlBreakHandler();
void ControlCHandler();
void CriticalErrorHandler();

// Int 21h function 4B00h with DS:DX = path and ES:BX = parameter block, every register and
// the stack saved around it; called with the arguments in eax and edx (-mregparm). Returns 0,
// or the DOS error code when the child did not start.
uint16_t DosExec(const char* path, const void* parameterBlock);

// The program's C++ entry, called by the start-up code on its own stack.
[[noreturn]] void DosMain();

// Laid out by the linker script.
extern uint8_t __heap_start[];
extern uint8_t __heap_end[];
}
