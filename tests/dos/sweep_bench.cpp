// SWEEPT.COM: times the menu's real SweepDown on this machine against the BIOS tick count
// (18.2 ticks a second), and a 1,000 ms WaitMs as a check of the timer. Writes
//   sweepdown runs=N ticks=T ms_per_run=M
//   waitms1000 ticks=T
// to SWEEP.TXT and standard output.
#include "launcher/launcher.h"
#include "machine/machine.h"
#include "sound/effects.h"
#include "tests/dos/decimal.h"

static uint32_t Ticks() {
    uint32_t ticks;
    asm volatile("pushw %%es\n\tmovw $0x40, %%ax\n\tmovw %%ax, %%es\n\t"
                 "movl %%es:0x6C, %0\n\tpopw %%es"
                 : "=r"(ticks)
                 :
                 : "ax", "memory");
    return ticks;
}

// Waits for the start of a new tick and returns it.
static uint32_t NextTick() {
    const uint32_t start = Ticks();
    uint32_t now;
    while ((now = Ticks()) == start) {
    }
    return now;
}

static char* Append(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

static char* AppendNumber(char* out, uint32_t value) {
    char digits[11];
    return Append(out, Decimal(value, digits));
}

void RunLauncher() {
    const uint16_t runs = 20;
    uint32_t start = NextTick();
    for (uint16_t i = 0; i < runs; ++i) {
        SweepDown();
    }
    const uint32_t sweepTicks = Ticks() - start;
    start = NextTick();
    WaitMs(1000);
    const uint32_t waitTicks = Ticks() - start;

    // Ticks of 54.925 ms; the time per run in whole milliseconds.
    const uint32_t msPerRun = (sweepTicks * 54925u / runs + 500u) / 1000u;
    char line[80];
    char* p = Append(line, "sweepdown runs=");
    p = AppendNumber(p, runs);
    p = Append(p, " ticks=");
    p = AppendNumber(p, sweepTicks);
    p = Append(p, " ms_per_run=");
    p = AppendNumber(p, msPerRun);
    *p = '\0';
    const FileHandle out = CreateTextFile("SWEEP.TXT");
    WriteText(out, line);
    WriteLineEnd(out);
    WriteConsoleLine(line);
    p = Append(line, "waitms1000 ticks=");
    p = AppendNumber(p, waitTicks);
    *p = '\0';
    WriteText(out, line);
    WriteLineEnd(out);
    WriteConsoleLine(line);
    CloseTextFile(out);
    Terminate(0);
}

void ResetProgramState() {}
