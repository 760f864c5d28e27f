#pragma once
// Test aid: a fresh temporary folder for the life of the object, removed with all it holds.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& prefix = "dorvelt_test") {
        std::string pattern = "/tmp/" + prefix + ".XXXXXX";
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~ScopedTempDir() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};
