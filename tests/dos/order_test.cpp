// The test order program (run as order.exe): appends one line to ORDERLOG.TXT per run with
// the memory DOS gave it and its command tail:
//   order block=BYTES largest=BYTES window=zero|picture tail=[TAIL]
// block is the memory block DOS gave the program at load (a .COM gets the largest free one);
// largest is what int 21h function 48h reports as the largest block it could then allocate
// in addition, after the program has shrunk its own block to 4 KiB. window tells whether the
// first 64,000 bytes of graphics display memory (A000h) are all zero as the program starts.
#include "tests/dos/dosrt.h"

DOS_HELPER_START

uint8_t ProgramMain() {
    const uint16_t psp = CodeSegment();
    const uint16_t top = static_cast<uint16_t>(PeekFar(psp, 2) | PeekFar(psp, 3) << 8);
    const uint32_t block = static_cast<uint32_t>(top - psp) * 16;
    Registers r = {0x4A00, 0x100, 0, 0, 0, 0}; // ES = the program's segment
    Dos(r);
    r = Registers{0x4800, 0xFFFF, 0, 0, 0, 0};
    Dos(r);
    const uint32_t largest = static_cast<uint32_t>(r.bx) * 16;
    bool zero = true;
    for (uint16_t i = 0; i < 64000 && zero; ++i) {
        zero = PeekFar(0xA000, i) == 0;
    }
    char number[12];
    const uint16_t log = OpenForAppend("ORDERLOG.TXT");
    Write(log, "order block=");
    Write(log, Decimal(block, number));
    Write(log, " largest=");
    Write(log, Decimal(largest, number));
    Write(log, zero ? " window=zero" : " window=picture");
    Write(log, " tail=[");
    Write(log, CommandTail());
    Write(log, "]\r\n");
    Close(log);
    return 0;
}
