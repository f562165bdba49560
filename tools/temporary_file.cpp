/*
 * Creates a uniquely named file from pattern, filling in its X's in place, then sets permissions
 * from the process umask instead of mkstemp's owner-only mode.
 */
#include "tools/temporary_file.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int CreateTemporaryFile(std::string& pattern) {
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return -1;
    }
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        const int error = errno;
        close(fd);
        unlink(pattern.c_str());
        errno = error;
        return -1;
    }
    return fd;
}
