#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

thread_local int lastFileError = 0;

void Remember() {
    lastFileError = errno;
}

int64_t StatusChangeTime(const struct stat& st) {
    return st.st_ctim.tv_sec;
}

// Fills `info` from a look-up of `path`; the name is left to the caller.
bool Describe(const std::string& path, PathInfo* info) {
#ifdef STATX_BTIME
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        info->isDirectory = S_ISDIR(sx.stx_mode);
        info->isRegular = S_ISREG(sx.stx_mode);
        info->size = sx.stx_size;
        info->modifyTime = sx.stx_mtime.tv_sec;
        info->accessTime = sx.stx_atime.tv_sec;
        info->createTime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        return true;
    }
    if (errno != ENOSYS) {
        Remember();
        return false;
    }
#endif
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        Remember();
        return false;
    }
    info->isDirectory = S_ISDIR(st.st_mode);
    info->isRegular = S_ISREG(st.st_mode);
    info->size = static_cast<uint64_t>(st.st_size);
    info->modifyTime = st.st_mtim.tv_sec;
    info->accessTime = st.st_atim.tv_sec;
    info->createTime = StatusChangeTime(st);
    return true;
}

}  // namespace

int OpenFile(const std::string& path, int access, bool create) {
    static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR, O_ACCMODE};
    // Descriptors stay out of programs the host application starts. A FIFO or device under a
    // picture's name must not stall the caller: the open and every read or write return at once
    // (regular files are not affected).
    int flags = kAccess[access & 3] | O_CLOEXEC | O_NONBLOCK;
    if (create) flags |= O_CREAT | O_TRUNC;
    int fd;
    do {
        fd = open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Remember();
    return fd;
}

int CreateNewFile(const std::string& path) {
    int fd;
    do {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Remember();
    return fd;
}

void CloseFile(int fd) {
    if (fd >= 0 && close(fd) != 0) Remember();
}

int64_t SeekFile(int fd, int64_t offset, int origin) {
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t pos = lseek(fd, static_cast<off_t>(offset), whence);
    if (pos < 0) Remember();
    return pos;
}

namespace {

// Repeats `move` (a read or write of the bytes not yet moved, given how many moved) until
// `count` bytes have moved, the file ends (a read giving 0) or a call fails.
template <class Move>
int64_t MoveAll(size_t count, Move move) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = move(done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Remember();
            return done ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// A write that moves nothing without an error has failed all the same.
int64_t Written(int64_t done) { return done == 0 ? -1 : done; }

}  // namespace

int64_t ReadFile(int fd, void* buffer, size_t count) {
    auto* p = static_cast<char*>(buffer);
    return MoveAll(count, [&](size_t done) { return read(fd, p + done, count - done); });
}

int64_t WriteFile(int fd, const void* buffer, size_t count) {
    if (count == 0) return 0;
    const auto* p = static_cast<const char*>(buffer);
    return Written(MoveAll(count, [&](size_t done) { return write(fd, p + done, count - done); }));
}

int64_t ReadFileAt(int fd, uint64_t offset, void* buffer, size_t count) {
    auto* p = static_cast<char*>(buffer);
    return MoveAll(count, [&](size_t done) {
        return pread(fd, p + done, count - done, static_cast<off_t>(offset + done));
    });
}

int64_t WriteFileAt(int fd, uint64_t offset, const void* buffer, size_t count) {
    if (count == 0) return 0;
    const auto* p = static_cast<const char*>(buffer);
    return Written(MoveAll(count, [&](size_t done) {
        return pwrite(fd, p + done, count - done, static_cast<off_t>(offset + done));
    }));
}

bool DeletePath(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        Remember();
        return false;
    }
    if (unlink(path.c_str()) == 0) return true;
    Remember();
    return false;
}

bool RenamePath(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    Remember();
    return false;
}

int CreateTemporaryFile(const std::string& folder, std::string* path) {
    std::string prefix = folder.empty() ? "./" : folder;
    if (prefix.back() != '/') prefix += '/';
    // Not mkstemp: a new picture gets the permissions the user's umask gives every new file.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[40];
        std::snprintf(unique, sizeof unique, ".dorvelt-%d-%u.part", static_cast<int>(getpid()),
                      counter.fetch_add(1));
        std::string name = prefix + unique;
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *path = std::move(name);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    Remember();
    return -1;
}

bool PublishFile(const std::string& from, const std::string& to) {
    // Data first, so that a crash cannot leave the final name on an empty file.
    int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        Remember();
        if (fd >= 0) close(fd);
        return false;
    }
    close(fd);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // File systems without the no-replace rename still refuse a link to an existing name.
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return true;
        }
    }
    Remember();
    return false;
}

bool LookUpPath(const std::string& path, PathInfo* info) {
    PathInfo found;
    if (!Describe(path, &found)) return false;
    size_t slash = path.find_last_of('/');
    found.name = slash == std::string::npos ? path : path.substr(slash + 1);
    *info = std::move(found);
    return true;
}

std::vector<PathInfo> ListFolder(const std::string& pattern) {
    std::vector<PathInfo> found;
    size_t slash = pattern.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    std::string wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        Remember();
        return found;
    }
    while (const dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        PathInfo info;
        if (!Describe(folder + name, &info)) continue;  // removed meanwhile
        info.name = std::move(name);
        found.push_back(std::move(info));
    }
    closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const PathInfo& a, const PathInfo& b) { return a.name < b.name; });
    return found;
}

int64_t LocalSeconds(int64_t utcSeconds) {
    time_t t = static_cast<time_t>(utcSeconds);
    struct tm local;
    if (!localtime_r(&t, &local)) return utcSeconds;
    return utcSeconds + local.tm_gmtoff;
}

int TakeFileError() {
    int e = lastFileError;
    lastFileError = 0;
    return e;
}
