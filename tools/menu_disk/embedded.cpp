// The DOS programs a menu disk holds, as built with this tool.
#include "tools/menu_disk/disk.h"

// Places the file at path in read-only data between two global labels, nameStart and nameEnd, with
// the assembler's .incbin. It then declares both labels as C-linkage byte arrays, so that C++ can
// use the range [nameStart, nameEnd). .previous goes back to the section that was in use, so later
// code does not land in .rodata. path is pasted inside quotes, so each *_PATH must be a string
// literal.
#define EMBED(name, path)                                                                          \
    asm(".section .rodata\n"                                                                       \
        ".globl " #name "Start\n" #name "Start:\n"                                                 \
        ".incbin \"" path "\"\n"                                                                   \
        ".globl " #name "End\n" #name "End:\n"                                                     \
        ".previous\n");                                                                            \
    extern "C" const uint8_t name##Start[];                                                        \
    extern "C" const uint8_t name##End[];

EMBED(menuCom, MENU_COM_PATH)
EMBED(orderRunner, ORDER_RUNNER_PATH)
EMBED(orderDemo, ORDER_DEMO_PATH)
EMBED(homeCom, HOME_COM_PATH)

DosPrograms BuiltDosPrograms() {
    // Each pair is one program's [start, end) bytes; aggregate initialization fills DosPrograms'
    // members in this order: menu, order runner, order demo, home program.
    return {{menuComStart, menuComEnd},
            {orderRunnerStart, orderRunnerEnd},
            {orderDemoStart, orderDemoEnd},
            {homeComStart, homeComEnd}};
}
