// SCRDUMP.COM: writes the text screen into the file named by its argument, one line per row
// with trailing blanks cut, then "cursor ROW COLUMN mode MODE attr FIRST LAST".
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    DumpScreen(CommandTail());
    return 0;
}
