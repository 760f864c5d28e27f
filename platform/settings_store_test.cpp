/*
 * Tests the settings store inside the config folder ScopedConfigHome provides, reading the key
 * file directly to check the exact text written. It checks that keys must be created before they
 * can be opened and that names are compared without regard to case. It checks that typed values
 * round-trip awkward text and that writes merge with what others wrote, replace the file whole,
 * and are refused on read-only keys. It also covers hand-edited lines surviving, concurrent
 * writers losing nothing, and paths that name no key being refused.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/scoped_config_home.h"

namespace fs = std::filesystem;

namespace {

constexpr char kKey[] = "Software\\VARNO\\VARNO Digital Camera";

class SettingsStoreTest : public testing::Test {
protected:
    // FileForKey folds case, so every spelling of kKey maps to this one lower-cased file.
    fs::path KeyFile() const { return dir_ / "dorvelt/software/varno/varno digital camera.key"; }

    std::string FileText() const {
        std::ifstream in(KeyFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void WriteFileText(const std::string& text) const {
        fs::create_directories(KeyFile().parent_path());
        std::ofstream(KeyFile(), std::ios::binary) << text;
    }

    ScopedConfigHome home_;
    const fs::path& dir_ = home_.Dir();
};

TEST_F(SettingsStoreTest, MissingKeyCannotBeOpenedUntilCreated) {
    SettingsKey key;
    EXPECT_FALSE(key.Open(kKey));
    EXPECT_FALSE(key.IsOpen());
    ASSERT_TRUE(key.Create(kKey));
    EXPECT_TRUE(fs::is_regular_file(KeyFile()));
    EXPECT_TRUE(key.Open(kKey));
    uint32_t n = 7;
    EXPECT_FALSE(key.ReadNumber("CommPort", n));
    EXPECT_EQ(n, 7u) << "a missing value leaves the caller's value alone";
}

TEST_F(SettingsStoreTest, KeyAndValueNamesIgnoreLetterCase) {
    SettingsKey writer;
    ASSERT_TRUE(writer.Create("Software\\VARNO\\VARNO Digital Camera"));
    ASSERT_TRUE(writer.WriteNumber("CommPort", 3));
    ASSERT_TRUE(writer.WriteNumber("COMMPORT", 4));  // the same value, first spelling kept

    SettingsKey reader;
    ASSERT_TRUE(reader.Open("software\\Varno\\varno DIGITAL camera"));
    uint32_t n = 0;
    ASSERT_TRUE(reader.ReadNumber("commport", n));
    EXPECT_EQ(n, 4u);
    // The file holds a single line: the second write replaced the first value and kept the
    // spelling "CommPort".
    EXPECT_EQ(FileText(), "\"CommPort\"=dword:00000004\n");
}

TEST_F(SettingsStoreTest, ValuesKeepTheirType) {
    SettingsKey key;
    ASSERT_TRUE(key.Create(kKey));
    // Holds a backslash, quotes, a newline, a return and two UTF-8 bytes, each of which must
    // survive the quoting and the splitting into lines.
    const std::string odd = "C:\\ZT \"quoted\"\nsecond line\r\xC3\xA9";
    ASSERT_TRUE(key.WriteText("PhotoFolder", odd));
    // 0xFFFFFFFF checks that all eight hex digits are written and read back.
    ASSERT_TRUE(key.WriteNumber("BaudRate", 0xFFFFFFFF));
    ASSERT_TRUE(key.WriteText("Empty", ""));

    SettingsKey reader;
    ASSERT_TRUE(reader.Open(kKey));
    std::string text = "unchanged";
    uint32_t n = 1;
    EXPECT_FALSE(reader.ReadNumber("PhotoFolder", n)) << "a text is not a number";
    EXPECT_FALSE(reader.ReadText("BaudRate", text)) << "a number is not a text";
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(text, "unchanged");
    ASSERT_TRUE(reader.ReadText("PhotoFolder", text));
    EXPECT_EQ(text, odd);
    ASSERT_TRUE(reader.ReadNumber("BaudRate", n));
    EXPECT_EQ(n, 0xFFFFFFFFu);
    ASSERT_TRUE(reader.ReadText("Empty", text));
    EXPECT_EQ(text, "");
}

TEST_F(SettingsStoreTest, WritesKeepWhatOthersWroteMeanwhile) {
    SettingsKey first, second;
    ASSERT_TRUE(first.Create(kKey));
    // Both keys load the empty file before either writes. Since Store reloads under the folder
    // lock, second's write keeps first's CommPort instead of overwriting it from a stale copy.
    ASSERT_TRUE(second.Create(kKey));
    ASSERT_TRUE(first.WriteNumber("CommPort", 1));
    ASSERT_TRUE(second.WriteNumber("BaudRate", 9600));

    SettingsKey reader;
    ASSERT_TRUE(reader.Open(kKey));
    uint32_t port = 0, baud = 0;
    EXPECT_TRUE(reader.ReadNumber("CommPort", port));
    EXPECT_TRUE(reader.ReadNumber("BaudRate", baud));
    EXPECT_EQ(port, 1u);
    EXPECT_EQ(baud, 9600u);
}

TEST_F(SettingsStoreTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles) {
    SettingsKey key;
    ASSERT_TRUE(key.Create(kKey));
    ASSERT_TRUE(key.WriteNumber("CommPort", 2));
    struct stat before {
    }, after{};
    ASSERT_EQ(stat(KeyFile().c_str(), &before), 0);
    ASSERT_TRUE(key.WriteText("PhotoFolder", "/tmp"));
    ASSERT_EQ(stat(KeyFile().c_str(), &after), 0);
    // A new inode shows the file was renamed over rather than rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino) << "written beside and renamed over, not in place";
    auto entries = fs::directory_iterator(KeyFile().parent_path());
    // One entry in the folder shows the temporary file was renamed, not left behind.
    EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1);
}

TEST_F(SettingsStoreTest, ReadOnlyKeyRefusesWrites) {
    SettingsKey creator;
    ASSERT_TRUE(creator.Create(kKey));
    SettingsKey key;
    // Opened with Open, so the key is read-only; the later reader confirms the failed write added
    // nothing.
    ASSERT_TRUE(key.Open(kKey));
    EXPECT_FALSE(key.WriteNumber("CommPort", 1));
    uint32_t n = 0;
    SettingsKey reader;
    ASSERT_TRUE(reader.Open(kKey));
    EXPECT_FALSE(reader.ReadNumber("CommPort", n));
}

TEST_F(SettingsStoreTest, HandEditedFileKeepsItsGoodLines) {
    // Each line tests a parse rule. A CRLF end is trimmed, and "7" and "A" are short but valid
    // hex, while nine digits and "0x1" are refused. A text may have trailing blanks after its
    // quote but no junk. An unknown escape, a missing quote or an unquoted name makes a line
    // verbatim. The last line needs no newline.
    WriteFileText(
        "; edited by hand\r\n"
        "\"CommPort\"=dword:7\r\n"
        "\"BaudRate\"=dword:123456789\n"    // nine digits: not a 32-bit number
        "\"Color Correction\"=dword:0x1\n"  // not hex digits
        "\"PhotoFolder\"=\"/home/me\"  \n"
        "\"Broken\"=\"no closing quote\n"
        "\"BadEscape\"=\"a\\tb\"\n"
        "CommPort=dword:00000002\n"  // name without quotes
        "\"ConnectOnStartup\"=dword:A\n"
        "\"Trailing\"=\"x\" junk\n"
        "\"Last\"=dword:00000005");  // no final newline
    SettingsKey key;
    ASSERT_TRUE(key.Open(kKey));
    struct Case {
        const char* name;
        bool readable;
        uint32_t number;
    } cases[] = {
        {"CommPort", true, 7},          {"BaudRate", false, 0}, {"Color Correction", false, 0},
        {"ConnectOnStartup", true, 10}, {"Last", true, 5},
    };
    for (const Case& c : cases) {
        uint32_t n = 0;
        EXPECT_EQ(key.ReadNumber(c.name, n), c.readable) << c.name;
        // Unreadable cases expect 0 here, since a failed read must leave n at its starting 0.
        EXPECT_EQ(n, c.number) << c.name;
    }
    std::string text;
    EXPECT_TRUE(key.ReadText("PhotoFolder", text));
    EXPECT_EQ(text, "/home/me");
    for (const char* name : {"Broken", "BadEscape", "Trailing"})
        EXPECT_FALSE(key.ReadText(name, text)) << name;

    // A write changes its own value and leaves every line it cannot read as it stands.
    SettingsKey writer;
    ASSERT_TRUE(writer.Create(kKey));
    // "commport" matches the quoted "CommPort" line, not the unquoted verbatim one, which is
    // written back unchanged.
    ASSERT_TRUE(writer.WriteNumber("commport", 3));
    const std::string after = FileText();
    // Verbatim lines come back trimmed, so the first line returns with "\n" in place of "\r\n".
    for (const char* line : {"; edited by hand\n", "\"BaudRate\"=dword:123456789\n",
                             "\"Broken\"=\"no closing quote\n", "\"Trailing\"=\"x\" junk\n",
                             "CommPort=dword:00000002\n", "\"CommPort\"=dword:00000003\n"})
        EXPECT_NE(after.find(line), std::string::npos) << line;
}

// Three processes each write 60 distinct names into one key at once. If any write replaced the
// file from a stale copy, some values would be lost and the count would fall short of 180.
TEST_F(SettingsStoreTest, WritesFromSeveralProcessesAreNotLost) {
    constexpr int kWriters = 3;
    constexpr int kValues = 60;
    SettingsKey creator;
    ASSERT_TRUE(creator.Create(kKey));
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsKey key;
            bool ok = key.Create(kKey);
            for (int i = 0; ok && i < kValues; ++i)
                ok = key.WriteNumber("V" + std::to_string(w) + "_" + std::to_string(i), i);
            // _exit keeps the forked copy from running static destructors or atexit handlers.
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SettingsKey reader;
    ASSERT_TRUE(reader.Open(kKey));
    int found = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i) {
            uint32_t n = 0;
            found += reader.ReadNumber("V" + std::to_string(w) + "_" + std::to_string(i), n);
        }
    EXPECT_EQ(found, kWriters * kValues);
}

TEST_F(SettingsStoreTest, PathsThatNameNoKeyAreRefused) {
    for (const char* path :
         {"", "Software\\\\VARNO", "Software\\..\\x", ".", "a/b", "Software\\"}) {
        SettingsKey key;
        EXPECT_FALSE(key.Create(path)) << path;
        EXPECT_FALSE(key.Open(path)) << path;
    }
    // A refused path creates no folders either; "a/b" must not leave "dorvelt/a" behind.
    EXPECT_FALSE(fs::exists(dir_ / "dorvelt/a"));
}

TEST_F(SettingsStoreTest, HomeConfigFolderWithoutXdgSetting) {
    // With XDG_CONFIG_HOME unset, the root falls back to HOME + "/.config/dorvelt".
    unsetenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    std::string saved = home ? home : "";
    setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(SettingsKey::FileForKey("A\\B"), (dir_ / ".config/dorvelt/a/b.key").string());
    setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
    EXPECT_EQ(SettingsKey::FileForKey("A\\B"), (dir_ / ".config/dorvelt/a/b.key").string());
    // Puts HOME back as it was, so later tests see the original environment.
    if (home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
