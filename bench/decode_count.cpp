// decode-count: decodes one of the benchmark pictures N times with one decoder, for counting
// instructions under callgrind (bench/callgrind.sh).
//
//   decode-count ours|sdl2_image noisy|menu|flat N   decodes N times
//   decode-count size noisy|menu|flat                prints the file's size in bytes
#include <stdio.h>
#include <stdlib.h>

#include "bench/decoders.h"
#include "bench/pictures.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "size") {
        printf("%zu\n", BenchPictureNamed(argv[2]).file.size());
        return 0;
    }
    if (argc != 4) {
        fprintf(stderr, "usage: decode-count ours|sdl2_image noisy|menu|flat N\n"
                        "       decode-count size noisy|menu|flat\n");
        return 2;
    }
    const std::string decoder = argv[1];
    const BenchPicture picture = BenchPictureNamed(argv[2]);
    const long n = atol(argv[3]);
    if (decoder == "ours") {
        const std::string dir = WriteBenchPictures();
        const std::string name = picture.name + ".pcx";
        const sim::Result result = OnSimulatedPc(dir, [&] {
            for (long i = 0; i < n; ++i) {
                LoadPicture(name.c_str());
            }
        });
        RemoveBenchPictures(dir);
        if (result.exitCode != -1) {
            fprintf(stderr, "the loader stopped: %s", result.console.c_str());
            return 1;
        }
    } else if (decoder == "sdl2_image") {
        SDL_RWops* bytes =
            SDL_RWFromConstMem(picture.file.data(), static_cast<int>(picture.file.size()));
        for (long i = 0; i < n; ++i) {
            SDL_FreeSurface(DecodeWithSdl(bytes));
        }
        SDL_RWclose(bytes);
    } else {
        fprintf(stderr, "unknown decoder %s\n", decoder.c_str());
        return 2;
    }
    return 0;
}
