// RUNREC.COM [/W|/A|/F] PROGRAM [TAIL]: runs PROGRAM with TAIL as a child (int 21h function 4Bh),
// then writes its exit code and how it ended (int 21h function 4Dh: AL and AH) to EL.TXT as
// "CODE TYPE", and the text screen to SCREEN.TXT. For runs after which the shell may not go
// on with its batch file.
//
// /W plays a write-protected disk while the child runs: each file creation (int 21h function
// 3Ch) raises a critical error (int 24h) with error code 0, write protect, on which the handler
// may answer "fail", and fails with DOS error 83 as DOS does on that answer. /A raises it on
// each file creation and opening (function 3Dh) with "fail" not allowed (as DOS before 3.1 does
// for every call): DOS ends the child on an answer of "fail" or "abort", so RUNREC then ends it
// (int 21h function 4Ch, code 0). The handler's answer is kept in CRITICAL.TXT ("answer N").
// /F plays a disk that is full after 20 bytes: writes to files (int 21h function 40h, handles
// 5 and up) write no more than that in all, and report the shorter count as DOS does.
//
// The interrupt vectors the menu hooks are read from the vector table right before and right
// after the child runs; VECTORS.TXT gets a line "NN same" or "NN changed" for each.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

// Int 23h: DOS's own Ctrl-C check must not end this program.
asm(".text\nIgnoreControlC:\n  iretw\n");
extern "C" void IgnoreControlC();

// Ctrl-Break, Ctrl-C and critical error.
static const uint8_t watchedVectors[3] = {0x1B, 0x23, 0x24};

static void ReadVectors(uint8_t (&into)[3][4]) {
    for (uint16_t v = 0; v < 3; ++v) {
        for (uint16_t b = 0; b < 4; ++b) {
            into[v][b] = PeekFar(0, static_cast<uint16_t>(watchedVectors[v] * 4 + b));
        }
    }
}

extern "C" {
extern const uint8_t __program_paragraphs[]; // laid out by the linker script
uint16_t oldInt21[2];
uint8_t fault; // 'W', 'A' or 'F' from the option
uint8_t criticalAnswer = 0xFF;
uint8_t criticalKind = 0x3F; // a write to the data area; fail, retry and ignore allowed
uint16_t diskLeft = 20;      // bytes the full disk still takes
void FaultyDos();
}
asm(R"(
    .text
FaultyDos:
    cmpb $'F', %cs:fault
    jne 1f
    cmpb $0x40, %ah             # /F: a write to a file takes what the disk has left
    jne 4f
    cmpw $5, %bx
    jb 4f
    cmpw %cs:diskLeft, %cx
    jbe 5f
    movw %cs:diskLeft, %cx
5:  subw %cx, %cs:diskLeft
    pushfw
    lcallw *%cs:oldInt21
    lretw $2                    # keep DOS's flags
1:  cmpb $0x3C, %ah
    je 3f
    cmpb $0x3D, %ah             # with /A opening a file too
    jne 4f
    testb $0x08, %cs:criticalKind
    jz 3f
4:  ljmpw *%cs:oldInt21
3:  pushw %di
    movb %cs:criticalKind, %ah
    movb $2, %al                # drive C
    xorw %di, %di               # write protect
    int $0x24
    movb %al, %cs:criticalAnswer
    popw %di
    testb $0x08, %cs:criticalKind
    jnz 2f
    cmpb $2, %al                # fail not allowed: abort, or fail taken for abort
    jb 2f
    movw $0x4C00, %ax
    int $0x21
2:  movw $83, %ax               # fail on int 24h
    stc
    lretw $2                    # keep the carry flag
)");

uint8_t ProgramMain() {
    // Keep the program up to its stack's top, give the rest to the child.
    Registers r = {0x4A00, Near(__program_paragraphs), 0, 0, 0, 0};
    Dos(r);
    r = Registers{0x2523, 0, 0, Near(reinterpret_cast<const void*>(IgnoreControlC)), 0, 0};
    Dos(r);
    const char* p = CommandTail();
    if (p[0] == '/') {
        fault = static_cast<uint8_t>(p[1] & ~0x20);
        if (fault == 'A') {
            criticalKind = 0x07; // only a write to the data area
        }
        p += 2;
        while (*p == ' ') {
            ++p;
        }
        GetVector(0x21, oldInt21);
        r = Registers{0x2521, 0, 0, Near(reinterpret_cast<const void*>(FaultyDos)), 0, 0};
        Dos(r);
    }
    static char program[80];
    p = FirstWord(p, program);
    static uint8_t vectorsBefore[3][4];
    static uint8_t vectorsAfter[3][4];
    ReadVectors(vectorsBefore);
    RunChild(program, p);
    ReadVectors(vectorsAfter);
    if (fault != 0) {
        SetVector(0x21, oldInt21);
    }
    if (fault == 'W' || fault == 'A') {
        char answer[12];
        const uint16_t file = Create("CRITICAL.TXT");
        Write(file, "answer ");
        Write(file, Decimal(criticalAnswer, answer));
        Write(file, "\r\n");
        Close(file);
    }
    r = Registers{0x4D00, 0, 0, 0, 0, 0};
    Dos(r);
    char number[12];
    const uint16_t file = Create("EL.TXT");
    Write(file, Decimal(r.ax & 0xFF, number));
    Write(file, " ");
    Write(file, Decimal(r.ax >> 8, number));
    Write(file, "\r\n");
    Close(file);
    static const char hex[] = "0123456789ABCDEF";
    const uint16_t vectors = Create("VECTORS.TXT");
    for (uint16_t v = 0; v < 3; ++v) {
        bool same = true;
        for (uint16_t b = 0; b < 4; ++b) {
            same = same && vectorsBefore[v][b] == vectorsAfter[v][b];
        }
        const char name[3] = {hex[watchedVectors[v] >> 4], hex[watchedVectors[v] & 15], '\0'};
        Write(vectors, name);
        Write(vectors, same ? " same\r\n" : " changed\r\n");
    }
    Close(vectors);
    DumpScreen("SCREEN.TXT");
    return 0;
}
