// RUNREC.COM PROGRAM [TAIL]: runs PROGRAM with TAIL as a child (int 21h function 4Bh), then
// writes its exit code and how it ended (int 21h function 4Dh: AL and AH) to EL.TXT as
// "CODE TYPE", and the text screen to SCREEN.TXT. For runs after which the shell may not go
// on with its batch file.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

// Int 23h: DOS's own Ctrl-C check must not end this program.
asm(".text\nIgnoreControlC:\n  iretw\n");
extern "C" void IgnoreControlC();

static uint16_t savedStack[2];

uint8_t ProgramMain() {
    Regs r = {0x4A00, 0x100, 0, 0, 0, 0}; // keep 4 KiB, give the rest to the child
    Int21(r);
    r = Regs{0x2523, 0, 0, Near(reinterpret_cast<const void*>(IgnoreControlC)), 0, 0};
    Int21(r);
    const char* p = CommandTail();
    static char program[80];
    uint16_t n = 0;
    while (*p > ' ' && n < 79) {
        program[n++] = *p++;
    }
    program[n] = '\0';
    static uint8_t tail[128];
    uint16_t length = 0;
    while (*p != '\0' && length < 126) {
        tail[1 + length++] = static_cast<uint8_t>(*p++);
    }
    tail[0] = static_cast<uint8_t>(length);
    tail[1 + length] = 0x0D;
    static uint8_t fcb[37];
    const uint16_t segment = Segment();
    static uint16_t block[7];
    block[0] = 0;
    block[1] = Near(tail);
    block[2] = segment;
    block[3] = Near(fcb);
    block[4] = segment;
    block[5] = Near(fcb);
    block[6] = segment;
    asm volatile("pushal\n\tpushw %%ds\n\tpushw %%es\n\t"
                 "movw %%sp, %0\n\tmovw %%ss, %1\n\t"
                 "movw $0x4B00, %%ax\n\tint $0x21\n\t"
                 "cli\n\tmovw %%cs:%1, %%ss\n\tmovzwl %%cs:%0, %%esp\n\tsti\n\tcld\n\t"
                 "popw %%es\n\tpopw %%ds\n\tpopal"
                 : "=m"(savedStack[0]), "=m"(savedStack[1])
                 : "d"(Near(program)), "b"(Near(block))
                 : "memory", "cc");
    r = Regs{0x4D00, 0, 0, 0, 0, 0};
    Int21(r);
    char number[12];
    const uint16_t file = Create("EL.TXT");
    Write(file, Decimal(r.ax & 0xFF, number));
    Write(file, " ");
    Write(file, Decimal(r.ax >> 8, number));
    Write(file, "\r\n");
    Close(file);
    DumpScreen("SCREEN.TXT");
    return 0;
}
