// The simulated PC the program runs on under Linux: a virtual clock, VGA colour table and
// retrace, the real-mode address space with the display window, an 80x25 text screen, a
// keyboard queue, the speaker, real files in a directory and child programs.
//
// Time is virtual, in microseconds: only port accesses (1 us each, an ISA bus cycle), the
// polling of the input status port and WaitMs advance it. A whole menu session runs in
// milliseconds of real time.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace sim {

// The display refreshes at 70 Hz (449 lines of 31.78 us); the vertical retrace bit is set
// for the first 64 us (two lines) of every refresh.
const uint64_t RefreshPeriodUs = 14268;
const uint64_t RetraceUs = 64;
const uint64_t PortAccessUs = 1;

// A key code as typed: 0..255, or CtrlBreak.
const int16_t CtrlBreak = -1;

struct Key {
    // The key arrives right after colour-table upload afterUpload (counted from 1 over the
    // whole run); 0 types it ahead, before the program starts.
    uint32_t afterUpload = 0;
    int16_t code = 0;
};

// Parses a list such as "down,down,enter", "5:esc", "0x00,0x48", "1,H,ctrl-break" into key
// codes (an extended key becomes 0 and its scan code). Returns false with a message on error.
bool ParseKeys(const std::string& list, std::vector<Key>& keys, std::string& error);

enum class EventKind { Upload, Tone, Silence, Mode, Key, Run, Console, Exit };

struct Event {
    EventKind kind;
    uint64_t t;               // virtual time in microseconds
    int32_t value;            // upload number, hz, mode, key code, exit code
    std::string text;         // console text (one line, without its line end) or program path
    bool started;             // Run: whether the child program could be started
    std::vector<uint8_t> dac; // Upload with Config::recordDac: the 768 colour-table values
};

struct Config {
    std::string directory = ".";        // the current directory of the simulated DOS
    std::vector<std::string> arguments; // the command tail's words
    int16_t cursorRow = 1;              // 1-based, at start
    uint8_t videoMode = 3;              // at start
    std::string screen;                 // text on the screen at start, lines separated by '\n'
    uint8_t screenAttribute = 0x07;     // the attribute of every cell at start
    std::vector<Key> keys;
    uint32_t heapLimit = 140000; // bytes the heap can supply
    int64_t diskFullAfter = -1;  // bytes that can be written in all; -1: no limit
    bool writeProtected = false; // the disk rejects every write with a critical error
    uint16_t maxOpenFiles = 15;  // DOS handles left for the program
    bool recordDac = false;      // keep every upload's colour table in its event
    // false: memory keeps what it holds instead of starting cleared, for callers that reset
    // only what a run can change (the fuzz targets).
    bool clearMemory = true;
    // The run stops (Result::stalled) once this many uploads have passed since the last key
    // was read with no key left to come, but not before upload keepUntilUpload.
    uint32_t idleUploads = 600;
    uint32_t keepUntilUpload = 0;
    // Called after every completed colour-table upload, with its number.
    std::function<void(uint32_t)> onUpload;
    // Called when the program sets a video mode, before the mode is set.
    std::function<void(uint8_t mode)> onMode;
    // Called when the program runs a child program; the child's exit code is ignored.
    std::function<void(const std::string& path, const std::string& tail)> onChild;
};

struct Result {
    int exitCode = -1;
    bool stalled = false; // stopped while the menu still waited for keys
    std::string console;  // everything written to the console, line ends as 0Dh 0Ah
    std::vector<Event> events;
    uint32_t uploads = 0;
};

// The state of the simulated PC during a run.
struct Machine {
    Config config;
    Result result;
    uint64_t clockUs = 0;

    // VGA
    uint8_t videoMode = 3;
    uint8_t dac[768] = {};
    // 32 bits wide, which the colour-table port, written 768 times an upload, is faster with.
    uint32_t dacWritePosition = 0;     // next colour-table byte to write: 3 x index + component
    uint32_t dataWritesSinceIndex = 0; // since the index or the last complete upload

    // Text screen: 80x25 cells of character and attribute; cursor 0-based.
    uint8_t textChars[25][80] = {};
    uint8_t textAttrs[25][80] = {};
    int cursorColumn = 0;
    int cursorLine = 0;
    // Both read at start-up, as the DOS program's zeroed data has them 0 until then.
    uint8_t startAttribute = 0;
    uint8_t attribute = 0;

    // Keyboard
    size_t nextKey = 0;        // index into config.keys of the next key not yet read
    size_t arrivedKeys = 0;    // keys before this index have arrived (the lost ones removed)
    bool scanCodeHeld = false; // the key at nextKey is the scan code of an extended key read
    bool breakNoted = false;   // a Ctrl-Break has arrived
    uint32_t lastKeyUpload = 0;

    // Speaker
    uint16_t speakerHz = 0; // 0: silent

    // Heap and files
    uint32_t heapUsed = 0;
    int64_t bytesWritten = 0;
    // Calls of ReadBlockFile and the bytes they delivered, for checking how a file is read.
    uint32_t blockReads = 0;
    uint64_t blockBytesRead = 0;
};

// The machine of the run under way; valid only inside Run.
Machine& Current();

// The 1 MiB real-mode address space (plus the wrap-around area above it).
extern uint8_t memory[0x110000];

// Runs the program's entry on a freshly reset simulated PC until it ends.
Result Run(const Config& config);

// Calls fn on a freshly reset simulated PC, as if it were the program's entry, and returns
// when fn returns or the program ends; for exercising single routines in tests. The machine
// stays inspectable through Current() until the next Run or Call.
Result Call(const Config& config, const std::function<void()>& fn);

// What a viewer sees in mode 13h: 320x200 pixels as 8-bit red, green, blue.
std::vector<uint8_t> ScreenRgb();
// The text screen's characters as 25 lines of 80 (trailing blanks kept).
std::string TextScreen();

// Writes an 8-bit RGB picture as a PNG file; returns false when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);

} // namespace sim
