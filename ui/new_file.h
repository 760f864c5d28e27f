#pragma once
// New picture files with numbered names such as DSC00001.jpg or ZTC00042.bmp. A new file is
// written under a temporary name in its folder and takes its name only when complete, so an
// interrupted write leaves nothing behind and an existing file is never replaced.
#include <string>
#include <string_view>

// folder + prefix + the number in five digits + "." + extension; the folder ends with the
// separator.
std::string NumberedFileName(const std::string& folder, std::string_view prefix, int number,
                             std::string_view extension);

// The first numbered name, counting from 1 to lastNumber, under which no file exists; an
// empty text when every one is taken.
std::string FreeNumberedFileName(const std::string& folder, std::string_view prefix,
                                 std::string_view extension, int lastNumber);

class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    // Removes the temporary file unless it was published.
    ~NewFile();

    // Creates the temporary file in `folder`, open for writing. Returns 0 or the platform's
    // error number.
    int Create(const std::string& folder);
    const std::string& TemporaryPath() const { return temporary_; }
    // The open descriptor, until Close or Publish.
    int Descriptor() const { return fd_; }
    void Close();

    // Closes the file and gives it the first free numbered name, which goes to `name`.
    // Returns 0 or the platform's error number (EEXIST when every number is taken).
    int PublishNumbered(std::string_view prefix, std::string_view extension, int lastNumber,
                        std::string& name);
    // Closes the file and gives it the name `path` unless something of that name exists.
    // Returns 0 or the platform's error number (EEXIST when the name is taken).
    int Publish(const std::string& path);

private:
    std::string folder_;
    std::string temporary_;
    int fd_ = -1;
};
