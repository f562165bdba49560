// Start-up code and interrupt handlers of the DOS program.
//
// DOS loads the .COM image at offset 100h with CS = DS = ES = SS = the program's segment
// prefix, SP near the top of the segment and all free memory owned by the program.
#include "machine/dos/dos.h"

#include "launcher/launcher.h"
#include "machine/machine.h"

// The entry: zero the variables (DOS does not clear memory), move the stack to its own area
// after the heap with the upper half of ESP cleared, then give DOS back every paragraph
// past the stack so that a child program gets it.
asm(R"(
    .section .startup, "ax"
    .globl _start
_start:
    cld
    movw %cs, %ax
    movw 2, %dx                     # first segment past the program's memory block
    subw %ax, %dx
    cmpw $__program_paragraphs, %dx
    jb 1f
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorl %eax, %eax
    rep stosb
    movl $__stack_top, %esp
    movw $__program_paragraphs, %bx  # ES = the program's segment prefix
    movb $0x4A, %ah
    int $0x21
    calll DosMain
1:  movw $2f, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C08, %ax               # DOS error 8: not enough memory
    int $0x21
2:  .ascii "Not enough memory\r\n$"

    .text
    .globl CtrlBreakHandler
CtrlBreakHandler:
    movb $1, %cs:breakFlag
    iretw

    .globl ControlCHandler
ControlCHandler:
    iretw                           # carry on with the interrupted DOS call

    .globl CriticalErrorHandler
CriticalErrorHandler:               # AH bit 3: the call may fail; DI low byte: the error code
    testb $0x08, %ah
    jz 1f
    movw %di, %ax
    incb %al
    movb %al, %cs:criticalError
    movb $3, %al                    # fail the call, without asking the user
    iretw
1:  pushal                          # no failing this call: DOS ends the program on any answer
    pushw %ds                       # but retry or ignore, and puts back only 22h to 24h
    pushw %es                       # (the BIOS may change every register)
    xorw %ax, %ax
    movw %ax, %ds
    movl %cs:savedVectors, %eax     # the Ctrl-Break vector
    movl %eax, 0x1B * 4
    movb $0x0F, %ah                 # and back to text mode for DOS's prompt
    int $0x10
    andb $0x7F, %al
    cmpb $3, %al
    jbe 2f
    cmpb $7, %al
    je 2f
    movw $0x0003, %ax
    int $0x10
2:  popw %es
    popw %ds
    popal
    movb $2, %al                    # end the program
    iretw

    .globl DosExec
DosExec:
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %dx, %bx                   # parameter block
    movw %ax, %dx                   # path
    movw %ss, %cs:execStack + 2
    movw %sp, %cs:execStack
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:execStack + 2, %ss
    movzwl %cs:execStack, %esp
    sti
    cld
    jc 3f
    xorw %ax, %ax
3:  movw %ax, %cs:execStack
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    movzwl execStack, %eax
    retl

    .bss
execStack:
    .space 4
    .text
)");

volatile uint8_t breakFlag;
volatile uint8_t criticalError;
uint16_t savedVectors[3][2];

void DosMain() {
    StartMachine();
    RunLauncher();
}
