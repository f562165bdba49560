// The machine services over the simulated PC.
//
// A run ends by a longjmp back into Run or Call. The program's own code holds no objects
// with destructors; the services below make sure that no such object of theirs is alive
// where they end the run.
#include "machine/host/sim.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "launcher/launcher.h"
#include "machine/machine.h"
#include "machine/report.h"

namespace sim {

uint8_t memory[0x110000];

namespace {

std::unique_ptr<Machine> machine;
Machine* dacMachine; // the same machine, for PortOut
jmp_buf exitJump;

struct OpenFile {
    int fd = -1;
    bool text = false;
    std::string pending; // a text file's buffered output
};
std::map<FileHandle, OpenFile> files;
std::vector<void*> heapBlocks;

const uint16_t FirstHandle = 5; // 0 to 4 are DOS's standard handles
const size_t TextBufferSize = 128;
const uint32_t DisplayAddress = 0xA0000;

// DOS and run-time error codes.
const uint8_t FileNotFound = 2;
const uint8_t PathNotFound = 3;
const uint8_t TooManyOpenFiles = 4;
const uint8_t AccessDenied = 5;
const uint8_t ReadPastEnd = 100;
const uint8_t DiskWriteError = 101;
const uint8_t WriteProtected = 150;
const uint8_t HeapOverflow = 203;

void AddEvent(EventKind kind, int32_t value, const std::string& text = std::string(),
              bool started = false) {
    Event e{kind, machine->clockUs, value, text, started, {}};
    machine->result.events.push_back(std::move(e));
}

// ---- Text screen ----

bool IsTextMode(uint8_t mode) {
    return mode <= 3 || mode == 7;
}

void ScrollUp() {
    Machine& m = *machine;
    memmove(m.textChars[0], m.textChars[1], sizeof m.textChars - sizeof m.textChars[0]);
    memmove(m.textAttrs[0], m.textAttrs[1], sizeof m.textAttrs - sizeof m.textAttrs[0]);
    memset(m.textChars[24], ' ', sizeof m.textChars[24]);
    memset(m.textAttrs[24], m.attribute, sizeof m.textAttrs[24]);
}

void PutChar(char c) {
    Machine& m = *machine;
    if (c == '\r') {
        m.cursorColumn = 0;
        return;
    }
    if (c != '\n') {
        m.textChars[m.cursorLine][m.cursorColumn] = static_cast<uint8_t>(c);
        m.textAttrs[m.cursorLine][m.cursorColumn] = m.attribute;
        if (++m.cursorColumn < 80) {
            return;
        }
        m.cursorColumn = 0;
    }
    if (++m.cursorLine == 25) {
        m.cursorLine = 24;
        ScrollUp();
    }
}

void ClearText(uint8_t attribute) {
    Machine& m = *machine;
    memset(m.textChars, ' ', sizeof m.textChars);
    memset(m.textAttrs, attribute, sizeof m.textAttrs);
    m.cursorColumn = 0;
    m.cursorLine = 0;
}

// Console output: onto the text screen when one is shown, and into the run's console record.
void ConsoleLine(const char* text) {
    if (IsTextMode(machine->videoMode)) {
        for (const char* p = text; *p != '\0'; ++p) {
            PutChar(*p);
        }
        PutChar('\r');
        PutChar('\n');
    }
    machine->result.console += text;
    machine->result.console += "\r\n";
    AddEvent(EventKind::Console, 0, text);
}

// ---- Ending a run ----

[[noreturn]] void EndRun(int how) {
    longjmp(exitJump, how);
}

// The reports are written in text mode, so that they can be read.
void LeaveGraphics() {
    if (!IsTextMode(machine->videoMode)) {
        SetVideoMode(3);
    }
}

[[noreturn]] void RunTimeError(uint8_t code) {
    LeaveGraphics();
    char report[RunTimeErrorReportSize];
    const uint16_t length = FormatRunTimeError(report, code, 0, 0);
    report[length - 2] = '\0'; // the console line adds the line end
    ConsoleLine(report);
    Terminate(code);
}

void CheckStall() {
    Machine& m = *machine;
    const Config& c = m.config;
    if (m.nextKey < c.keys.size() || m.result.uploads < c.keepUntilUpload) {
        return;
    }
    if (m.result.uploads - m.lastKeyUpload >= c.idleUploads) {
        m.result.stalled = true;
        EndRun(2);
    }
}

// ---- Files ----

uint8_t ErrnoToDos(int error) {
    switch (error) {
    case ENOENT:
        return FileNotFound;
    case ENOTDIR:
        return PathNotFound;
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    case EROFS:
        return WriteProtected;
    case ENOSPC:
        return DiskWriteError;
    default:
        return AccessDenied;
    }
}

// Finds the host path for a DOS file name: the first 79 bytes, backslashes as separators, the
// last part matched without regard to case as DOS does. Returns 0 or PathNotFound.
uint8_t ResolvePath(const char* name, std::string& path) {
    std::string dosName(name, strnlen(name, 79));
    std::replace(dosName.begin(), dosName.end(), '\\', '/');
    const size_t slash = dosName.rfind('/');
    std::string folder = machine->config.directory;
    std::string base = dosName;
    if (slash != std::string::npos) {
        folder += "/" + dosName.substr(0, slash);
        base = dosName.substr(slash + 1);
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return PathNotFound;
    }
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, base.c_str()) == 0) {
            base = entry->d_name;
            break;
        }
    }
    closedir(dir);
    path = folder + "/" + base;
    return 0;
}

uint8_t OpenForReading(const char* name, int& fd) {
    std::string path;
    if (uint8_t error = ResolvePath(name, path)) {
        return error;
    }
    if (files.size() >= machine->config.maxOpenFiles) {
        return TooManyOpenFiles;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return ErrnoToDos(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return AccessDenied;
    }
    fd = open(path.c_str(), O_RDONLY);
    return fd < 0 ? ErrnoToDos(errno) : 0;
}

uint8_t CreateForWriting(const char* name, int& fd) {
    std::string path;
    if (uint8_t error = ResolvePath(name, path)) {
        return error;
    }
    if (machine->config.writeProtected) {
        return WriteProtected;
    }
    if (files.size() >= machine->config.maxOpenFiles) {
        return TooManyOpenFiles;
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || !(info.st_mode & S_IWUSR))) {
        // A directory, or a file with the read-only attribute.
        return AccessDenied;
    }
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd < 0 ? ErrnoToDos(errno) : 0;
}

FileHandle AddFile(int fd, bool text) {
    FileHandle handle = FirstHandle;
    while (files.count(handle) != 0) {
        ++handle;
    }
    files[handle].fd = fd;
    files[handle].text = text;
    return handle;
}

OpenFile& FileFor(FileHandle handle) {
    const auto found = files.find(handle);
    if (found == files.end()) {
        abort(); // the program never uses a handle it did not open
    }
    return found->second;
}

// Writes out a text file's buffered bytes; returns 0 or the error code.
uint8_t Flush(OpenFile& file) {
    Machine& m = *machine;
    size_t allowed = file.pending.size();
    if (m.config.diskFullAfter >= 0) {
        allowed = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(allowed),
                              std::max<int64_t>(0, m.config.diskFullAfter - m.bytesWritten)));
    }
    const ssize_t written = write(file.fd, file.pending.data(), allowed);
    if (written < 0) {
        return ErrnoToDos(errno);
    }
    m.bytesWritten += written;
    const bool complete = static_cast<size_t>(written) == file.pending.size();
    file.pending.clear();
    return complete ? 0 : DiskWriteError;
}

void AddText(FileHandle handle, const char* text) {
    OpenFile& file = FileFor(handle);
    file.pending += text;
    if (file.pending.size() >= TextBufferSize) {
        if (uint8_t error = Flush(file)) {
            RunTimeError(error);
        }
    }
}

void CloseAll() {
    for (auto& entry : files) {
        close(entry.second.fd);
    }
    files.clear();
    for (void* block : heapBlocks) {
        free(block);
    }
    heapBlocks.clear();
}

// ---- Keyboard ----

// The BIOS keyboard buffer holds 15 keystrokes; an extended key is one keystroke of two codes
// (0 and its scan code).
const size_t BiosBufferKeystrokes = 15;

size_t KeystrokeLength(const std::vector<Key>& keys, size_t i) {
    return keys[i].code == 0 && i + 1 < keys.size() && keys[i + 1].code != CtrlBreak ? 2 : 1;
}

// The keystrokes that have arrived and wait in the BIOS buffer. The scan code of an extended
// key whose 0 has been read is the program's own, no longer the buffer's.
size_t BufferedKeystrokes() {
    const Machine& m = *machine;
    size_t n = 0;
    for (size_t i = m.nextKey + (m.scanCodeHeld ? 1 : 0); i < m.arrivedKeys;
         i += KeystrokeLength(m.config.keys, i)) {
        n += m.config.keys[i].code != CtrlBreak ? 1 : 0;
    }
    return n;
}

// Keys due by now arrive in the BIOS buffer; one that arrives while the buffer is full is
// lost, as on a PC. A Ctrl-Break is not stored in the buffer and always comes through.
void ArriveKeys() {
    Machine& m = *machine;
    std::vector<Key>& keys = m.config.keys;
    size_t buffered = BufferedKeystrokes();
    size_t kept = m.arrivedKeys;
    size_t i = m.arrivedKeys;
    while (i < keys.size() && keys[i].afterUpload <= m.result.uploads) {
        const size_t length = KeystrokeLength(keys, i);
        const bool isBreak = keys[i].code == CtrlBreak;
        if (isBreak || buffered < BiosBufferKeystrokes) {
            buffered += isBreak ? 0 : 1;
            for (size_t k = 0; k < length; ++k) {
                keys[kept++] = keys[i + k];
            }
        }
        i += length;
    }
    keys.erase(keys.begin() + static_cast<ptrdiff_t>(kept),
               keys.begin() + static_cast<ptrdiff_t>(i));
    m.arrivedKeys = kept;
}

// Notes a Ctrl-Break that has arrived: the BIOS empties the keyboard buffer of the keys
// typed before it.
bool BreakArrived() {
    Machine& m = *machine;
    const std::vector<Key>& keys = m.config.keys;
    ArriveKeys();
    for (size_t i = m.nextKey; i < m.arrivedKeys; ++i) {
        if (keys[i].code == CtrlBreak) {
            m.nextKey = i + 1;
            m.scanCodeHeld = false;
            return true;
        }
    }
    return false;
}

bool KeyDue() {
    Machine& m = *machine;
    if (BreakArrived()) {
        m.breakNoted = true;
    }
    return m.breakNoted || m.nextKey < m.arrivedKeys;
}

Result Execute(const Config& config, const std::function<void()>& entry) {
    CloseAll();
    machine.reset(new Machine);
    dacMachine = machine.get();
    Machine& m = *machine;
    m.config = config;
    std::stable_sort(m.config.keys.begin(), m.config.keys.end(),
                     [](const Key& a, const Key& b) { return a.afterUpload < b.afterUpload; });
    m.clockUs = 1000;
    m.videoMode = config.videoMode;
    ClearText(config.screenAttribute);
    int line = 0;
    int column = 0;
    for (char c : config.screen) {
        if (c == '\n') {
            ++line;
            column = 0;
        } else if (line < 25 && column < 80) {
            m.textChars[line][column++] = static_cast<uint8_t>(c);
        }
    }
    m.cursorLine = std::max(0, std::min(24, config.cursorRow - 1));
    if (config.clearMemory) {
        memset(memory, 0, sizeof memory);
    }
    ResetProgramState();
    if (setjmp(exitJump) == 0) {
        StartMachine();
        entry();
    }
    CloseAll();
    return m.result;
}

} // namespace

Machine& Current() {
    return *machine;
}

Result Run(const Config& config) {
    return Execute(config, [] { RunLauncher(); });
}

Result Call(const Config& config, const std::function<void()>& fn) {
    return Execute(config, fn);
}

// ---- Ports ----

uint8_t PortIn(uint16_t port) {
    Machine& m = *machine;
    m.clockUs += PortAccessUs;
    if (port != 0x3DA) {
        return 0xFF;
    }
    const uint64_t phase = m.clockUs % RefreshPeriodUs;
    if (phase < RetraceUs) {
        return 0x09; // vertical retrace, display disabled
    }
    // Polling until the next retrace only passes time: go straight to it.
    m.clockUs += RefreshPeriodUs - phase;
    return 0x00;
}

namespace {

// Kept out of PortOut, which runs 768 times an upload.
__attribute__((noinline)) void UploadDone() {
    Machine& m = *machine;
    const uint32_t n = ++m.result.uploads;
    AddEvent(EventKind::Upload, static_cast<int32_t>(n));
    if (m.config.recordDac) {
        m.result.events.back().dac.assign(m.dac, m.dac + 768);
    }
    if (m.config.onUpload) {
        m.config.onUpload(n);
    }
    CheckStall();
}

} // namespace

// Runs 768 times a frame, a third of a fuzzed frame's time with the sanitizers, which are left
// off it: it checks no part of the program, and its colour-table index cannot leave the table.
__attribute__((no_sanitize("address", "undefined"))) void PortOut(uint16_t port, uint8_t value) {
    Machine& m = *dacMachine;
    m.clockUs += PortAccessUs;
    if (port == 0x3C8) {
        m.dacWritePosition = value * 3u;
        m.dataWritesSinceIndex = 0;
    } else if (port == 0x3C9) {
        m.dac[m.dacWritePosition] = value & 0x3F;
        if (++m.dacWritePosition == 768) {
            m.dacWritePosition = 0;
        }
        if (++m.dataWritesSinceIndex == 768) {
            m.dataWritesSinceIndex = 0;
            UploadDone();
        }
    }
}

// ---- Screens and pictures ----

std::vector<uint8_t> ScreenRgb() {
    const Machine& m = *machine;
    std::vector<uint8_t> rgb(320 * 200 * 3);
    for (size_t i = 0; i < 320 * 200; ++i) {
        const uint8_t* colour = m.dac + 3 * memory[DisplayAddress + i];
        for (size_t c = 0; c < 3; ++c) {
            rgb[3 * i + c] = static_cast<uint8_t>((colour[c] * 255 + 31) / 63);
        }
    }
    return rgb;
}

std::string TextScreen() {
    const Machine& m = *machine;
    std::string text;
    for (int line = 0; line < 25; ++line) {
        text.append(reinterpret_cast<const char*>(m.textChars[line]), 80);
        text += '\n';
    }
    return text;
}

// ---- Keys ----

bool ParseKeys(const std::string& list, std::vector<Key>& keys, std::string& error) {
    static const std::map<std::string, std::vector<int16_t>> named = {
        {"up", {0, 0x48}},   {"down", {0, 0x50}}, {"left", {0, 0x4B}},        {"right", {0, 0x4D}},
        {"pgup", {0, 0x49}}, {"pgdn", {0, 0x51}}, {"f1", {0, 0x3B}},          {"enter", {0x0D}},
        {"space", {0x20}},   {"esc", {0x1B}},     {"ctrl-break", {CtrlBreak}}};
    size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        size_t end = list.find(',', start);
        // The comma itself, which separates the keys, is written 0x2C.
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string token = list.substr(start, end - start);
        start = end + 1;
        Key key;
        const size_t colon = token.find(':');
        if (colon != std::string::npos && colon > 0 && colon + 1 < token.size() &&
            token.find_first_not_of("0123456789") == colon) {
            key.afterUpload =
                static_cast<uint32_t>(strtoul(token.substr(0, colon).c_str(), nullptr, 10));
            token = token.substr(colon + 1);
        }
        std::vector<int16_t> codes;
        const auto name = named.find(token);
        if (name != named.end()) {
            codes = name->second;
        } else if (token.size() == 1) {
            codes.push_back(static_cast<uint8_t>(token[0]));
        } else if (token.size() > 2 && token.size() <= 4 && token[0] == '0' &&
                   (token[1] == 'x' || token[1] == 'X') &&
                   token.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
            codes.push_back(static_cast<int16_t>(strtoul(token.c_str() + 2, nullptr, 16)));
        } else {
            error = "unknown key '" + token + "'";
            return false;
        }
        for (int16_t code : codes) {
            key.code = code;
            keys.push_back(key);
        }
        if (end == list.size()) {
            break;
        }
    }
    return true;
}

} // namespace sim

// ---- The machine services ----

using sim::machine;

const FarPointer displayWindow = {0x0000, 0xA000};

void StartMachine() {
    sim::Machine& m = *machine;
    if (!sim::IsTextMode(m.videoMode)) {
        // The BIOS mode switch clears the screen in its own attribute, 07h.
        m.videoMode = 3;
        sim::ClearText(0x07);
        sim::AddEvent(sim::EventKind::Mode, 3);
    }
    m.startAttribute = m.textAttrs[m.cursorLine][m.cursorColumn] & 0x7F;
    m.attribute = m.startAttribute;
}

uint16_t ProgramArgument(int16_t n, char (&out)[MaxStringLength + 1]) {
    std::string tail;
    for (const std::string& word : machine->config.arguments) {
        tail += " " + word;
    }
    tail.resize(std::min<size_t>(tail.size(), 126));
    size_t i = 0;
    uint16_t length = 0;
    for (int16_t word = 1; word <= n; ++word) {
        while (i < tail.size() && static_cast<uint8_t>(tail[i]) <= 0x20) {
            ++i;
        }
        length = 0;
        while (i < tail.size() && static_cast<uint8_t>(tail[i]) > 0x20) {
            if (word == n && length < MaxStringLength) {
                out[length++] = tail[i];
            }
            ++i;
        }
    }
    out[length] = '\0';
    return length;
}

void WriteConsoleLine(const char* text) {
    sim::ConsoleLine(text);
}

void ClearScreen() {
    sim::ClearText(machine->attribute);
}

int16_t CursorRow() {
    return static_cast<int16_t>(machine->cursorLine + 1);
}

void MoveCursor(int16_t column, int16_t row) {
    if (column >= 1 && column <= 80 && row >= 1 && row <= 25) {
        machine->cursorColumn = column - 1;
        machine->cursorLine = row - 1;
    }
}

void Terminate(uint8_t code) {
    machine->result.exitCode = code;
    sim::AddEvent(sim::EventKind::Exit, code);
    sim::EndRun(1);
}

FileHandle OpenBlockFile(const char* name) {
    int fd = -1;
    if (uint8_t error = sim::OpenForReading(name, fd)) {
        sim::RunTimeError(error);
    }
    return sim::AddFile(fd, false);
}

int32_t BlockFileSize(FileHandle file) {
    struct stat info;
    if (fstat(sim::FileFor(file).fd, &info) != 0) {
        sim::RunTimeError(sim::ErrnoToDos(errno));
    }
    return static_cast<int32_t>(info.st_size);
}

void SeekBlockFile(FileHandle file, int32_t position) {
    // DOS takes the position as an unsigned 32-bit number: a negative one lies far past the
    // end, where every read delivers nothing.
    if (lseek(sim::FileFor(file).fd, static_cast<off_t>(static_cast<uint32_t>(position)),
              SEEK_SET) < 0) {
        sim::RunTimeError(sim::ErrnoToDos(errno));
    }
}

void ReadBlockFile(FileHandle file, void* buffer, uint16_t count) {
    const int fd = sim::FileFor(file).fd;
    ++machine->blockReads;
    uint16_t done = 0;
    while (done < count) {
        const ssize_t got = read(fd, static_cast<uint8_t*>(buffer) + done, count - done);
        if (got < 0) {
            sim::RunTimeError(sim::ErrnoToDos(errno));
        }
        if (got == 0) {
            sim::RunTimeError(sim::ReadPastEnd);
        }
        done = static_cast<uint16_t>(done + got);
    }
    machine->blockBytesRead += count;
}

void CloseBlockFile(FileHandle file) {
    close(sim::FileFor(file).fd);
    sim::files.erase(file);
}

FileHandle CreateTextFile(const char* name) {
    int fd = -1;
    if (uint8_t error = sim::CreateForWriting(name, fd)) {
        sim::RunTimeError(error);
    }
    return sim::AddFile(fd, true);
}

void WriteText(FileHandle file, const char* text) {
    sim::AddText(file, text);
}

void WriteLineEnd(FileHandle file) {
    sim::AddText(file, "\r\n");
}

void CloseTextFile(FileHandle file) {
    const uint8_t error = sim::Flush(sim::FileFor(file));
    close(sim::FileFor(file).fd);
    sim::files.erase(file);
    if (error != 0) {
        sim::RunTimeError(error);
    }
}

void* TakeHeap(uint16_t size) {
    sim::Machine& m = *machine;
    if (m.heapUsed + size > m.config.heapLimit) {
        sim::RunTimeError(sim::HeapOverflow);
    }
    m.heapUsed += size;
    void* block = calloc(size == 0 ? 1 : size, 1);
    sim::heapBlocks.push_back(block);
    return block;
}

void ReturnHeap(void* block, uint16_t size) {
    machine->heapUsed -= size;
    sim::heapBlocks.erase(std::find(sim::heapBlocks.begin(), sim::heapBlocks.end(), block));
    free(block);
}

int16_t RunProgram(const char* path, const char* tail) {
    std::string hostPath;
    bool started = false;
    if (sim::ResolvePath(path, hostPath) == 0) {
        struct stat info;
        started = stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    sim::AddEvent(sim::EventKind::Run, 0, path, started);
    if (started && machine->config.onChild) {
        machine->config.onChild(path, tail);
    }
    return started ? 0 : sim::FileNotFound;
}

void SetVideoMode(uint8_t mode) {
    sim::Machine& m = *machine;
    if (m.config.onMode) {
        m.config.onMode(mode);
    }
    m.videoMode = mode;
    if (mode == 0x13) {
        memset(sim::memory + sim::DisplayAddress, 0, 0x10000);
    } else {
        m.attribute = m.startAttribute;
        sim::ClearText(m.attribute);
    }
    sim::AddEvent(sim::EventKind::Mode, mode);
}

bool KeyWaiting() {
    return sim::KeyDue();
}

uint8_t ReadKeyCode() {
    sim::Machine& m = *machine;
    if (!sim::KeyDue() && m.nextKey < m.config.keys.size()) {
        // The program waits here: nothing else happens until the next key arrives.
        m.config.keys[m.nextKey].afterUpload = m.result.uploads;
        sim::KeyDue();
    }
    if (m.breakNoted) {
        m.nextKey = m.config.keys.size();
        sim::LeaveGraphics();
        sim::ConsoleLine("^C");
        Terminate(255);
    }
    if (m.nextKey >= m.config.keys.size()) {
        m.result.stalled = true;
        sim::EndRun(2);
    }
    m.scanCodeHeld = !m.scanCodeHeld && sim::KeystrokeLength(m.config.keys, m.nextKey) == 2;
    const uint8_t code = static_cast<uint8_t>(m.config.keys[m.nextKey++].code);
    m.lastKeyUpload = m.result.uploads;
    sim::AddEvent(sim::EventKind::Key, code);
    return code;
}

void Tone(uint16_t hz) {
    if (hz <= 18) {
        return; // the timer's divisor would not fit in 16 bits
    }
    machine->speakerHz = hz;
    sim::AddEvent(sim::EventKind::Tone, hz);
}

void Silence() {
    machine->speakerHz = 0;
    sim::AddEvent(sim::EventKind::Silence, 0);
}

void WaitMs(uint16_t ms) {
    machine->clockUs += 1000ull * ms;
}
