// The scratch directory of a fuzz target's files: in memory (/dev/shm) where the machine has
// one, else in /tmp, named after the target and the process. It is removed at exit; those left
// behind by runs that ended on a sanitizer's report or a timeout, which skip the clean-up, are
// removed when the next run starts.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

inline std::string& ScratchDirectory() {
    static std::string directory;
    return directory;
}

// Removes the directory's files and then the directory.
inline void RemoveScratch(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                unlink((path + "/" + entry->d_name).c_str());
            }
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

inline void RemoveScratchDirectory() {
    RemoveScratch(ScratchDirectory());
}

// Makes ROOT/TARGET-fuzz-PID and returns its path; stops the program when it cannot.
inline const std::string& MakeScratchDirectory(const std::string& target) {
    struct stat info;
    const std::string root =
        stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
    const std::string prefix = target + "-fuzz-";
    if (DIR* dir = opendir(root.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            const long pid = strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                RemoveScratch(root + "/" + name);
            }
        }
        closedir(dir);
    }
    ScratchDirectory() = root + "/" + prefix + std::to_string(getpid());
    if (mkdir(ScratchDirectory().c_str(), 0700) != 0) {
        fprintf(stderr, "%s fuzz: no scratch directory\n", target.c_str());
        abort();
    }
    atexit(RemoveScratchDirectory);
    return ScratchDirectory();
}

// Writes a file of the scratch directory; stops the program when it cannot.
inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchDirectory() + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        abort();
    }
    return path;
}
