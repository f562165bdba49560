// CLOBBER.COM: stays resident and, on the way back from every DOS call (int 21h), video BIOS
// call (int 10h) and keyboard BIOS call (int 16h), changes each register that 16-bit DOS, BIOS
// or resident code may leave changed, so that a program run after it shows whether it counts
// on any of them:
// - on every call: the upper halves of EAX, EBX, ECX, EDX, ESI, EDI and EBP, and BP;
// - on video and keyboard calls: SI, DI and ES too (the BIOS names only its results);
// - on each DOS function: the 16-bit registers it does not document as kept (dosMasks below;
//   every other function keeps all but its results), except AX and BX when the call failed
//   (carry set), which then hold the error code and, for memory calls, the largest block.
// The flags come back as DOS or the BIOS left them (the carry, the zero flag of int 16h
// function 01h), and ESP, CS, DS (but after a program run) and SS are kept. Each changed
// register gets the next value of a 16-bit pseudo-random sequence.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

extern "C" {
extern const uint8_t __program_paragraphs[]; // laid out by the linker script
// The vectors found at start: int 21h, 10h and 16h, as (offset, segment).
uint16_t oldVectors[3][2];
uint16_t seed = 1;
void ClobberDos();
void ClobberVideo();
void ClobberKeyboard();
}

// The register fields of the frame below, one bit each, in the order of fieldOffsets.
asm(R"(
    .equ AH_, 0x001
    .equ AL_, 0x002
    .equ AX_, 0x003
    .equ BX_, 0x004
    .equ CX_, 0x008
    .equ DX_, 0x010
    .equ SI_, 0x020
    .equ DI_, 0x040
    .equ ES_, 0x080
    .equ DS_, 0x100
    .equ ALWAYS_, 0x1FE00       # EBP's low half and the seven upper halves

    # Calls the handler found at start as the interrupt would have, then leaves on the stack
    # what it returned, BP pointing at it: EDI 0, ESI 4, EBP 8, EBX 16, EDX 20, ECX 24, EAX 28,
    # ES 32, DS 34, the flags 36, then the caller's AX 38 (the function in 39), IP, CS, flags.
    .macro CALL_THROUGH old
    pushw %ax
    pushfw
    lcallw *%cs:\old
    pushfw
    pushw %ds
    pushw %es
    pushal
    movw %sp, %bp
    .endm

    .section .rodata
fieldOffsets:
    .byte 29, 28, 16, 24, 20, 4, 0, 32, 34    # AH, AL (bytes), BX, CX, DX, SI, DI, ES, DS
    .byte 8, 30, 18, 26, 22, 6, 2, 10         # BP, then the upper halves
    # DOS functions that document more than their results as changed, and those registers.
dosMasks:
    .byte 0x08
    .word AH_                   # read a key: the key in AL
    .byte 0x0E
    .word AH_                   # select a drive: the number of drives in AL
    .byte 0x19
    .word AH_                   # current drive: in AL
    .byte 0x29
    .word AH_                   # parse a file name: the result in AL
    .byte 0x3B
    .word AX_                   # change the folder
    .byte 0x3E
    .word AX_                   # close a file
    .byte 0x41
    .word AX_                   # delete a file
    .byte 0x47
    .word AX_                   # current folder
    .byte 0x49
    .word AX_                   # free a memory block
    .byte 0x4B                  # run a program: DOS 2 keeps no register
    .word AX_ + BX_ + CX_ + DX_ + SI_ + DI_ + ES_ + DS_
dosMasksEnd:

    .text
ClobberDos:
    CALL_THROUGH oldVectors
    movb 39(%bp), %al
    xorl %ecx, %ecx
    movw $dosMasks, %bx
1:  cmpw $dosMasksEnd, %bx
    je Scramble
    cmpb %cs:(%bx), %al
    je 2f
    addw $3, %bx
    jmp 1b
2:  movzwl %cs:1(%bx), %ecx
    testb $1, 36(%bp)
    jz Scramble
    andw $~(AX_ + BX_), %cx     # a failed call: the error code in AX, the largest block in BX
    jmp Scramble

ClobberVideo:
    CALL_THROUGH oldVectors+4
    movl $SI_ + DI_ + ES_, %ecx
    jmp Scramble

ClobberKeyboard:
    CALL_THROUGH oldVectors+8
    movl $SI_ + DI_ + ES_, %ecx

    # Gives each field whose bit is set in ECX, and those always changed, the next value, then
    # returns with the flags the call returned.
Scramble:
    orl $ALWAYS_, %ecx
    movw $fieldOffsets, %bx
1:  shrl $1, %ecx
    jnc 3f
    imulw $25173, %cs:seed, %ax
    addw $13849, %ax
    movw %ax, %cs:seed
    movzbw %cs:(%bx), %di
    cmpw $fieldOffsets + 2, %bx
    jae 2f
    movb %ah, (%bp,%di)
    jmp 3f
2:  movw %ax, (%bp,%di)
3:  incw %bx
    testl %ecx, %ecx
    jnz 1b
    movw 36(%bp), %ax           # the returned flags also in place of the caller's AX, so that
    movw %ax, 38(%bp)           # popping both leaves them
    popal
    popw %es
    popw %ds
    popfw
    popfw
    lretw $2
)");

uint8_t ProgramMain() {
    static const uint8_t numbers[3] = {0x21, 0x10, 0x16};
    static void (*const handlers[3])() = {ClobberDos, ClobberVideo, ClobberKeyboard};
    for (uint16_t i = 0; i < 3; ++i) {
        GetVector(numbers[i], oldVectors[i]);
    }
    for (uint16_t i = 0; i < 3; ++i) {
        const uint16_t vector[2] = {Near(reinterpret_cast<const void*>(handlers[i])),
                                    CodeSegment()};
        SetVector(numbers[i], vector);
    }
    // Stay resident with the whole program, exit code 0.
    Registers r = {0x3100, 0, 0, Near(__program_paragraphs), 0, 0};
    Dos(r);
    return 1; // not reached
}
