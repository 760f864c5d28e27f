/*
 * Builds five-digit numbered file names and writes new files under a temporary name in their
 * target folder before giving them a final name. A NewFile is used in order: Create, writes
 * through Descriptor, then Publish or PublishNumbered. The destructor closes the file and deletes
 * the temporary one if it was never published. Failures come back as the platform error read by
 * TakeFileError.
 */
#include "ui/new_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/file.h"

namespace {

// Any failed lookup counts as a free name. Taking the error keeps it from being reported by a
// later call.
bool Exists(const std::string& path) {
    PathInfo info;
    if (LookUpPath(path, &info)) return true;
    TakeFileError();  // a free name is no failure
    return false;
}

}  // namespace

std::string NumberedFileName(const std::string& folder, std::string_view prefix, int number,
                             std::string_view extension) {
    char digits[16];
    // %05d pads to five digits, so 1 gives "00001"; larger numbers just use more digits, and 16
    // bytes hold any int.
    std::snprintf(digits, sizeof digits, "%05d", number);
    return folder + std::string(prefix) + digits + "." + std::string(extension);
}

std::string FreeNumberedFileName(const std::string& folder, std::string_view prefix,
                                 std::string_view extension, int lastNumber) {
    // A lastNumber below 1 returns the empty text at once.
    for (int n = 1; n <= lastNumber; ++n) {
        std::string name = NumberedFileName(folder, prefix, n, extension);
        if (!Exists(name)) return name;
    }
    return {};
}

NewFile::~NewFile() {
    Close();
    // Publishing clears temporary_, so a published file is never deleted here.
    if (!temporary_.empty()) {
        DeletePath(temporary_);
        TakeFileError();
    }
}

int NewFile::Create(const std::string& folder) {
    folder_ = folder;
    // The separator lets NumberedFileName join folder and name directly; an empty folder is left
    // empty.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    fd_ = CreateTemporaryFile(folder_, &temporary_);
    // On failure fd_ stays negative, so Close and the destructor do not touch it.
    return fd_ >= 0 ? 0 : TakeFileError();
}

void NewFile::Close() {
    if (fd_ >= 0) CloseFile(fd_);
    // Reset so a second Close or the destructor does not close the descriptor again.
    fd_ = -1;
}

int NewFile::Publish(const std::string& path) {
    Close();
    // On failure temporary_ is kept, so the destructor still removes the file.
    if (!PublishFile(temporary_, path)) return TakeFileError();
    temporary_.clear();
    return 0;
}

int NewFile::PublishNumbered(std::string_view prefix, std::string_view extension, int lastNumber,
                             std::string& name) {
    Close();
    // The lookup skips names already known to be taken; PublishFile then settles each remaining
    // one.
    for (int n = 1; n <= lastNumber; ++n) {
        std::string candidate = NumberedFileName(folder_, prefix, n, extension);
        if (Exists(candidate)) continue;
        if (PublishFile(temporary_, candidate)) {
            temporary_.clear();
            name = std::move(candidate);
            return 0;
        }
        // Taken since we looked (or a link that leads nowhere): try the next number.
        if (int error = TakeFileError(); error != EEXIST) return error;
    }
    // Reached when every number was taken, or at once when lastNumber is below 1; `name` is then
    // untouched.
    return EEXIST;
}
