// The machine services over DOS, the BIOS and the PC hardware, for the real .COM program.
#include "machine/machine.h"

#include "machine/dos/dos.h"
#include "machine/dos/interrupts.h"
#include "machine/report.h"

// ---- Software interrupts --------------------------------------------------------------------

namespace {

// ---- Interrupt vectors ----------------------------------------------------------------------

// The vectors the program hooks, in the order of savedVectors, and its handlers for them.
const uint8_t hookedVectors[3] = {0x1B, 0x23, 0x24}; // Ctrl-Break, Ctrl-C, critical error
void (*const handlers[3])() = {CtrlBreakHandler, ControlCHandler, CriticalErrorHandler};
uint16_t handlerVectors[3][2]; // the handlers as (offset, segment), like savedVectors
bool vectorsHooked;

// Int 21h function 25h (set) or 35h (get) for each hooked vector in turn, with its (offset,
// segment) pair in vectors: loaded into DS:DX (also for function 35h, which does not use them),
// or stored from ES:BX. One loop in one asm statement, which keeps the registers of the loop
// on the stack across each call.
void VectorCalls(uint8_t function, uint16_t (&vectors)[3][2]) {
    asm volatile(SAVE_REGISTERS "pushw %%ds\n\t"
                                "movb %%al, %%cl\n\t"
                                "movw %%dx, %%di\n\t"
                                "movw %[hooked], %%si\n"
                                "1:\tpushw %%si\n\tpushw %%di\n\tpushw %%cx\n\t"
                                "movb %%cl, %%ah\n\t"
                                "movb (%%si), %%al\n\t"
                                "ldsw (%%di), %%dx\n\t"
                                "int $0x21\n\t"
                                "popw %%cx\n\tpopw %%di\n\tpopw %%si\n\t"
                                "popw %%ds\n\tpushw %%ds\n\t"
                                "cmpb $0x35, %%cl\n\t"
                                "jne 2f\n\t"
                                "movw %%bx, (%%di)\n\t"
                                "movw %%es, 2(%%di)\n"
                                "2:\taddw $4, %%di\n\t"
                                "incw %%si\n\t"
                                "cmpw %[end], %%si\n\t"
                                "jne 1b\n\t"
                                "popw %%ds" RESTORE_REGISTERS
                 :
                 : "a"(function),
                   "d"(vectors), [hooked] "i"(hookedVectors), [end] "i"(hookedVectors + 3)
                 : "memory", "cc");
}

// Puts the program's own handlers in place.
void HookVectors() {
    VectorCalls(0x25, handlerVectors);
    vectorsHooked = true;
}

// Keeps the vectors found at start, then hooks them.
void SaveAndHookVectors() {
    VectorCalls(0x35, savedVectors);
    for (uint16_t i = 0; i < 3; ++i) {
        handlerVectors[i][0] = Near(reinterpret_cast<const void*>(handlers[i]));
        handlerVectors[i][1] = CodeSegment();
    }
    HookVectors();
}

void RestoreVectors() {
    if (vectorsHooked) {
        VectorCalls(0x25, savedVectors);
        vectorsHooked = false;
    }
}

// cx and dx passed as one 32-bit argument, so that a call's arguments all go in registers.
uint32_t CxDx(uint16_t cx, uint16_t dx) {
    return static_cast<uint32_t>(cx) << 16 | dx;
}

// ---- Text screen ----------------------------------------------------------------------------

uint8_t startAttribute;
uint8_t attribute;
uint8_t videoPage;

// Int 10h with ax, bx and cx:dx (see CxDx); returns dx:ax. Out of line: every call site is then
// just the loading of three registers.
__attribute__((noinline)) uint32_t VideoCall(uint16_t ax, uint16_t bx, uint32_t cxdx) {
    uint16_t cx = static_cast<uint16_t>(cxdx >> 16);
    uint16_t dx = static_cast<uint16_t>(cxdx);
    asm volatile(SAVE_REGISTERS "int $0x10" KEEP_AX KEEP_DX RESTORE_REGISTERS
                 : "+a"(ax), "+d"(dx)
                 : "b"(bx), "c"(cx)
                 : "memory", "cc");
    return static_cast<uint32_t>(dx) << 16 | ax;
}

bool IsTextMode(uint8_t mode) {
    return mode <= 3 || mode == 7;
}

// The current video mode and, in ah, the screen's width in columns.
uint16_t VideoState() {
    uint16_t ax = 0x0F00;
    uint16_t bx;
    asm volatile(SAVE_REGISTERS "int $0x10" KEEP_AX KEEP_BX RESTORE_REGISTERS
                 : "+a"(ax), "=b"(bx)
                 :
                 : "memory", "cc");
    videoPage = static_cast<uint8_t>(bx >> 8);
    return ax;
}

uint8_t CurrentMode() {
    return static_cast<uint8_t>(VideoState() & 0x7F);
}

uint8_t Columns() {
    return static_cast<uint8_t>(VideoState() >> 8);
}

// Rows on the text screen, from the BIOS data area (rows - 1 at 0040h:0084h).
uint8_t Rows() {
    uint8_t last;
    asm volatile("pushw %%es\n\tmovw $0x40, %%ax\n\tmovw %%ax, %%es\n\t"
                 "movb %%es:0x84, %b0\n\tpopw %%es"
                 : "=q"(last)
                 :
                 : "ax");
    return last >= 24 && last < 50 ? static_cast<uint8_t>(last + 1) : 25;
}

// The cursor as dh = row, dl = column, both 0-based.
uint16_t CursorPosition() {
    return static_cast<uint16_t>(VideoCall(0x0300, static_cast<uint16_t>(videoPage << 8), 0) >> 16);
}

void PlaceCursor(uint8_t column, uint8_t row) {
    VideoCall(0x0200, static_cast<uint16_t>(videoPage << 8),
              static_cast<uint16_t>(row << 8 | column));
}

// Scrolls the whole screen up by lines in the current attribute; 0 blanks it.
void ScrollScreen(uint8_t lines) {
    VideoCall(static_cast<uint16_t>(0x0600 | lines), static_cast<uint16_t>(attribute << 8),
              static_cast<uint16_t>((Rows() - 1) << 8 | (Columns() - 1)));
}

void PutCharacter(char c) {
    const uint16_t position = CursorPosition();
    uint8_t row = static_cast<uint8_t>(position >> 8);
    uint8_t column = static_cast<uint8_t>(position);
    if (c == '\r') {
        column = 0;
    } else {
        if (c != '\n') {
            VideoCall(static_cast<uint16_t>(0x0900 | static_cast<uint8_t>(c)),
                      static_cast<uint16_t>(videoPage << 8 | attribute), CxDx(1, 0));
            if (++column < Columns()) {
                PlaceCursor(column, row);
                return;
            }
            column = 0;
        }
        if (++row == Rows()) {
            --row;
            ScrollScreen(1);
        }
    }
    PlaceCursor(column, row);
}

void LeaveGraphics() {
    if (!IsTextMode(CurrentMode())) {
        SetVideoMode(3);
    }
}

// ---- Failures -------------------------------------------------------------------------------

const uint8_t ReadPastEnd = 100;
const uint8_t DiskWriteError = 101;
const uint8_t FirstCriticalError = 150;
const uint8_t HeapOverflow = 203;

// Writes the run-time error report through DOS, so that redirected output catches it, and
// ends the program. The address is that of the check that failed, inside the service.
[[noreturn]] __attribute__((noinline)) void RunTimeError(uint8_t code) {
    LeaveGraphics();
    char report[RunTimeErrorReportSize];
    const uint16_t length =
        FormatRunTimeError(report, code, CodeSegment(), Near(__builtin_return_address(0)));
    // Function 40h: write to standard output.
    asm volatile(SAVE_REGISTERS "int $0x21" RESTORE_REGISTERS
                 :
                 : "a"(0x4000), "b"(1), "c"(length), "d"(Near(report))
                 : "memory", "cc");
    Terminate(code);
}

// Runs a DOS file call, int 21h with ax, bx and cx:dx (see CxDx; a seek position is cx:dx as
// it stands); on failure ends with its error: the critical error when the critical-error
// handler saw one during the call, the DOS error code otherwise. Returns dx:ax.
uint32_t FileCall(uint16_t ax, uint16_t bx, uint32_t cxdx) {
    uint16_t cx = static_cast<uint16_t>(cxdx >> 16);
    uint16_t dx = static_cast<uint16_t>(cxdx);
    criticalError = 0;
    bool carry;
    asm volatile(SAVE_REGISTERS "int $0x21" KEEP_AX KEEP_DX RESTORE_REGISTERS
                 : "=@ccc"(carry), "+a"(ax), "+d"(dx)
                 : "b"(bx), "c"(cx)
                 : "memory");
    if (carry) {
        const uint8_t critical = criticalError;
        RunTimeError(critical != 0 ? static_cast<uint8_t>(FirstCriticalError + critical - 1)
                                   : static_cast<uint8_t>(ax));
    }
    return static_cast<uint32_t>(dx) << 16 | ax;
}

// File names are used up to their first 79 bytes.
struct DosName {
    char text[80];
};

void ShortName(const char* name, DosName& out) {
    uint16_t i = 0;
    for (; i < 79 && name[i] != '\0'; ++i) {
        out.text[i] = name[i];
    }
    out.text[i] = '\0';
}

// ---- Timer ----------------------------------------------------------------------------------

// Timer channel 0 counts down from 65,536 at 1,193,182 Hz. The BIOS runs it either in mode 2,
// one count per clock, or in mode 3, two counts per clock with only even counts to be read.
uint8_t countsPerClock = 1;

uint16_t ReadTimer() {
    uint8_t low, high;
    asm volatile("pushfl\n\tcli\n\t"
                 "movb $0, %%al\n\toutb %%al, $0x43\n\t" // latch channel 0
                 "inb $0x40, %%al\n\tmovb %%al, %0\n\t"
                 "inb $0x40, %%al\n\tmovb %%al, %1\n\t"
                 "popfl"
                 : "=q"(low), "=q"(high)
                 :
                 : "ax", "cc");
    return static_cast<uint16_t>(high << 8 | low);
}

void DetectTimerMode() {
    countsPerClock = 2;
    uint16_t last = ReadTimer();
    for (uint16_t changes = 0; changes < 32;) {
        const uint16_t now = ReadTimer();
        if ((now & 1) != 0) {
            countsPerClock = 1;
            return;
        }
        if (now != last) {
            last = now;
            ++changes;
        }
    }
}

// ---- Keyboard -------------------------------------------------------------------------------

int16_t pendingScanCode = -1;

bool BiosKeyWaiting() {
    bool empty;
    asm volatile(SAVE_REGISTERS "int $0x16" RESTORE_REGISTERS : "=@ccz"(empty) : "a"(0x0100));
    return !empty;
}

uint16_t BiosReadKey() {
    uint16_t ax = 0x0000;
    asm volatile(SAVE_REGISTERS "int $0x16" KEEP_AX RESTORE_REGISTERS : "+a"(ax) : : "cc");
    return ax;
}

// ---- Files ----------------------------------------------------------------------------------

const uint16_t TextBufferSize = 128;
char textBuffer[TextBufferSize];
uint16_t textBuffered;

void FlushText(FileHandle file) {
    if (textBuffered == 0) {
        return;
    }
    const uint16_t written =
        static_cast<uint16_t>(FileCall(0x4000, file, CxDx(textBuffered, Near(textBuffer))));
    const bool complete = written == textBuffered;
    textBuffered = 0;
    if (!complete) {
        RunTimeError(DiskWriteError);
    }
}

void AddText(FileHandle file, const char* text) {
    for (; *text != '\0'; ++text) {
        textBuffer[textBuffered++] = *text;
        if (textBuffered == TextBufferSize) {
            FlushText(file);
        }
    }
}

// ---- Heap -----------------------------------------------------------------------------------

uint8_t* heapTop = __heap_start;

} // namespace

// ---- The machine services -------------------------------------------------------------------

const FarPointer displayWindow = {0x0000, 0xA000};

void StartMachine() {
    SaveAndHookVectors();
    if (!IsTextMode(CurrentMode())) {
        // The BIOS alone: it clears the screen in its own attribute, 07h, which is then the one
        // found under the cursor. (The text layer's clear would use the attribute not read yet.)
        VideoCall(0x0003, 0, 0);
        VideoState();
    }
    const uint32_t cell = VideoCall(0x0800, static_cast<uint16_t>(videoPage << 8), 0);
    startAttribute = static_cast<uint8_t>((cell >> 8) & 0x7F);
    attribute = startAttribute;
    DetectTimerMode();
}

uint16_t ProgramArgument(int16_t n, char (&out)[MaxStringLength + 1]) {
    // The program's segment prefix lies at offset 0 of DS; the compiler must not see a null.
    const uint8_t* psp;
    asm("xorl %0, %0" : "=r"(psp));
    const uint8_t* p = psp + 0x81;
    const uint8_t* const end = p + (psp[0x80] < 126 ? psp[0x80] : 126);
    const uint8_t* word = p;
    for (; n > 0; --n) {
        while (p != end && *p <= 0x20) {
            ++p;
        }
        word = p;
        while (p != end && *p > 0x20) {
            ++p;
        }
    }
    // The tail holds at most 126 bytes, fewer than a string's 255.
    const uint16_t length = static_cast<uint16_t>(p - word);
    for (uint16_t i = 0; i < length; ++i) {
        out[i] = static_cast<char>(word[i]);
    }
    out[length] = '\0';
    return length;
}

void WriteConsoleLine(const char* text) {
    for (; *text != '\0'; ++text) {
        PutCharacter(*text);
    }
    PutCharacter('\r');
    PutCharacter('\n');
}

void ClearScreen() {
    ScrollScreen(0);
    PlaceCursor(0, 0);
}

int16_t CursorRow() {
    return static_cast<int16_t>((CursorPosition() >> 8) + 1);
}

void MoveCursor(int16_t column, int16_t row) {
    if (column >= 1 && column <= Columns() && row >= 1 && row <= Rows()) {
        PlaceCursor(static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1));
    }
}

void Terminate(uint8_t code) {
    RestoreVectors();
    // DOS does not come back: nothing to keep.
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)));
    __builtin_unreachable();
}

FileHandle OpenBlockFile(const char* name) {
    // Access mode 0, read only, so that a read-only picture loads.
    DosName dosName;
    ShortName(name, dosName);
    return static_cast<FileHandle>(FileCall(0x3D00, 0, Near(dosName.text)));
}

int32_t BlockFileSize(FileHandle file) {
    const uint32_t position = FileCall(0x4201, file, 0); // where the file stands now
    const uint32_t size = FileCall(0x4202, file, 0);     // its end
    FileCall(0x4200, file, position);
    return static_cast<int32_t>(size);
}

void SeekBlockFile(FileHandle file, int32_t position) {
    FileCall(0x4200, file, static_cast<uint32_t>(position));
}

void ReadBlockFile(FileHandle file, void* buffer, uint16_t count) {
    if (count == 0) {
        return;
    }
    if (static_cast<uint16_t>(FileCall(0x3F00, file, CxDx(count, Near(buffer)))) != count) {
        RunTimeError(ReadPastEnd);
    }
}

void CloseBlockFile(FileHandle file) {
    FileCall(0x3E00, file, 0);
}

FileHandle CreateTextFile(const char* name) {
    DosName dosName;
    ShortName(name, dosName);
    textBuffered = 0;
    return static_cast<FileHandle>(FileCall(0x3C00, 0, Near(dosName.text)));
}

void WriteText(FileHandle file, const char* text) {
    AddText(file, text);
}

void WriteLineEnd(FileHandle file) {
    AddText(file, "\r\n");
}

void CloseTextFile(FileHandle file) {
    FlushText(file);
    FileCall(0x3E00, file, 0);
}

void* TakeHeap(uint16_t size) {
    if (size > __heap_end - heapTop) {
        RunTimeError(HeapOverflow);
    }
    // Handed out cleared, so that a short read into it leaves the same bytes on every run.
    void* const block = __builtin_memset(heapTop, 0, size);
    heapTop += size;
    return block;
}

// Blocks come back in the reverse order of taking; only the topmost one frees memory.
void ReturnHeap(void* block, uint16_t size) {
    if (static_cast<uint8_t*>(block) + size == heapTop) {
        heapTop = static_cast<uint8_t*>(block);
    }
}

int16_t RunProgram(const char* path, const char* tail) {
    DosName program;
    ShortName(path, program);
    // The parameter block: the environment (0, a copy of the program's), then the command
    // tail and the child's two default file control blocks as far pointers.
    struct {
        uint16_t environment;
        FarPointer commandTail;
        FarPointer fcbs[2];
    } block;
    // The command tail: its length, up to 126 bytes, then 0Dh.
    uint8_t commandTail[128];
    uint8_t length = 0;
    while (length < 126 && tail[length] != '\0') {
        commandTail[1 + length] = static_cast<uint8_t>(tail[length]);
        ++length;
    }
    commandTail[0] = length;
    commandTail[1 + length] = 0x0D;
    uint8_t fcbs[2][37] = {};
    const uint16_t segment = CodeSegment();
    block.environment = 0;
    block.commandTail = FarPointer{Near(commandTail), segment};
    block.fcbs[0] = FarPointer{Near(fcbs[0]), segment};
    block.fcbs[1] = FarPointer{Near(fcbs[1]), segment};
    // The file control blocks, parsed from the tail as COMMAND.COM does: int 21h function 29h
    // with DS:SI = the tail and ES:DI = the block, the second going on where the first name
    // ended (SI, the first call's result).
    asm volatile(SAVE_REGISTERS "pushw %%dx\n\t"
                                "movw $0x2901, %%ax\n\tint $0x21\n\t"
                                "popw %%di\n\tpushw %%ds\n\tpopw %%es\n\t"
                                "movw $0x2901, %%ax\n\tint $0x21" RESTORE_REGISTERS
                 :
                 : "S"(Near(commandTail + 1)), "D"(Near(fcbs[0])), "d"(Near(fcbs[1]))
                 : "memory", "cc");
    // The child runs with the vectors found at start, so that Ctrl-C, Ctrl-Break and critical
    // errors act on it the DOS way; the program's own handlers come back afterwards.
    RestoreVectors();
    const uint16_t result = DosExec(program.text, &block);
    HookVectors();
    return static_cast<int16_t>(result);
}

void SetVideoMode(uint8_t mode) {
    VideoCall(mode, 0, 0);
    if (mode != 0x13) {
        VideoState();
        attribute = startAttribute;
        ClearScreen();
    }
}

bool KeyWaiting() {
    return pendingScanCode >= 0 || breakFlag != 0 || BiosKeyWaiting();
}

uint8_t ReadKeyCode() {
    if (pendingScanCode >= 0) {
        const uint8_t code = static_cast<uint8_t>(pendingScanCode);
        pendingScanCode = -1;
        return code;
    }
    while (breakFlag == 0 && !BiosKeyWaiting()) {
    }
    if (breakFlag != 0) {
        while (BiosKeyWaiting()) {
            BiosReadKey();
        }
        // In text mode, so that the "^C" can be read.
        LeaveGraphics();
        WriteConsoleLine("^C");
        Terminate(255);
    }
    const uint16_t key = BiosReadKey();
    const uint8_t character = static_cast<uint8_t>(key);
    const uint8_t scanCode = static_cast<uint8_t>(key >> 8);
    if (character == 0 || (character == 0xE0 && scanCode != 0)) {
        pendingScanCode = scanCode;
        return 0;
    }
    return character;
}

void Tone(uint16_t hz) {
    if (hz <= 18) {
        return; // the divisor would not fit the timer's 16 bits
    }
    const uint16_t divisor = static_cast<uint16_t>(1193181u / hz);
    PortOut8(0x43, 0xB6); // channel 2, low then high byte, square wave
    PortOut8(0x42, static_cast<uint8_t>(divisor));
    PortOut8(0x42, static_cast<uint8_t>(divisor >> 8));
    PortOut8(0x61, static_cast<uint8_t>(PortIn8(0x61) | 0x03)); // gate on, speaker on
}

void Silence() {
    PortOut8(0x61, static_cast<uint8_t>(PortIn8(0x61) & 0xFC));
}

void WaitMs(uint16_t ms) {
    // 1,193.182 clocks per millisecond.
    const uint32_t clocks =
        static_cast<uint32_t>(ms) * 1193u + static_cast<uint32_t>(ms) * 182u / 1000u;
    const uint32_t counts = clocks * countsPerClock;
    uint32_t elapsed = 0;
    uint16_t last = ReadTimer();
    while (elapsed < counts) {
        const uint16_t now = ReadTimer();
        elapsed += static_cast<uint16_t>(last - now);
        last = now;
    }
}
