/*
 * Tests the command-line parsing. Picture selections must resolve to zero-based indexes in the
 * order given and without repeats, malformed selections and arguments must be refused with a
 * non-empty message, and each command named in the overview help must have its own usage text.
 */
#include "tools/dorvelt/command_line.h"

#include <gtest/gtest.h>

namespace {

// Parses and resolves in one step. On failure it returns {-1}, which no successful resolve can
// produce because indexes are never negative, and it passes the message back when asked.
std::vector<int> Resolve(const std::string& text, int count, std::string* error = nullptr) {
    PictureSelection s;
    std::string e;
    std::vector<int> indexes;
    if (!s.Parse(text, e) || !s.Resolve(count, indexes, e)) {
        if (error) *error = e;
        return {-1};
    }
    return indexes;
}

TEST(PictureSelection, CountsFromOne) {
    struct Case {
        const char* text;
        int count;
        std::vector<int> indexes;
    } cases[] = {
        {"all", 3, {0, 1, 2}},        {"all", 0, {}},  {"3", 5, {2}},
        {"2-4", 5, {1, 2, 3}},        {"5-5", 5, {4}}, {"4,1-2", 5, {3, 0, 1}},
        {"1-3,2-4", 5, {0, 1, 2, 3}},  // repeats are saved once
        {"300", 300, {299}},
    };
    // Each case checks order and repeats: "4,1-2" keeps the order given and yields 3, 0, 1.
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.text, c.count), c.indexes) << c.text;
}

TEST(PictureSelection, RefusesWhatIsNoSelection) {
    // Covers the refusal paths of Parse: zero, signs, incomplete ranges, empty parts, non-digits,
    // 65536 above the limit, uppercase ALL, and an 11-digit number refused by its length.
    for (const char* text : {"0", "-3", "3-", "-", "7-2", "", "1,", ",1", "x", "1.5", "+2", "2-+3",
                             "65536", "ALL", "1 2", "99999999999"}) {
        std::string error;
        PictureSelection s;
        EXPECT_FALSE(s.Parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(PictureSelection, NumbersBeyondTheCameraAreErrors) {
    std::string error;
    // "4-9" reports 6, the first picture past the camera's count of 5, not 4 or 9.
    EXPECT_EQ(Resolve("6", 5, &error), std::vector<int>{-1});
    EXPECT_EQ(error, "there is no picture 6: the camera holds 5");
    EXPECT_EQ(Resolve("4-9", 5, &error), std::vector<int>{-1});
    EXPECT_EQ(error, "there is no picture 6: the camera holds 5");
    // An empty camera refuses any number, while "all" resolves to nothing.
    EXPECT_EQ(Resolve("1", 0, &error), std::vector<int>{-1});
}

// Options may come before or after the command, in both the "--opt value" and "--opt=value" forms;
// speed 38400 is list position 3.
TEST(CommandLine, ReadsCommandsAndOptionsInAnyOrder) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(
        {"--port", "3", "get", "2-3", "--format=jpg", "--out", "/tmp/x", "--speed", "38400"}, line,
        error))
        << error;
    EXPECT_EQ(line.command, "get");
    EXPECT_EQ(line.port, 3);
    EXPECT_EQ(line.speed, 3);
    EXPECT_EQ(line.format, SaveFormat::Jpg);
    EXPECT_EQ(line.outDir, "/tmp/x");
    std::vector<int> indexes;
    ASSERT_TRUE(line.pictures.Resolve(5, indexes, error));
    EXPECT_EQ(indexes, (std::vector<int>{1, 2}));

    ASSERT_TRUE(ParseCommandLine({"get", "--tiff-compression", "packbits", "--format", "tif"}, line, error))
        << error;
    EXPECT_EQ(line.format, SaveFormat::Tif);
    EXPECT_EQ(line.tiffCompression, TiffCompression::PackBits);
    ASSERT_TRUE(ParseCommandLine({"get", "--format=tif"}, line, error));
    EXPECT_EQ(line.tiffCompression, TiffCompression::None) << "as the system writes by default";

    // A device path fills portDevice and leaves port unset; "auto" speed is position 0.
    ASSERT_TRUE(ParseCommandLine({"list", "--port=/dev/ttyUSB0", "--speed=auto"}, line, error));
    EXPECT_EQ(line.portDevice, "/dev/ttyUSB0");
    EXPECT_FALSE(line.port.has_value());
    EXPECT_EQ(line.speed, 0);

    ASSERT_TRUE(ParseCommandLine({"info"}, line, error));
    EXPECT_FALSE(line.port.has_value()) << "unset means the stored choice";
    EXPECT_FALSE(line.speed.has_value());

    ASSERT_TRUE(ParseCommandLine({"folder", "DCIM"}, line, error));
    EXPECT_EQ(line.folderName, "DCIM");

    // --help keeps the command so that its own help can be shown; "-h" alone leaves the command
    // empty.
    ASSERT_TRUE(ParseCommandLine({"get", "--help"}, line, error));
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.command, "get");
    ASSERT_TRUE(ParseCommandLine({"-h"}, line, error));
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.command, "");
}

TEST(CommandLine, RefusesWhatACommandDoesNotTake) {
    // Each entry fails for one reason: "COM1" is neither a number nor a path, 32 'F's exceed the
    // 31-character folder name, and demo takes neither --port nor a positional argument.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"fetch"},
        {"get", "1", "2"},
        {"get", "0"},
        {"get", "--format", "tiff"},
        {"get", "--tiff-compression", "lzw"},
        {"get", "--format", "bmp", "--tiff-compression", "lzw"},
        {"get", "--format", "tif", "--tiff-compression", "zip"},
        {"get", "--out"},
        {"get", "--out="},
        {"list", "3"},
        {"list", "--out", "x"},
        {"thumbnails", "--format", "bmp"},
        {"info", "--port", "5"},
        {"info", "--port", "COM1"},
        {"info", "--speed", "4800"},
        {"info", "--verbose"},
        {"folder"},
        {"folder", "A", "B"},
        {"folder", std::string(32, 'F')},
        {"demo", "--port", "1"},
        {"demo", "3"},
    };
    for (const auto& args : bad) {
        CommandLine line;
        std::string error;
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(ParseCommandLine(args, line, error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;
    }
}

TEST(CommandLine, EveryCommandHasItsOwnHelp) {
    std::string overview = HelpText("");
    for (const char* command : {"info", "list", "thumbnails", "get", "folder", "demo"}) {
        std::string help = HelpText(command);
        // rfind with position 0 checks that the help starts with the usage line, and the overview
        // must list each command indented by two spaces.
        EXPECT_EQ(help.rfind(std::string("Usage: dorvelt ") + command, 0), 0u) << command;
        EXPECT_NE(overview.find(std::string("  ") + command), std::string::npos) << command;
    }
}

}  // namespace
