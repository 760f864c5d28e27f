#pragma once
// Files and directories on the host system. A file is reached through its descriptor. Every
// failing call keeps the system's error number for TakeFileError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Access values: 0 read, 1 write, 2 read and write; 3 is passed to the system unchanged.
// `create` creates a missing file and empties an existing one; otherwise the file must exist.
// Returns the descriptor, or -1.
int OpenFile(const std::string& path, int access, bool create);
void CloseFile(int fd);
// Creates `path` for reading and writing only when nothing of that name exists; -1 otherwise
// (EEXIST when something does).
int CreateNewFile(const std::string& path);
// Origins: 0 from the start, 1 from the current position, 2 from the end. Returns the new
// position, or -1.
int64_t SeekFile(int fd, int64_t offset, int origin);
// Both move up to `count` bytes and return how many moved, or -1 when the first attempt fails.
int64_t ReadFile(int fd, void* buffer, size_t count);
int64_t WriteFile(int fd, const void* buffer, size_t count);
// The same at a position of the file, which leaves the file's own position where it was: one
// call where a seek and a move would take two.
int64_t ReadFileAt(int fd, uint64_t offset, void* buffer, size_t count);
int64_t WriteFileAt(int fd, uint64_t offset, const void* buffer, size_t count);
// A file without write permission for its owner counts as read-only and is not deleted
// (EACCES), as the read-only attribute protects a file on the system these programs came from.
bool DeletePath(const std::string& path);
bool RenamePath(const std::string& from, const std::string& to);

// Creates a new empty file with a hidden temporary name in `folder` (with or without the
// trailing separator) and opens it for reading and writing. Returns the descriptor and fills
// `path`, or returns -1.
int CreateTemporaryFile(const std::string& folder, std::string* path);
// Makes the finished file `from` durable and gives it the name `to`, unless something of that
// name exists already (false, EEXIST): nothing is ever replaced.
bool PublishFile(const std::string& from, const std::string& to);

// What a directory look-up tells of a path. Times are seconds since 1970, UTC.
struct PathInfo {
    std::string name;  // the last component
    bool isDirectory = false;
    bool isRegular = false;  // not a directory, FIFO, device or socket
    uint64_t size = 0;
    int64_t modifyTime = 0;
    int64_t createTime = 0;  // birth time where the file system keeps one, else status change
    int64_t accessTime = 0;
};

bool LookUpPath(const std::string& path, PathInfo* info);

// The entries of a folder whose names match the wildcard pattern (`*` and `?`) of the last
// component of `pattern`, compared without regard to letter case ("dir/*.jpg" finds
// DSC00001.JPG). Sorted by name, so the order is stable.
std::vector<PathInfo> ListFolder(const std::string& pattern);

// Seconds since 1970 as a clock in the local time zone shows them, daylight saving included.
int64_t LocalSeconds(int64_t utcSeconds);

// The error number of this thread's last failed file call; 0 once it has been taken.
int TakeFileError();
