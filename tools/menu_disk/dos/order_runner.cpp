// The order program of a menu-disk disk whose item 4 has run lines (ORDER.EXE, a .COM image):
// switches to text mode, goes to the item's folder when it has one, runs each line through
// the command interpreter named by COMSPEC ("COMSPEC /C line"), puts the drive and folder back
// as they were, so that the menu finds its picture again, and returns to the menu. When the
// item's folder is missing it says so in one line and waits for a key instead.
//
// menu-disk stores the folder and the lines after the program: at the heap's place, as a
// length byte and the bytes each (the folder first, of length 0 when there is none), ended by
// a zero length. The header below tells it where and how much.
#include "tests/dos/dosrt.h"
#include "tools/menu_disk/dos/folder.h"

// The stack lies among the variables, so that the program needs its memory only up to the end
// of its lines and gives the rest to the programs it runs.
extern "C" {
uint8_t runnerStack[2048];
}
DOS_HELPER_START_WITH_STACK(runnerStack + 2048)

asm(R"(
    .section .rodata
    .globl runLinesHeader
runLinesHeader:
    .ascii "MENU-DISK RUN LINES"
    .word __heap_start
    .word __heap_end
)");

extern "C" {
extern const uint8_t __heap_start[];
}

// The value of NAME in the environment (at most 79 bytes), or an empty string.
static const char* Environment(const char* name) {
    static char value[80];
    const uint16_t environment =
        static_cast<uint16_t>(PeekFar(CodeSegment(), 0x2C) | PeekFar(CodeSegment(), 0x2D) << 8);
    for (uint16_t at = 0; PeekFar(environment, at) != 0; ++at) {
        uint16_t i = 0;
        while (name[i] != '\0' && PeekFar(environment, static_cast<uint16_t>(at + i)) == name[i]) {
            ++i;
        }
        at = static_cast<uint16_t>(at + i);
        if (name[i] == '\0' && PeekFar(environment, at) == '=') {
            uint16_t n = 0;
            while (PeekFar(environment, ++at) != 0 && n < 79) {
                value[n++] = static_cast<char>(PeekFar(environment, at));
            }
            value[n] = '\0';
            return value;
        }
        while (PeekFar(environment, at) != 0) {
            ++at;
        }
    }
    value[0] = '\0';
    return value;
}

uint8_t ProgramMain() {
    Registers r = {0x0003, 0, 0, 0, 0, 0}; // 80x25 text
    Video(r);
    const uint8_t* const lines = __heap_start + 1 + *__heap_start;
    const uint8_t* end = lines;
    while (*end != 0) {
        end += 1 + *end;
    }
    r = Registers{0x4A00, static_cast<uint16_t>((Near(end) + 1u + 15u) / 16u), 0, 0, 0, 0};
    Dos(r);
    r = Registers{0x1900, 0, 0, 0, 0, 0};
    Dos(r);
    const uint16_t drive = r.ax & 0xFF;
    static char folder[68] = "\\";
    r = Registers{0x4700, 0, 0, 0, Near(folder + 1), 0};
    Dos(r);
    const char* comspec = Environment("COMSPEC");
    static char itemFolder[80];
    for (uint16_t n = 0; n < *__heap_start && n < 79; ++n) {
        itemFolder[n] = static_cast<char>(__heap_start[1 + n]);
    }
    const bool there = itemFolder[0] == '\0' || GoToFolder(itemFolder);
    if (!there) {
        SayFolderMissing(itemFolder);
    }
    for (const uint8_t* line = lines; there && *line != 0; line += 1 + *line) {
        static char tail[128];
        uint16_t n = 0;
        for (; n < *line && n < 127; ++n) {
            tail[n] = static_cast<char>(line[1 + n]);
        }
        tail[n] = '\0';
        const uint16_t error = comspec[0] == '\0' ? 2 : RunChild(comspec, tail);
        if (error != 0) {
            char number[12];
            Write(1, "ORDER: cannot start the command interpreter ");
            Write(1, comspec[0] == '\0' ? "(COMSPEC is not set)" : comspec);
            Write(1, ", DOS error ");
            Write(1, Decimal(error, number));
            Write(1, ". Press a key.\r\n");
            r = Registers{0x0000, 0, 0, 0, 0, 0};
            Keyboard(r);
            break;
        }
    }
    r = Registers{0x0E00, 0, 0, drive, 0, 0};
    Dos(r);
    r = Registers{0x3B00, 0, 0, Near(folder), 0, 0};
    Dos(r);
    return 0;
}
