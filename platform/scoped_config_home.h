#pragma once
// Test aid: points the settings store at a fresh temporary folder for the life of the object
// and removes the folder afterwards, so tests never touch the user's own settings.
#include <stdlib.h>

#include <filesystem>
#include <string>

class ScopedConfigHome {
public:
    ScopedConfigHome() {
        char pattern[] = "/tmp/dorvelt_config.XXXXXX";
        if (mkdtemp(pattern)) dir_ = pattern;
        const char* old = getenv("XDG_CONFIG_HOME");
        if (old) saved_ = old;
        hadOld_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    ~ScopedConfigHome() {
        if (hadOld_)
            setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string saved_;
    bool hadOld_ = false;
};
