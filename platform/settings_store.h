#pragma once
// The current user's settings, standing in for a registry: one file per key under
// $XDG_CONFIG_HOME/dorvelt (default ~/.config/dorvelt), holding named values that are either
// a 32-bit number or a text. Key and value names are compared without regard to letter case,
// so "Software\Varno\X" and "Software\VARNO\X" are one key. Every write replaces the file
// through a temporary file and a rename: a crash leaves the old file or the new one.
//
// A key file is plain text, one value a line, in the form of registry export files:
//     "CommPort"=dword:00000004
//     "PhotoFolder"="/home/me/Pictures"
// Inside quotes a backslash escapes '\', '"', and writes a newline as \n, a return as \r.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SettingsKey {
public:
    // Opens an existing key for reading; false when it does not exist or cannot be read.
    bool Open(std::string_view keyPath);
    // Opens the key for reading and writing, creating it (and its parents) when missing.
    bool Create(std::string_view keyPath);
    void Close();
    bool IsOpen() const { return !file_.empty(); }

    // A value that is missing or of the other type cannot be read: the call returns false
    // and leaves `value` as it was.
    bool ReadNumber(std::string_view name, uint32_t& value) const;
    bool ReadText(std::string_view name, std::string& value) const;

    // Only on a key opened with Create. False when the file cannot be replaced.
    bool WriteNumber(std::string_view name, uint32_t value);
    bool WriteText(std::string_view name, std::string_view text);

    // The file that holds `keyPath`, or an empty text when the path cannot name a key (an
    // empty part, "." or "..", a '/', a NUL). Key names are folded to lower case.
    static std::string FileForKey(std::string_view keyPath);

private:
    struct Value {
        std::string name;
        bool isNumber = false;
        uint32_t number = 0;
        bool verbatim = false;  // a line that is no value, kept as `text`
        std::string text;
    };

    // Reads the key's values; a missing file reads as an empty key when `missingIsEmpty`.
    bool Load(const std::string& file, bool missingIsEmpty);
    static std::optional<Value> ParseValueLine(std::string_view line);
    // Adds the value or replaces the one of the same name.
    void Put(Value value);
    bool Store(Value value);
    const Value* Find(std::string_view name) const;

    std::string file_;
    bool writable_ = false;
    std::vector<Value> values_;
};
