// Preloaded into menu-disk by a test: the second fsync of a file whose name holds ".menu-disk-"
// (a temporary file being written: the image's, then the folder's first) marks that it
// started and then waits, so the test can stop the program while its temporary files exist.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int temporaries = 0;

extern "C" int fsync(int fd) {
    char link[64];
    char name[4096] = {};
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const char* mark = getenv("STALL_FSYNC_MARK");
    if (readlink(link, name, sizeof name - 1) > 0 && strstr(name, ".menu-disk-") != nullptr &&
        mark != nullptr && ++temporaries == 2) {
        close(open(mark, O_WRONLY | O_CREAT, 0644));
        sleep(20);
    }
    return 0;
}
