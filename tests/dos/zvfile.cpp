// The demo target programs ZVFILE00 to ZVFILE03: each says who it is and shows its
// arguments. TARGET_NUMBER picks the program.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    char name[] = "zvfile0N";
    name[7] = static_cast<char>('0' + TARGET_NUMBER);
    Write(1, "This is ");
    Write(1, name);
    Write(1, TARGET_NUMBER == 0 ? ", the follow-up program" : ", a target program");
    Write(1, ". Arguments: [");
    Write(1, CommandTail());
    Write(1, "]\r\n");
    return 0;
}
