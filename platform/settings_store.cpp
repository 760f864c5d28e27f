/*
 * Keeps per-user settings as one text file per key, read whole into a list of values and written
 * back whole. A key path is split on backslashes, and each part is checked, lower-cased and joined
 * under the settings root to name a file. Open and Create load that file, and reads search the
 * loaded list by name without regard to letter case. Each write locks the key's folder, reloads
 * the file, puts the value, and replaces the file through a temporary file and a rename. Lines
 * that do not parse are kept as they stand and written back unchanged.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace {

// A key file is a handful of lines; anything much larger is not one of ours.
constexpr std::size_t kMaxKeyFileSize = 1 << 20;

// Folds ASCII only. Other bytes, UTF-8 included, stay as they are, so names that differ only in
// non-ASCII case stay apart.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// A relative XDG_CONFIG_HOME or HOME is ignored, and then the password entry gives the home
// folder. An empty result makes FileForKey refuse every key.
std::string SettingsRoot() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/dorvelt";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.config/dorvelt";
}

bool MakeDirectories(const std::string& dir) {
    // Makes each prefix in turn, with mode 0700. For "/a/b/c" it makes "/a", then "/a/b", then the
    // whole text once find returns npos. EEXIST is accepted for each step, so the last stat checks
    // that the final part really is a folder.
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = dir.find('/', slash + 1);
        std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the whole file; nullopt when it cannot be read or is too large. `missing` tells a
// file that does not exist from one that cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path, bool& missing) {
    missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return std::nullopt;
    }
    std::string data;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The limit counts the bytes about to be appended, so an oversized file fails before its
        // tail is kept. A read interrupted by a signal is retried.
        if (n < 0 || data.size() + static_cast<std::size_t>(n) > kMaxKeyFileSize) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return data;
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces `path` with `data` through a temporary file in the same folder.
bool ReplaceFile(const std::string& path, const std::string& data) {
    std::size_t slash = path.rfind('/');
    // The temporary file sits in the same folder so the rename can replace the key in one step.
    // For ".../x.key" it is ".../.x.key.XXXXXX", and mkostemp fills the Xs in.
    std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // fsync puts the data on disk before the rename points the name at it. A failing close also
    // fails the write.
    bool ok = WriteAll(fd, data) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
    // On any failure the temporary file is removed and the old key file is left as it was.
    unlink(temp.c_str());
    return false;
}

// Parses a quoted text at `pos`; on success `pos` stands after the closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            // A backslash at the end of the line, or before anything other than \, ", n or r,
            // fails the whole parse.
            if (++pos >= line.size()) return false;
            switch (line[pos]) {
                case '\\':
                    c = '\\';
                    break;
                case '"':
                    c = '"';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                default:
                    return false;
            }
        }
        out += c;
    }
    // Running off the end of the line without a closing quote fails.
    return false;
}

// Escapes exactly the four characters ParseQuoted decodes. No newline or unescaped quote reaches
// the file, so any text reads back as written.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + '"';
}

bool ParseHexNumber(std::string_view digits, uint32_t& value) {
    // At most eight digits keeps the value within 32 bits. "ffffffff" gives 0xFFFFFFFF and nine
    // digits are refused, while short forms such as "7" or "A" are accepted.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
        int d = c >= '0' && c <= '9'                 ? c - '0'
                : Lower(c) >= 'a' && Lower(c) <= 'f' ? Lower(c) - 'a' + 10
                                                     : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    value = v;
    return true;
}

// Holds an exclusive lock on a folder for its lifetime.
class FolderLock {
public:
    // Blocks until the folder lock is free, retrying when interrupted. If open or flock fails,
    // IsHeld is false.
    explicit FolderLock(const std::string& path)
        : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        int r;
        do r = flock(fd_, LOCK_EX);
        while (r != 0 && errno == EINTR);
        if (r != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_;
};

// Strips trailing blanks and the \r of a CRLF line end, which is also how verbatim lines are
// written back.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// "Software\VARNO\X" becomes root + "/software/varno/x.key". A refused part (empty as in "a\\b" or
// a trailing backslash, ".", "..", or one holding '/' or NUL) ends the search with an empty
// result, so no part can climb out of the root or add a folder level.
std::string SettingsKey::FileForKey(std::string_view keyPath) {
    std::string root = SettingsRoot();
    if (root.empty() || keyPath.empty()) return {};
    std::string file = root;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = keyPath.find('\\', start);
        std::string_view part =
            keyPath.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
            return {};
        file += '/';
        for (char c : part) file += Lower(c);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The suffix keeps a key's file apart from the folder of its subkeys.
    return file + ".key";
}

bool SettingsKey::Load(const std::string& file, bool missingIsEmpty) {
    bool missing = false;
    std::optional<std::string> data = ReadWholeFile(file, missing);
    values_.clear();
    // values_ is already cleared, so a failed load leaves the key empty. Only a missing file with
    // missingIsEmpty counts as success.
    if (!data) return missing && missingIsEmpty;
    std::string_view rest = *data;
    while (!rest.empty()) {
        std::size_t newline = rest.find('\n');
        std::string_view line = TrimRight(rest.substr(0, newline));
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

        std::optional<Value> value = ParseValueLine(line);
        // Lines that do not parse (comments, hand edits gone wrong) are not values, but they
        // are the user's and are written back as they stand.
        if (value) Put(std::move(*value));
        else values_.push_back(Value{{}, false, 0, true, std::string(line)});
    }
    return true;
}

std::optional<SettingsKey::Value> SettingsKey::ParseValueLine(std::string_view line) {
    Value value;
    std::size_t pos = 0;
    // The name's closing quote must be followed directly by '='.
    if (!ParseQuoted(line, pos, value.name) || pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    std::string_view field = line.substr(pos + 1);
    // Either "dword:" and hex digits to the end of the line, or a quoted text that must end the
    // line exactly. Anything after the closing quote makes the line verbatim.
    if (field.starts_with("dword:")) {
        if (!ParseHexNumber(field.substr(6), value.number)) return std::nullopt;
        value.isNumber = true;
    } else {
        pos = 0;
        if (!ParseQuoted(field, pos, value.text) || pos != field.size()) return std::nullopt;
    }
    return value;
}

void SettingsKey::Put(Value value) {
    for (Value& v : values_) {
        if (!v.verbatim && SameName(v.name, value.name)) {
            // The registry keeps the spelling a value was first written with.
            value.name = std::move(v.name);
            v = std::move(value);
            return;
        }
    }
    values_.push_back(std::move(value));
}

bool SettingsKey::Open(std::string_view keyPath) {
    Close();
    std::string file = FileForKey(keyPath);
    // Open never creates a file, and writable_ stays false from Close, so writes on this key fail.
    if (file.empty() || !Load(file, false)) return false;
    file_ = file;
    return true;
}

bool SettingsKey::Create(std::string_view keyPath) {
    Close();
    std::string file = FileForKey(keyPath);
    // The parent folders are made first, since ReplaceFile needs the folder to exist.
    if (file.empty() || !MakeDirectories(file.substr(0, file.rfind('/')))) return false;
    if (!Load(file, true)) return false;
    struct stat st {};
    // An empty file is written when none exists, so the key exists on disk even before any write.
    if (stat(file.c_str(), &st) != 0 && !ReplaceFile(file, {})) return false;
    file_ = file;
    writable_ = true;
    return true;
}

void SettingsKey::Close() {
    file_.clear();
    writable_ = false;
    values_.clear();
}

// Verbatim lines are skipped, so an unparsed line is never read as a value.
const SettingsKey::Value* SettingsKey::Find(std::string_view name) const {
    for (const Value& v : values_)
        if (!v.verbatim && SameName(v.name, name)) return &v;
    return nullptr;
}

bool SettingsKey::ReadNumber(std::string_view name, uint32_t& value) const {
    const Value* v = Find(name);
    if (!v || !v->isNumber) return false;
    value = v->number;
    return true;
}

bool SettingsKey::ReadText(std::string_view name, std::string& value) const {
    const Value* v = Find(name);
    if (!v || v->isNumber) return false;
    value = v->text;
    return true;
}

bool SettingsKey::Store(Value value) {
    if (!writable_) return false;
    // Another process may be changing the same key: the read, change and replace happen under
    // a lock on the key's folder (the key file itself is replaced, so it cannot carry one).
    FolderLock lock(file_.substr(0, file_.rfind('/')));
    if (!lock.IsHeld()) return false;
    // Start from the file as it is now, so values another process wrote since we opened
    // the key survive.
    if (!Load(file_, true)) return false;
    Put(std::move(value));
    std::string data;
    for (const Value& v : values_) {
        if (v.verbatim) {
            data += v.text + '\n';
            continue;
        }
        data += Quoted(v.name) + "=";
        if (v.isNumber) {
            data += "dword:";
            char hex[9];
            // Takes one nibble at a time from the top, so 4 gives "00000004". The output is always
            // eight lower-case digits, within ParseHexNumber's limit.
            for (int i = 0; i < 8; ++i) hex[i] = "0123456789abcdef"[v.number >> (28 - 4 * i) & 15];
            data.append(hex, 8);
        } else {
            data += Quoted(v.text);
        }
        data += '\n';
    }
    // The folder lock is released when `lock` is destroyed, after the rename has finished.
    return ReplaceFile(file_, data);
}

bool SettingsKey::WriteNumber(std::string_view name, uint32_t value) {
    // The Value fields are, in order: name, isNumber, number, verbatim, text.
    return Store(Value{std::string(name), true, value, false, {}});
}

bool SettingsKey::WriteText(std::string_view name, std::string_view text) {
    return Store(Value{std::string(name), false, 0, false, std::string(text)});
}
