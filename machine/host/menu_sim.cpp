// menu-sim: runs the whole program on the simulated PC in the current directory and exits
// with the program's exit code.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "machine/host/sim.h"

namespace {

// Printed to stdout by --help and to stderr after each error message from Fail.
const char Usage[] =
    "usage: menu-sim [options] [--] [program arguments...]\n"
    "  --keys LIST            keys: up down left right pgup pgdn enter space esc f1\n"
    "                         ctrl-break, a character, or a code 0xNN; K:key arrives right\n"
    "                         after colour-table upload K, others are typed ahead; the\n"
    "                         keyboard buffer holds 15 keys, as a PC's, and loses the rest\n"
    "  --cursor-row N         cursor row at start (default 1)\n"
    "  --video-mode N         video mode at start (default 3)\n"
    "  --trace FILE           JSON Lines trace of uploads, sounds, keys, modes, programs\n"
    "  --screenshot K:FILE    PNG of the screen right after upload K (repeatable)\n"
    "  --dump-window K:FILE   the 65,536 display bytes right after upload K (repeatable)\n"
    "  --heap-limit BYTES     bytes the heap can supply (default 140000)\n"
    "  --disk-full-after BYTES  the disk is full once this many bytes are written\n"
    "  --write-protected      the disk rejects every write\n"
    "  --max-open-files N     DOS file handles left for the program (default 15)\n"
    "  --idle-uploads N       stop after N uploads with no key left to come (default 600)\n"
    "  --dir DIR              the simulated current directory (default .)\n";

// A decimal number, or a hexadecimal one written 0xNN.
bool ParseNumber(const char* text, long long& value) {
    char* end = nullptr;
    // strtoll sets errno only on a range error, so it is cleared first; otherwise a stale value
    // would reject a good number.
    errno = 0;
    // Base 16 lets strtoll skip the 0x prefix itself: "0x1F" gives 31. A leading minus is still
    // accepted, so callers check ranges. Trailing characters, as in "12a", fail because end stops
    // at 'a'.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    value = strtoll(text, &end, hex ? 16 : 10);
    return errno == 0 && end != text && *end == '\0';
}

// Parses "K:FILE" at the first colon, so "3:a:b.png" stores file "a:b.png" under upload 3. It
// rejects a missing colon, an empty file name, a non-number before the colon and any K below 1.
// Using a multimap keeps every file given for the same K.
bool ParseStamped(const char* text, std::multimap<uint32_t, std::string>& into) {
    const char* colon = strchr(text, ':');
    long long k = 0;
    if (colon == nullptr || colon[1] == '\0' || !ParseNumber(std::string(text, colon).c_str(), k) ||
        k < 1) {
        return false;
    }
    into.emplace(static_cast<uint32_t>(k), colon + 1);
    return true;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Writes one JSON object per line for each event, in the order of result.events. It returns false
// when the file cannot be opened or cannot be closed.
bool WriteTrace(const std::string& path, const sim::Result& result) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    for (const sim::Event& e : result.events) {
        const unsigned long long t = e.t;
        switch (e.kind) {
        case sim::EventKind::Upload: {
            std::string hex;
            static const char digits[] = "0123456789abcdef";
            // Each DAC byte becomes two lowercase hex digits, high nibble first: 0x3F gives "3f".
            for (uint8_t v : e.dac) {
                hex += digits[v >> 4];
                hex += digits[v & 15];
            }
            fprintf(file, "{\"ev\":\"upload\",\"n\":%d,\"t\":%llu,\"dac\":\"%s\"}\n", e.value, t,
                    hex.c_str());
            break;
        }
        case sim::EventKind::Tone:
            fprintf(file, "{\"ev\":\"tone\",\"t\":%llu,\"hz\":%d}\n", t, e.value);
            break;
        case sim::EventKind::Silence:
            fprintf(file, "{\"ev\":\"silence\",\"t\":%llu}\n", t);
            break;
        case sim::EventKind::Mode:
            fprintf(file, "{\"ev\":\"mode\",\"t\":%llu,\"mode\":%d}\n", t, e.value);
            break;
        case sim::EventKind::Key:
            fprintf(file, "{\"ev\":\"key\",\"t\":%llu,\"code\":%d}\n", t, e.value);
            break;
        case sim::EventKind::Run:
            fprintf(file, "{\"ev\":\"run\",\"t\":%llu,\"path\":%s,\"started\":%s}\n", t,
                    JsonString(e.text).c_str(), e.started ? "true" : "false");
            break;
        case sim::EventKind::Console:
            fprintf(file, "{\"ev\":\"console\",\"t\":%llu,\"text\":%s}\n", t,
                    JsonString(e.text).c_str());
            break;
        case sim::EventKind::Exit:
            fprintf(file, "{\"ev\":\"exit\",\"t\":%llu,\"code\":%d}\n", t, e.value);
            break;
        }
    }
    // The result of fclose also reports failures to flush buffered output, which is the only check
    // made on the writes.
    return fclose(file) == 0;
}

// 64 is the exit code for every usage error.
int Fail(const std::string& message) {
    fprintf(stderr, "menu-sim: %s\n%s", message.c_str(), Usage);
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    sim::Config config;
    std::string tracePath;
    std::multimap<uint32_t, std::string> screenshots;
    std::multimap<uint32_t, std::string> dumps;
    int i = 1;
    // Parsing ends at "--" or at the first argument not starting with "--". That argument and all
    // after it go to the program, so a single-dash word other than -h is passed on.
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            ++i;
            break;
        }
        if (option == "--help" || option == "-h") {
            fputs(Usage, stdout);
            return 0;
        }
        if (option == "--write-protected") {
            config.writeProtected = true;
            continue;
        }
        if (option.compare(0, 2, "--") != 0) {
            break;
        }
        // Every option except --help, -h and --write-protected takes the next argument as its
        // value.
        if (i + 1 >= argc) {
            return Fail(option + " needs a value");
        }
        const char* value = argv[++i];
        long long number = 0;
        // The value is parsed as a number for every option; options that take text ignore the
        // result.
        const bool numeric = ParseNumber(value, number);
        std::string error;
        if (option == "--keys") {
            if (!sim::ParseKeys(value, config.keys, error)) {
                return Fail(error);
            }
        } else if (option == "--cursor-row" && numeric && number >= 1 && number <= 25) {
            config.cursorRow = static_cast<int16_t>(number);
        } else if (option == "--video-mode" && numeric && number >= 0 && number <= 255) {
            config.videoMode = static_cast<uint8_t>(number);
        } else if (option == "--trace") {
            tracePath = value;
        } else if (option == "--screenshot" && ParseStamped(value, screenshots)) {
        } else if (option == "--dump-window" && ParseStamped(value, dumps)) {
        } else if (option == "--heap-limit" && numeric && number >= 0 && number <= 0xFFFFFFFF) {
            config.heapLimit = static_cast<uint32_t>(number);
        } else if (option == "--disk-full-after" && numeric && number >= 0) {
            config.diskFullAfter = number;
        } else if (option == "--max-open-files" && numeric && number >= 0 && number <= 255) {
            config.maxOpenFiles = static_cast<uint16_t>(number);
        } else if (option == "--idle-uploads" && numeric && number >= 1) {
            config.idleUploads = static_cast<uint32_t>(number);
        } else if (option == "--dir") {
            config.directory = value;
        } else {
            return Fail("bad option " + option + " " + value);
        }
    }
    for (; i < argc; ++i) {
        config.arguments.push_back(argv[i]);
    }
    // DAC contents are recorded only when a trace will be written, because only the trace prints
    // them.
    config.recordDac = !tracePath.empty();
    // keepUntilUpload is raised to the largest K that any screenshot or dump names.
    for (const auto& s : screenshots) {
        config.keepUntilUpload = std::max(config.keepUntilUpload, s.first);
    }
    for (const auto& d : dumps) {
        config.keepUntilUpload = std::max(config.keepUntilUpload, d.first);
    }
    bool outputFailed = false;
    // The callback runs during sim::Run with the number of each upload. It captures locals by
    // reference, so it is only valid while main is running. A 320 by 200 PNG is written for each
    // screenshot, and 0x10000 bytes from simulated address 0xA0000 for each dump.
    config.onUpload = [&](uint32_t n) {
        const auto shots = screenshots.equal_range(n);
        for (auto s = shots.first; s != shots.second; ++s) {
            if (!sim::WritePng(s->second, sim::ScreenRgb(), 320, 200)) {
                fprintf(stderr, "menu-sim: cannot write %s\n", s->second.c_str());
                outputFailed = true;
            }
        }
        const auto windows = dumps.equal_range(n);
        for (auto d = windows.first; d != windows.second; ++d) {
            FILE* file = fopen(d->second.c_str(), "wb");
            const bool written =
                file != nullptr && fwrite(sim::memory + 0xA0000, 1, 0x10000, file) == 0x10000;
            // The file is closed even after a short write; any of the three failures marks the
            // output as failed.
            if (file == nullptr || fclose(file) != 0 || !written) {
                fprintf(stderr, "menu-sim: cannot write %s\n", d->second.c_str());
                outputFailed = true;
            }
        }
    };

    const sim::Result result = sim::Run(config);

    // Console text is printed only after the run has finished, with one line for each event.
    for (const sim::Event& e : result.events) {
        if (e.kind == sim::EventKind::Console) {
            printf("%s\n", e.text.c_str());
        }
    }
    fflush(stdout);
    if (!tracePath.empty() && !WriteTrace(tracePath, result)) {
        fprintf(stderr, "menu-sim: cannot write %s\n", tracePath.c_str());
        outputFailed = true;
    }
    // A stall is reported even when an output file failed, and its code 124 takes precedence over
    // 74. The program's own exit code is returned only when neither happened.
    if (result.stalled) {
        fprintf(stderr, "menu-sim: stopped after upload %u: the menu was still waiting for keys\n",
                result.uploads);
        return 124;
    }
    if (outputFailed) {
        return 74;
    }
    return result.exitCode;
}
