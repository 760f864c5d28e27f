#include "platform/file_probe.h"

#include <fcntl.h>
#include <unistd.h>

bool OpenOrCreateFile(const char* path) {
    // O_PATH needs no access rights to the file itself, only that it exists.
    int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    close(fd);
    return true;
}
