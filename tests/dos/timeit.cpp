// TIMEIT.COM PROGRAM [TAIL]: runs PROGRAM with TAIL as a child and appends the time it took
// on this PC's own timer to TIME.TXT as "clocks=N", in clocks of the timer (1,193,182 a
// second) from just before the start to just after the end.
//
// The time is the BIOS tick count (0040h:006Ch) joined with timer channel 0's count within
// the tick. For that the channel is set to mode 2 with the same divisor, 65,536: its count
// then falls once per clock from the tick's start, and DOS's clock keeps its 18.2 Hz.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

struct Instant {
    uint32_t ticks;
    uint16_t clocks; // since the tick began
};

static Instant Now() {
    uint32_t ticks;
    uint8_t low, high, requests;
    asm volatile("pushfl\n\tcli\n\t"
                 "movb $0x00, %%al\n\toutb %%al, $0x43\n\t" // latch channel 0
                 "inb $0x40, %%al\n\tmovb %%al, %1\n\t"
                 "inb $0x40, %%al\n\tmovb %%al, %2\n\t"
                 "movb $0x0A, %%al\n\toutb %%al, $0x20\n\t" // the interrupt requests
                 "inb $0x20, %%al\n\tmovb %%al, %3\n\t"
                 "pushw %%es\n\tmovw $0x40, %%ax\n\tmovw %%ax, %%es\n\t"
                 "movl %%es:0x6C, %0\n\tpopw %%es\n\t"
                 "popfl"
                 : "=r"(ticks), "=q"(low), "=q"(high), "=q"(requests)
                 :
                 : "ax", "cc", "memory");
    const uint16_t clocks = static_cast<uint16_t>(0 - (high << 8 | low));
    // A tick that has begun but whose interrupt has not yet been served.
    if ((requests & 1) != 0 && clocks < 0x8000) {
        ++ticks;
    }
    return Instant{ticks, clocks};
}

static void SetTimerMode(uint8_t control) {
    asm volatile("pushfl\n\tcli\n\toutb %%al, $0x43\n\t"
                 "movb $0, %%al\n\toutb %%al, $0x40\n\toutb %%al, $0x40\n\tpopfl"
                 : "+a"(control)
                 :
                 : "cc");
}

uint8_t ProgramMain() {
    Registers r = {0x4A00, 0x100, 0, 0, 0, 0}; // keep 4 KiB, give the rest to the child
    Dos(r);
    SetTimerMode(0x34); // channel 0, low then high byte, mode 2
    const Instant start = Now();
    RunChild(CommandTail());
    const Instant end = Now();
    SetTimerMode(0x36); // back to mode 3, as the BIOS has it
    const uint32_t clocks = (end.ticks - start.ticks) * 65536u + end.clocks - start.clocks;
    char number[12];
    const uint16_t file = OpenForAppend("TIME.TXT");
    Write(file, "clocks=");
    Write(file, Decimal(clocks, number));
    Write(file, "\r\n");
    Close(file);
    return 0;
}
