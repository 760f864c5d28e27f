/*
 * Turns the command line into SimOptions in two stages. getopt_long writes camera settings
 * straight into the options and gathers what the camera should hold into a Holdings record. Fill
 * builds the pictures only after every option is read, so --names, --status, --data and image
 * operands may come in any order. ParseSimOptions returns -1 when the simulator should run, 0
 * after --help, 1 when an input file cannot be read and 2 for bad usage.
 */
#include "tools/camsim/sim_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

constexpr int kDefaultPictures = 4;
// The cap on both --pictures and the picture number of --status.
constexpr unsigned long kMostPictures = 65535;

// The %d and %s fields are filled with the default picture count and the fault names, so the text
// follows those definitions.
void Usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: dorvelt-camsim [options] [IMAGE...]\n"
        "Plays a serial camera on a pseudo-terminal and prints the device path.\n"
        "The camera holds generated pictures, then any BMP or JPEG IMAGE files given,\n"
        "each with its thumbnail and status bytes.\n"
        "\n"
        "The camera:\n"
        "  --model BYTE        model byte, which picks the command dialect (default 0x95):\n"
        "                      0xB0 and 0xB1 by two-byte numbers, 0xA0 by file names,\n"
        "                      any other by one-byte numbers; 0xA0 and 0xB1 have folders\n"
        "  --identity HEX      all four identity bytes, e.g. 01950000 (byte 1 is the model;\n"
        "                      a non-zero byte 0 selects the \"Mg\"/\"mg\" picture command)\n"
        "  --facts HEX         the eight facts bytes\n"
        "  --not-in-play-mode  report the camera set to record, not play\n"
        "  --max-baud N        highest line speed the camera takes (default 115200)\n"
        "\n"
        "What it holds:\n"
        "  --folder NAME       a folder; repeat for more, the first is current (default DCIM)\n"
        "  --pictures N        generated pictures in each folder (default %d)\n"
        "  --form FORM         cam, jpeg or mixed (default): how pictures are served, as the\n"
        "                      camera's own format (320 x 240) or as JPEG scans (640 x 480);\n"
        "                      mixed serves odd-numbered pictures in the camera's format\n"
        "  --names A,B,...     file names of the first folder's pictures, in order\n"
        "                      (default DSC00001.JPG, DSC00002.JPG, ...)\n"
        "  --status N=F,E[,K]  status bytes of picture N of the first folder: the first and\n"
        "                      second status replies and, for 0xB0/0xB1, the kind code\n"
        "                      (the other models answer bit 1 of the first by the form)\n"
        "  --data FILE         one picture of FILE's bytes, served exactly as they are, in\n"
        "                      place of the first folder's generated pictures\n"
        "\n"
        "How it talks:\n"
        "  --no-pace           send at once instead of at the line speed\n"
        "  --trailer etx|etb   trailer byte of the data blocks (default etx)\n"
        "  --ignore XY         do not take the two-letter command XY; repeat for more\n"
        "  --cut-lists N       leave the last N bytes off every name list it sends\n"
        "  --fault FAULT       %s\n"
        "  --log FILE          write what happens to FILE, a line per event\n"
        "  --link PATH         also make PATH a symbolic link to the device\n"
        "  --help              show this text\n",
        kDefaultPictures, FaultNames().c_str());
}

// Base 0 accepts decimal, 0x hexadecimal and leading-zero octal: "0x95" gives 149 and "010" gives
// 8. Empty text fails because end stays at text.
bool ParseNumber(const char* text, unsigned long highest, unsigned long* value) {
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 0);
    // strtoul would silently wrap "-1" to a huge value, so a leading minus is refused explicitly.
    if (errno || end == text || *end || v > highest || text[0] == '-') return false;
    *value = v;
    return true;
}

bool ParseHex(const char* text, uint8_t* bytes, std::size_t count) {
    // The text must be exactly two hex digits per byte: four bytes need eight characters.
    if (std::strlen(text) != 2 * count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        char* end = nullptr;
        unsigned long v = std::strtoul(pair, &end, 16);
        // strtoul would accept " 5" or "+5" as 5, so a sign or space in the first place is
        // refused. A bad second character is left in end and fails the *end test. Bytes before a
        // bad pair are already written when false comes back.
        if (*end || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return false;
        bytes[i] = uint8_t(v);
    }
    return true;
}

// Empty parts between separators are kept: "a,,b" gives three parts. A trailing separator adds
// none: "a,b," gives two. Empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file yields empty data and true; only a read error counts as failure.
    return !in.bad();
}

// One --status request; a kindCode of -1 leaves the picture's own kind code in place.
struct StatusOption {
    unsigned long number = 0;
    uint8_t flag = 0, extra = 0;
    int kindCode = -1;
};

// "N=F,E[,K]".
bool ParseStatus(const char* text, StatusOption* s) {
    std::vector<std::string> sides = Split(text, '=');
    // Exactly one '=' is required. "1=" splits into a single part and is refused.
    if (sides.size() != 2 || !ParseNumber(sides[0].c_str(), kMostPictures, &s->number)) return false;
    std::vector<std::string> bytes = Split(sides[1], ',');
    // Two or three byte values only: "2=0x01,0x35,7" sets flag 1, extra 0x35 and kind code 7 for
    // picture 2.
    if (bytes.size() < 2 || bytes.size() > 3) return false;
    unsigned long v[3] = {};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!ParseNumber(bytes[i].c_str(), 0xFF, &v[i])) return false;
    s->flag = uint8_t(v[0]);
    s->extra = uint8_t(v[1]);
    if (bytes.size() == 3) s->kindCode = int(v[2]);
    // Picture numbers count from 1, so 0 is refused after everything else has parsed.
    return s->number >= 1;
}

// What the command line asked the camera to hold, before it is made.
struct Holdings {
    std::vector<std::string> folders;
    unsigned long pictures = kDefaultPictures;
    // Points into argv, like dataPath and images, which stay valid for the whole run.
    const char* form = "mixed";
    std::vector<std::string> names;
    std::vector<StatusOption> statuses;
    const char* dataPath = nullptr;
    std::vector<const char*> images;
};

// Any text other than "cam" or "jpeg" falls back to the mixed rule; the --form case has already
// refused other values.
PictureForm FormOf(const Holdings& h, int number) {
    if (!std::strcmp(h.form, "cam")) return PictureForm::kCam;
    if (!std::strcmp(h.form, "jpeg")) return PictureForm::kJpegScan;
    return MixedForm(number);
}

// Returns -1 to go on, otherwise the exit status.
int Fill(const Holdings& h, CameraContent* c) {
    // Given folders replace the content's folder list entirely; without --folder the list already
    // in the content is kept.
    if (!h.folders.empty()) {
        c->folders.clear();
        for (const std::string& name : h.folders) c->folders.push_back({name, {}});
    }
    // With --data the first folder gets no generated pictures, so the raw data becomes its picture
    // 1.
    for (std::size_t f = h.dataPath ? 1 : 0; f < c->folders.size(); ++f) {
        auto& pictures = c->folders[f].pictures;
        for (unsigned long n = 1; n <= h.pictures; ++n)
            pictures.push_back(BuiltInPicture(int(f), int(n), FormOf(h, int(n))));
    }
    auto& first = c->folders.front().pictures;
    if (h.dataPath) {
        std::vector<uint8_t> data;
        if (!ReadFile(h.dataPath, &data)) {
            std::fprintf(stderr, "dorvelt-camsim: cannot read %s\n", h.dataPath);
            return 1;
        }
        // The raw picture gets the name of picture 1 like a generated first picture would.
        first.push_back(RawSimPicture(std::move(data)));
        first.back().name = BuiltInName(1);
    }
    for (const char* path : h.images) {
        // Images continue the first folder's numbering, for both name and mixed form. After four
        // generated pictures, two images become numbers 5 (odd, CAM data) and 6 (JPEG scan). After
        // --data, the first image is number 2.
        int number = int(first.size() + 1);
        PictureForm form = FormOf(h, number);
        std::vector<uint8_t> rgb;
        std::string reason;
        if (!LoadImageRgb(path, PictureWidth(form), PictureHeight(form), &rgb, &reason)) {
            std::fprintf(stderr, "dorvelt-camsim: %s: %s\n", path, reason.c_str());
            return 1;
        }
        first.push_back(MakeSimPicture(std::move(rgb), form));
        first.back().name = BuiltInName(number);
    }
    // Names are checked only after every picture exists, so they may cover images and the data
    // picture.
    if (h.names.size() > first.size()) {
        std::fprintf(stderr, "dorvelt-camsim: more names than pictures\n");
        return 2;
    }
    // Names replace the first pictures in order; pictures beyond the list keep their built-in
    // names.
    for (std::size_t i = 0; i < h.names.size(); ++i) first[i].name = h.names[i];
    // Statuses are applied in command-line order, so a later --status for the same picture wins.
    for (const StatusOption& s : h.statuses) {
        if (s.number > first.size()) {
            std::fprintf(stderr, "dorvelt-camsim: no picture %lu for --status\n", s.number);
            return 2;
        }
        SimPicture& p = first[s.number - 1];
        p.flag = s.flag;
        p.extra = s.extra;
        if (s.kindCode >= 0) p.kindCode = s.kindCode;
    }
    // -1 tells main to go on and start the camera.
    return -1;
}

}  // namespace

int ParseSimOptions(int argc, char** argv, SimOptions* o) {
    // Values start at 1 and stay far below '?', which getopt_long returns for an unknown option or
    // a missing argument, so no option is mistaken for an error.
    enum {
        kModel = 1, kIdentity, kFacts, kNotInPlayMode, kMaxBaud, kFolder, kPictures, kForm,
        kNames, kStatus, kData, kNoPace, kTrailer, kIgnore, kCutLists, kFault, kLog, kLink, kHelp
    };
    static const option kLong[] = {
        {"model", required_argument, nullptr, kModel},
        {"identity", required_argument, nullptr, kIdentity},
        {"facts", required_argument, nullptr, kFacts},
        {"not-in-play-mode", no_argument, nullptr, kNotInPlayMode},
        {"max-baud", required_argument, nullptr, kMaxBaud},
        {"folder", required_argument, nullptr, kFolder},
        {"pictures", required_argument, nullptr, kPictures},
        {"form", required_argument, nullptr, kForm},
        {"names", required_argument, nullptr, kNames},
        {"status", required_argument, nullptr, kStatus},
        {"data", required_argument, nullptr, kData},
        {"no-pace", no_argument, nullptr, kNoPace},
        {"trailer", required_argument, nullptr, kTrailer},
        {"ignore", required_argument, nullptr, kIgnore},
        {"cut-lists", required_argument, nullptr, kCutLists},
        {"fault", required_argument, nullptr, kFault},
        {"log", required_argument, nullptr, kLog},
        {"link", required_argument, nullptr, kLink},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };
    Holdings holdings;
    CameraContent& content = o->content;
    optind = 0;  // a fresh scan each time, for a test that makes more than one camera
    // The empty short-option string means only the long forms are recognised.
    for (int c; (c = getopt_long(argc, argv, "", kLong, nullptr)) != -1;) {
        unsigned long n = 0;
        bool ok = true;
        switch (c) {
            case kModel:
                // --model and --identity both write byte 1 of the identity, so whichever comes
                // later decides the model.
                ok = ParseNumber(optarg, 0xFF, &n);
                content.identity[1] = uint8_t(n);
                break;
            case kIdentity:
                // ParseHex is given the array's size, so the text must be exactly twice that many
                // digits.
                ok = ParseHex(optarg, content.identity, sizeof content.identity);
                break;
            case kFacts:
                ok = ParseHex(optarg, content.facts, sizeof content.facts);
                break;
            case kNotInPlayMode:
                content.playMode = false;
                break;
            case kMaxBaud:
                // Zero and anything above 4000000 are refused.
                ok = ParseNumber(optarg, 4000000, &n) && n > 0;
                content.highestBaud = unsigned(n);
                break;
            case kFolder:
                holdings.folders.push_back(optarg);
                break;
            case kPictures:
                // Zero is allowed and leaves folders without generated pictures.
                ok = ParseNumber(optarg, kMostPictures, &n);
                holdings.pictures = n;
                break;
            case kForm:
                ok = !std::strcmp(optarg, "cam") || !std::strcmp(optarg, "jpeg") ||
                     !std::strcmp(optarg, "mixed");
                // The text is kept even when invalid; ok is false then, and the run ends below
                // before it is used.
                holdings.form = optarg;
                break;
            case kNames:
                // Each --names replaces the list from an earlier one rather than adding to it.
                holdings.names = Split(optarg, ',');
                break;
            case kStatus: {
                StatusOption s;
                ok = ParseStatus(optarg, &s);
                // The request is stored even when parsing failed; the !ok check below ends the run
                // before Fill sees it.
                holdings.statuses.push_back(s);
                break;
            }
            case kData:
                holdings.dataPath = optarg;
                break;
            case kNoPace:
                o->pacing = false;
                break;
            case kTrailer:
                ok = !std::strcmp(optarg, "etx") || !std::strcmp(optarg, "etb");
                // ETB is 0x17 and ETX is 0x03, the ASCII control codes the option names.
                o->trailer = !std::strcmp(optarg, "etb") ? 0x17 : 0x03;
                break;
            case kIgnore:
                ok = std::strlen(optarg) == 2;
                // Only a two-character argument passes, matching the two letters of a command.
                content.ignored.insert(optarg);
                break;
            case kCutLists:
                // Up to 1 << 20, that is 1048576 bytes.
                ok = ParseNumber(optarg, 1 << 20, &n);
                content.listCut = n;
                break;
            case kFault:
                ok = ParseFault(optarg, &o->faults);
                break;
            case kLog:
                o->logPath = optarg;
                break;
            case kLink:
                o->linkPath = optarg;
                break;
            case kHelp:
                Usage(stdout);
                // Help returns 0 before Fill, so no pictures are generated and main exits at once.
                return 0;
            default:
                ok = false;
                break;
        }
        if (!ok) {
            // For '?' getopt_long has already printed its own message, so only a bad value of a
            // known option is reported here.
            if (c > 0 && c != '?') std::fprintf(stderr, "dorvelt-camsim: bad value: %s\n", optarg);
            Usage(stderr);
            return 2;
        }
    }
    // GNU getopt_long moves operands to the end while scanning, so image paths may sit between
    // options and are collected here in their given order.
    for (int i = optind; i < argc; ++i) holdings.images.push_back(argv[i]);
    // Fill's result becomes the parser's result: -1 to run, or an exit status.
    return Fill(holdings, &content);
}
