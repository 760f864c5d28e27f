/*
 * Turns dorvelt's argument list into a checked CommandLine and supplies the help texts.
 * ParseCommandLine reads options in any position, takes the first positional word as the command,
 * and checks everything else against that command's row in kCommands, which says which options and
 * arguments the command accepts. PictureSelection::Parse turns picture selections into one-based
 * ranges, and Resolve turns them into zero-based indexes only later, once the camera's picture
 * count is known. ParseNumber is the single number reader, used for both picture numbers and port
 * indexes.
 */
#include "tools/dorvelt/command_line.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr int kMaxPictureNumber = 65535;          // the camera counts its pictures in 16 bits
constexpr std::size_t kMaxFolderNameLength = 31;  // the camera keeps 32 bytes with the NUL

struct Speed {
    const char* text;
    int position;
};
// Positions follow the speed list: position 0 is auto, then the speeds in ascending order, so
// "38400" becomes 3.
constexpr Speed kSpeeds[] = {{"auto", 0},  {"9600", 1},  {"19200", 2},
                             {"38400", 3}, {"57600", 4}, {"115200", 5}};

// One row per command; ParseCommandLine uses the flags to refuse options and arguments that the
// command does not take.
struct CommandRules {
    const char* name;
    bool camera;    // takes --port and --speed
    bool pictures;  // takes PICTURES and --out
    bool format;    // takes --format
    bool folder;    // takes NAME
    bool out;       // takes --out without PICTURES
    bool files;     // takes FILE... and --correction
};
// demo and convert are the only rows with camera false, so they refuse --port and --speed.
constexpr CommandRules kCommands[] = {
    {"info", true, false, false, false, false, false},
    {"list", true, false, false, false, false, false},
    {"thumbnails", true, true, false, false, false, false},
    {"get", true, true, true, false, false, false},
    {"folder", true, false, false, true, false, false},
    {"demo", false, false, false, false, true, false},
    {"convert", false, false, true, false, true, true},
};

// A linear search by exact, case-sensitive name; returns nullptr for an unknown command.
const CommandRules* FindCommand(std::string_view name) {
    for (const CommandRules& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// Accepts only plain decimal digits. Empty text and text longer than 9 characters are refused,
// which keeps every accepted value within int; "99999999999" fails on its length before any
// conversion.
bool ParseNumber(std::string_view text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars must consume the whole text, so "1.5" and "1 2" fail. A leading sign is refused
    // explicitly, so "+2" and "-3" never parse.
    return ec == std::errc() && ptr == end && text[0] != '+' && text[0] != '-';
}

}  // namespace

// Clears any earlier selection first, so a failed parse leaves an empty selection that is not
// "all".
bool PictureSelection::Parse(std::string_view text, std::string& error) {
    all_ = false;
    ranges_.clear();
    // Only the exact lowercase word selects everything; "ALL" is read as a number and fails.
    if (text == "all") {
        all_ = true;
        return true;
    }
    // Each comma-separated part is parsed in turn. An empty part, as in "1," or ",1", fails as not
    // a number.
    for (;;) {
        std::size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        std::size_t dash = part.find('-');
        Range r{};
        // A part without a dash is a single picture, and the comma expression copies first into
        // last. Otherwise both sides of the first dash must be numbers, so "3-", "-3" and "2-+3"
        // fail.
        bool ok = dash == std::string_view::npos
                      ? ParseNumber(part, r.first) && (r.last = r.first, true)
                      : ParseNumber(part.substr(0, dash), r.first) &&
                            ParseNumber(part.substr(dash + 1), r.last);
        // Numbers count from 1 up to 65535, so "65536" fails here. "7-2" passes this check and is
        // refused on the next one as running backwards.
        if (!ok || r.first < 1 || r.last > kMaxPictureNumber) {
            error = "not a picture number or range: \"" + std::string(part) +
                    "\" (use 3, 2-7 or all; pictures count from 1)";
            return false;
        }
        if (r.first > r.last) {
            error = "the range " + std::string(part) + " runs backwards";
            return false;
        }
        ranges_.push_back(r);
        if (comma == std::string_view::npos) return true;
        // Drops the part and its comma, and the loop goes on with the remaining text.
        text.remove_prefix(comma + 1);
    }
}

bool PictureSelection::Resolve(int count, std::vector<int>& indexes, std::string& error) const {
    indexes.clear();
    // all yields the indexes 0 to count-1, and nothing for an empty camera.
    if (all_) {
        for (int i = 0; i < count; ++i) indexes.push_back(i);
        return true;
    }
    for (const Range& r : ranges_) {
        // Ranges are checked against the count one at a time. The message names the first missing
        // picture: for "4-9" with 5 pictures, max(4, 6) gives 6, and for "1" with no pictures,
        // max(1, 1) gives 1.
        if (r.last > count) {
            error = "there is no picture " + std::to_string(std::max(r.first, count + 1)) +
                    ": the camera holds " + std::to_string(count);
            return false;
        }
        // Numbers become zero-based indexes in the order given, and any index already present is
        // skipped, so "1-3,2-4" yields 0, 1, 2, 3. The search is linear over the indexes collected
        // so far.
        for (int n = r.first; n <= r.last; ++n)
            if (std::find(indexes.begin(), indexes.end(), n - 1) == indexes.end())
                indexes.push_back(n - 1);
    }
    return true;
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
    // Resets every field, so a reused CommandLine keeps nothing from an earlier parse; an unset
    // port, speed or correction then means the stored choice.
    line = CommandLine();
    std::vector<std::string> positional;
    bool seenPort = false, seenSpeed = false, seenOut = false, seenFormat = false;
    bool seenCorrection = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // Help is noted and parsing goes on, so errors in the other options are still reported.
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            continue;
        }
        // Anything that does not start with "--" is positional, including single-dash words and
        // values such as "3".
        if (!arg.starts_with("--")) {
            positional.push_back(arg);
            continue;
        }
        std::string value;
        std::size_t equals = arg.find('=');
        // In the "--opt=value" form an empty value is kept and judged by the option itself, so
        // "--out=" is refused.
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        } else if (arg == "--port" || arg == "--speed" || arg == "--out" || arg == "--format" ||
                   arg == "--correction") {
            // Only these five options take the next argument as their value; when one of them
            // comes last, it has no value.
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
        }
        // "auto" means position 0, 1 to 4 means a COM number, and a value starting with "/" is a
        // device path, which leaves port unset.
        if (arg == "--port") {
            seenPort = true;
            int n = 0;
            if (value == "auto")
                line.port = 0;
            else if (ParseNumber(value, n) && n >= 1 && n <= 4)
                line.port = n;
            else if (value.starts_with("/"))
                line.portDevice = value;
            else {
                error = "--port takes auto, 1 to 4 or a device path, not \"" + value + "\"";
                return false;
            }
        } else if (arg == "--speed") {
            seenSpeed = true;
            // The value must match a kSpeeds entry exactly.
            auto it = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                   [&](const Speed& s) { return value == s.text; });
            if (it == std::end(kSpeeds)) {
                error = "--speed takes auto, 9600, 19200, 38400, 57600 or 115200, not \"" + value +
                        "\"";
                return false;
            }
            line.speed = it->position;
        } else if (arg == "--out") {
            seenOut = true;
            if (value.empty()) {
                error = "--out needs a folder";
                return false;
            }
            line.outDir = value;
        } else if (arg == "--format") {
            seenFormat = true;
            if (value == "raw")
                line.format = SaveFormat::Raw;
            else if (value == "bmp")
                line.format = SaveFormat::Bmp;
            else if (value == "jpg")
                line.format = SaveFormat::Jpg;
            else {
                error = "--format takes raw, bmp or jpg, not \"" + value + "\"";
                return false;
            }
        } else if (arg == "--correction") {
            seenCorrection = true;
            if (value != "on" && value != "off") {
                error = "--correction takes on or off, not \"" + value + "\"";
                return false;
            }
            // "on" gives true and "off" gives false.
            line.correction = value == "on";
        } else {
            // Any other "--" word, including "--name=value" with an unknown name, is refused.
            error = "unknown option " + arg;
            return false;
        }
    }

    // With no command, only help alone is accepted, and command stays empty so the overview help
    // is shown.
    if (positional.empty()) {
        if (line.help) return true;
        error = "no command given";
        return false;
    }
    line.command = positional.front();
    positional.erase(positional.begin());
    const CommandRules* rules = FindCommand(line.command);
    // An unknown command is refused even when --help is given.
    if (!rules) {
        error = "unknown command \"" + line.command + "\"";
        return false;
    }
    // Help for a known command skips all the per-command checks, so "get --help 1 2" is accepted.
    if (line.help) return true;

    auto refuse = [&](const std::string& what) {
        error = line.command + " does not take " + what;
        return false;
    };
    // The seen flags record that an option was given even when its value matches a default, so
    // "demo --port auto" is still refused.
    if (!rules->camera && (seenPort || seenSpeed)) return refuse("--port or --speed");
    if (!rules->pictures && !rules->out && seenOut) return refuse("--out");
    if (!rules->format && seenFormat) return refuse("--format");
    // The correction applies where pictures are decoded: camera pictures and camera files.
    if (!rules->files && line.command != "get" && seenCorrection) return refuse("--correction");
    // File commands need at least one file and a conversion format. Raw is the default, so
    // --format bmp or --format jpg must be given.
    if (rules->files) {
        if (positional.empty()) {
            error = line.command + " needs at least one picture file";
            return false;
        }
        if (line.format == SaveFormat::Raw) {
            error = line.command + " needs --format bmp or jpg";
            return false;
        }
        line.files = positional;
        return true;
    }
    // Takes exactly one name of 1 to 31 characters; a 32-character name is refused.
    if (rules->folder) {
        if (positional.size() != 1) {
            error = "folder needs exactly one folder name";
            return false;
        }
        line.folderName = positional.front();
        if (line.folderName.empty() || line.folderName.size() > kMaxFolderNameLength) {
            error = "a camera folder name has 1 to " + std::to_string(kMaxFolderNameLength) +
                    " characters";
            return false;
        }
        return true;
    }
    // With no PICTURES argument, the selection keeps its default of all, because it was reset at
    // the start.
    if (rules->pictures) {
        if (positional.size() > 1) return refuse("more than one PICTURES argument");
        if (positional.size() == 1 && !line.pictures.Parse(positional.front(), error)) return false;
        return true;
    }
    // Commands that take no files, folder or pictures accept no positional argument at all.
    if (!positional.empty()) return refuse("\"" + positional.front() + "\"");
    return true;
}

namespace {

// The shared option text appended to the help of every camera command.
constexpr char kPortAndSpeedHelp[] =
    "  --port auto|1..4|DEVICE  the camera's port: search COM1 to COM4, use one of them, or\n"
    "                           a serial device such as /dev/ttyUSB0 (default: the stored\n"
    "                           choice, \"CommPort\")\n"
    "  --speed auto|9600|19200|38400|57600|115200\n"
    "                           the line speed for pictures and thumbnails; auto tries the\n"
    "                           fastest first (default: the stored choice, \"BaudRate\")\n";

constexpr char kPicturesHelp[] =
    "PICTURES is a picture number as the camera counts them, from 1 (\"3\"), a range\n"
    "(\"2-7\"), \"all\" (the default), or a comma list of these (\"1,4-6\").\n";

constexpr char kSavingHelp[] =
    "Each file is written under a temporary name in the folder and renamed when complete,\n"
    "taking the first free number; an existing file is never replaced. Ctrl-C stops the\n"
    "transfer and leaves no partial file.\n";

}  // namespace

// Each known command gets its own usage text, and an empty or unknown name falls through to the
// overview. demo and convert list their own options instead of the shared port and speed text.
std::string HelpText(std::string_view command) {
    std::string options = std::string("Options:\n") + kPortAndSpeedHelp;
    if (command == "info")
        return "Usage: dorvelt info [--port P] [--speed S]\n\n"
               "Connects to the camera and shows its model byte, command dialect, picture\n"
               "count, facts, current folder and the folders it holds.\n\n" +
               options;
    if (command == "list")
        return "Usage: dorvelt list [--port P] [--speed S]\n\n"
               "Lists every picture in the camera: its number, its size (from the picture's\n"
               "status) and its status flags.\n\n" +
               options;
    if (command == "thumbnails")
        return std::string(
                   "Usage: dorvelt thumbnails [PICTURES] [--out DIR] [--port P] [--speed S]\n\n"
                   "Saves the thumbnails of the chosen pictures as BMP files THM00001.bmp,\n"
                   "THM00002.bmp, ... in DIR (default: the current folder).\n\n") +
               kPicturesHelp + "\n" + kSavingHelp + "\n" + options +
               "  --out DIR                the folder to save into\n";
    if (command == "get")
        return std::string(
                   "Usage: dorvelt get [PICTURES] [--out DIR] [--format raw|bmp|jpg] [--port P] "
                   "[--speed S]\n\n"
                   "Saves the chosen pictures as ZTC00001, ZTC00002, ... in DIR (default: the\n"
                   "current folder). raw (the default) keeps each picture's file as the camera\n"
                   "delivers it: BMP for the camera's own format, JPEG for scans; bmp and jpg\n"
                   "convert.\n\n") +
               kPicturesHelp + "\n" + kSavingHelp + "\n" + options +
               "  --out DIR                the folder to save into\n"
               "  --format raw|bmp|jpg     the file format to save\n"
               "  --correction on|off      the colour correction of bmp and jpg pictures\n"
               "                           (default: the stored \"Color Correction\")\n";
    if (command == "convert")
        return "Usage: dorvelt convert FILE... --format bmp|jpg [--out DIR] [--correction on|off]\n\n"
               "Converts picture files (.cam camera files, BMP, JPEG, and any other format the\n"
               "source reads) into BMP or JPEG files of the same name with the new extension,\n"
               "beside each file or in DIR. An existing file is never replaced: the program\n"
               "names it and goes on with the next. Camera files are colour-corrected when\n"
               "the correction is on; other files never are.\n\n"
               "Options:\n"
               "  --format bmp|jpg         the file format to write\n"
               "  --out DIR                the folder to write into\n"
               "  --correction on|off      the colour correction (default: the stored\n"
               "                           \"Color Correction\")\n";
    if (command == "folder")
        return "Usage: dorvelt folder NAME [--port P] [--speed S]\n\n"
               "Makes NAME the camera's current folder (cameras with folders only).\n\n" +
               options;
    if (command == "demo")
        return "Usage: dorvelt demo [--out DIR]\n\n"
               "Starts the camera simulator dorvelt-camsim with its built-in pictures on a\n"
               "pseudo-terminal, points COM1 at it and saves every picture into DIR (default:\n"
               "./pictures), printing what it saved. Needs no camera.\n\n"
               "Options:\n"
               "  --out DIR                the folder to save into\n";
    return std::string(
               "Usage: dorvelt COMMAND [ARGUMENTS] [--port P] [--speed S]\n\n"
               "Fetches pictures and thumbnails from a serial-line digital still camera.\n\n"
               "Commands:\n"
               "  info                     connect and describe the camera\n"
               "  list                     list the pictures with their size and flags\n"
               "  thumbnails [PICTURES]    save thumbnails as BMP files\n"
               "  get [PICTURES]           save pictures\n"
               "  folder NAME              change the camera's current folder\n"
               "  convert FILE...          convert picture files (.cam included) to BMP or JPEG\n"
               "  demo                     all of this against the built-in camera simulator\n\n") +
           options +
           "  --help                   this text; dorvelt COMMAND --help for one command\n\n" +
           kPicturesHelp +
           "\nCOM1 to COM4 are /dev/ttyS0 to /dev/ttyS3 unless the values \"COM1\" ... of\n"
           "~/.config/dorvelt/ports.key (as \"COM1\"=\"/dev/ttyUSB0\") or the environment\n"
           "variables DORVELT_COM1 ... DORVELT_COM4 name other devices.\n";
}
