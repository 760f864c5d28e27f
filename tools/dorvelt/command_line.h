#pragma once
// What the user asked of the dorvelt program, checked before anything talks to a camera.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pictures as a user counts them: "3", "2-7", "all", or a comma list of these.
class PictureSelection {
public:
    // False with a reason when `text` is not a selection.
    bool Parse(std::string_view text, std::string& error);
    // The zero-based indexes for a camera holding `count` pictures, in the order given and
    // without repeats; false with a reason when a number lies beyond the last picture.
    bool Resolve(int count, std::vector<int>& indexes, std::string& error) const;

private:
    struct Range {
        int first;
        int last;
    };
    bool all_ = true;
    std::vector<Range> ranges_;
};

enum class SaveFormat { Raw, Bmp, Jpg };

struct CommandLine {
    std::string command;  // empty when only the overall help was asked for
    bool help = false;
    std::optional<int> port;   // 0 Auto Detect, 1 to 4; unset means the stored choice
    std::string portDevice;    // a device given in place of a port number
    std::optional<int> speed;  // speed list position 0 (Auto Detect) to 5; unset: stored
    PictureSelection pictures;
    std::string outDir;
    SaveFormat format = SaveFormat::Raw;
    std::string folderName;
    std::vector<std::string> files;  // picture files to convert
    std::optional<bool> correction;  // the colour correction for this run; unset: stored
};

// False with a reason when the arguments make no sense.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);

// The help text for one command, or the overview for an empty or unknown name.
std::string HelpText(std::string_view command);
