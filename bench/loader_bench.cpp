// loader-bench: decodes the same PCX files with our LoadPicture over the simulated PC and with
// SDL2_image's PCX reader, side by side, and ends with a table of the times and their ratio.
// Takes Google Benchmark's options (--benchmark_filter=noisy, --benchmark_repetitions=5, ...).
#include <benchmark/benchmark.h>

#include <map>

#include "bench/decoders.h"
#include "bench/pictures.h"
#include "display/palette.h"

namespace {

// Offset of the display window in the simulated memory; the comparison reads 320 bytes per row
// from here.
const size_t Window = 0xA0000;

// Set once in main before any check or benchmark, and removed at the end; both decoders' checks
// and DecodeOurs open NAME.pcx from it.
std::string pictureDir;

void DecodeOurs(benchmark::State& state, const BenchPicture& picture) {
    const std::string name = picture.name + ".pcx";
    uint64_t decodes = 0;
    // The whole timing loop runs on one simulated PC, so the machine's block counters afterwards
    // cover every decode and are divided by decodes below.
    const sim::Result result = OnSimulatedPc(pictureDir, [&] {
        for (auto _ : state) {
            LoadPicture(name.c_str());
            ++decodes;
        }
    });
    // Zero decodes also counts as failure, because the per-decode counters below would otherwise
    // divide by zero.
    if (result.exitCode != -1 || decodes == 0) {
        state.SkipWithError(("the loader stopped: " + result.console).c_str());
        return;
    }
    const sim::Machine& pc = sim::Current();
    // Each decode counts as the whole file's size, header and palette included.
    state.SetBytesProcessed(static_cast<int64_t>(decodes * picture.file.size()));
    state.counters["reads"] = static_cast<double>(pc.blockReads) / static_cast<double>(decodes);
    state.counters["read_bytes"] =
        static_cast<double>(pc.blockBytesRead) / static_cast<double>(decodes);
    state.counters["file_bytes"] = static_cast<double>(picture.file.size());
}

void DecodeSdl(benchmark::State& state, const BenchPicture& picture) {
    // Timed over SDL's own reader of memory; the reads are counted in one more decode.
    SDL_RWops* bytes =
        SDL_RWFromConstMem(picture.file.data(), static_cast<int>(picture.file.size()));
    uint64_t decodes = 0;
    // DecodeWithSdl seeks back to the start each time, so one reader serves every iteration.
    for (auto _ : state) {
        SDL_Surface* surface = DecodeWithSdl(bytes);
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
        ++decodes;
    }
    SDL_RWclose(bytes);
    // One more untimed decode through CountingReader gives per-decode reads and read_bytes,
    // matching what DecodeOurs reports.
    CountingReader reader(picture.file);
    SDL_FreeSurface(reader.Decode());
    state.SetBytesProcessed(static_cast<int64_t>(decodes * picture.file.size()));
    state.counters["reads"] = static_cast<double>(reader.reads);
    state.counters["read_bytes"] = static_cast<double>(reader.bytesRead);
    state.counters["file_bytes"] = static_cast<double>(picture.file.size());
}

// Both decoders must agree on every pixel and colour, or the comparison means nothing.
void CheckBothDecodeAlike(const BenchPicture& picture) {
    // The loader's result is not examined here; the pixels are read from the window in sim::memory
    // and the colours from picturePalette.
    OnSimulatedPc(pictureDir, [&] { LoadPicture((picture.name + ".pcx").c_str()); });
    CountingReader reader(picture.file);
    SDL_Surface* surface = reader.Decode();
    bool same = surface->w == 320 && surface->h == 200 && surface->format->palette != nullptr;
    for (int y = 0; same && y < 200; ++y) {
        // Rows are stepped by pitch, since SDL may pad a row beyond 320 bytes.
        const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        same = memcmp(row, sim::memory + Window + y * 320, 320) == 0;
    }
    // Colour 0 is skipped because LoadPicture forces it black; SDL's 0..255 components shifted
    // right by two match colour-table units, e.g. 255 >> 2 = 63.
    for (int i = 1; same && i < 256; ++i) {
        const SDL_Color c = surface->format->palette->colors[i];
        const uint8_t* ours = picturePalette.bytes + 3 * i;
        same = ours[0] == c.r >> 2 && ours[1] == c.g >> 2 && ours[2] == c.b >> 2;
    }
    SDL_FreeSurface(surface);
    if (!same) {
        fprintf(stderr, "the decoders disagree on the %s picture\n", picture.name.c_str());
        exit(1);
    }
}

// Google Benchmark's console output, then a table of both decoders for each picture.
class SideBySideReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The time of the one run, or with repetitions their median, which comes after them.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) {
                continue;
            }
            // The key is the registered name, such as "ours/noisy", which Finalize looks up.
            Figures& f = figures_[run.run_name.str()];
            // Dividing by the unit's multiplier gives seconds, whatever the unit; with repetitions
            // each iteration row writes here and the median row, which follows them, overwrites it
            // last.
            f.microseconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            // Counters and the repetition count come only from iteration rows.
            if (run.run_type == Run::RT_Iteration) {
                f.reads = run.counters.at("reads").value;
                f.fileBytes = run.counters.at("file_bytes").value;
                ++f.repetitions;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The count is taken from the first entry alone, on the assumption that every benchmark
        // ran the same number of repetitions.
        const int repetitions = figures_.empty() ? 0 : figures_.begin()->second.repetitions;
        printf("\nTimes per decode: %s\n",
               repetitions > 1
                   ? ("medians of " + std::to_string(repetitions) + " repetitions").c_str()
                   : "one repetition (--benchmark_repetitions=N for medians)");
        printf("%-8s %10s %14s %14s %8s %12s %12s\n", "picture", "file bytes", "ours us/decode",
               "SDL2 us/decode", "SDL/ours", "ours reads", "SDL2 reads");
        for (const BenchPicture& picture : BenchPictures()) {
            const auto ours = figures_.find("ours/" + picture.name);
            const auto sdl = figures_.find("sdl2_image/" + picture.name);
            // A picture with only one decoder run, for instance under --benchmark_filter, is left
            // out of the table.
            if (ours == figures_.end() || sdl == figures_.end()) {
                continue;
            }
            const Figures& o = ours->second;
            const Figures& s = sdl->second;
            // The ratio is SDL's time over ours: 500 us against 100 us prints 5.0x.
            printf("%-8s %10.0f %14.1f %14.1f %7.1fx %12.0f %12.0f\n", picture.name.c_str(),
                   o.fileBytes, o.microseconds, s.microseconds, s.microseconds / o.microseconds,
                   o.reads, s.reads);
        }
    }

  private:
    struct Figures {
        double microseconds = 0;
        double reads = 0;
        double fileBytes = 0;
        int repetitions = 0;
    };
    std::map<std::string, Figures> figures_;
};

} // namespace

int main(int argc, char** argv) {
    // Initialize takes Google Benchmark's options out of argv; anything left over ends the program
    // with status 2.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    pictureDir = WriteBenchPictures();
    const std::vector<BenchPicture> pictures = BenchPictures();
    // Every picture is checked before any benchmark is registered, so a disagreement stops the run
    // before timing starts.
    for (const BenchPicture& picture : pictures) {
        CheckBothDecodeAlike(picture);
    }
    // Each picture is registered under both prefixes, the names Finalize pairs up.
    for (const BenchPicture& picture : pictures) {
        benchmark::RegisterBenchmark(("ours/" + picture.name).c_str(), DecodeOurs, picture)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("sdl2_image/" + picture.name).c_str(), DecodeSdl, picture)
            ->Unit(benchmark::kMicrosecond);
    }
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    RemoveBenchPictures(pictureDir);
    return 0;
}
