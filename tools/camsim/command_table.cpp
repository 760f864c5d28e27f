/*
 * Maps each two-letter command to its count of parameter bytes and a handler that reads or changes
 * CameraContent. The handler tells the protocol how to answer: a reply, data sent in blocks, only
 * the echo, a speed change or no answer at all. Handlers get the bytes after the letters. Picture
 * numbers become zero-based indexes of the current folder, and a number with no picture gives
 * zeros, empty data or a refusal byte. Selections stay in CameraContent between commands.
 */
#include "tools/camsim/command_table.h"

#include <algorithm>
#include <span>

namespace {

// The camera's own codes of the speed commands: "CB" for models up to 0x90, "cb" above.
struct SpeedCode {
    uint8_t code;
    unsigned baud;
};
// Each dialect has its own codes; 0x07 is 57600 in both, and only the lower dialect has 115200.
constexpr SpeedCode kUpperSpeeds[] = {{0x2E, 9600}, {0x17, 19200}, {0x0B, 38400}, {0x07, 57600}};
constexpr SpeedCode kLowerSpeeds[] = {
    {0x02, 9600}, {0x04, 19200}, {0x06, 38400}, {0x07, 57600}, {0x08, 115200}};
constexpr uint8_t kLastUpperModel = 0x90;

constexpr uint8_t kPlayModeBit = 0x40;     // in the second byte of the "DS" reply
constexpr uint8_t kJpegStatusBit = 0x02;   // in the "DY" 0x02 reply
constexpr uint8_t kCamKindCode = 0x10;     // "XK" replies
constexpr uint8_t kJpegKindCode = 0x11;
constexpr uint8_t kFirstStatus = 0x02;     // the two status questions
constexpr uint8_t kSecondStatus = 0x05;
// Reply byte for a name that matches no folder or picture; 0 means taken.
constexpr uint8_t kNameRefused = 0x01;

using Parameters = std::vector<uint8_t>;

Response Reply(std::vector<uint8_t> bytes) {
    return Response{Response::Kind::kReply, std::move(bytes), 0};
}

Response Data(std::vector<uint8_t> bytes) {
    return Response{Response::Kind::kData, std::move(bytes), 0};
}

// Nothing beyond the echo; a newBaud of 0 keeps the speed.
Response Taken() {
    return Response{Response::Kind::kNone, {}, 0};
}

// Sizes past 16 bits are clamped: 70000 goes out as FF FF.
std::vector<uint8_t> Be16(std::size_t value) {
    value = std::min<std::size_t>(value, 0xFFFF);
    return {uint8_t(value >> 8), uint8_t(value)};
}

std::vector<uint8_t> Be32(std::size_t value) {
    value = std::min<std::size_t>(value, 0xFFFFFFFF);
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// Picture numbers on the wire count from 1.
int Index(const Parameters& p) {
    // Takes the last byte, so commands that send a question byte first also work; wire number 0
    // gives -1, which no picture has.
    return int(p.back()) - 1;
}

int WideIndex(const Parameters& p) {
    // Reads the last two bytes as big-endian: 0x01 0x02 is picture 258, index 257.
    return (int(p[p.size() - 2]) << 8 | p.back()) - 1;
}

std::string Text(const Parameters& p) {
    // Relies on the protocol having completed the text at its 0.
    return std::string(p.begin(), p.end() - 1);  // without the terminating 0
}

// NUL-terminated names and the empty name that ends the list, less the bytes cut off.
std::vector<uint8_t> NameList(const std::vector<std::string>& names, std::size_t cut) {
    // Names A and BC give A 0 B C 0 0. A cut of 2 leaves A 0 B C, and a cut past the length leaves
    // nothing.
    std::vector<uint8_t> list;
    for (const std::string& name : names) {
        list.insert(list.end(), name.begin(), name.end());
        list.push_back(0);
    }
    list.push_back(0);
    list.resize(list.size() - std::min(cut, list.size()));
    return list;
}

// Returns the first exact name match in the current folder, or -1.
int FindPicture(CameraContent& c, const std::string& name) {
    auto& pictures = c.Current().pictures;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].name == name) return int(i);
    return -1;
}

// An index with no picture gives empty data here and a size of 0 below.
std::vector<uint8_t> PictureData(CameraContent& c, int index) {
    const SimPicture* p = c.Picture(index);
    return p ? p->data : std::vector<uint8_t>();
}

std::size_t PictureSize(CameraContent& c, int index) {
    const SimPicture* p = c.Picture(index);
    return p ? p->data.size() : 0;
}

// --- identity, play mode, facts and the link

Response Identity(CameraContent& c, const Parameters&) {
    return Reply({c.identity, c.identity + 4});
}

Response OlderStatus(CameraContent& c, const Parameters&) {
    // The parameter byte is not looked at.
    return Reply({0x00, uint8_t(c.playMode ? kPlayModeBit : 0)});
}

Response PlayMode(CameraContent& c, const Parameters&) {
    return Reply({uint8_t(c.playMode ? 1 : 0)});
}

Response Facts(CameraContent& c, const Parameters&) {
    return Reply({c.facts, c.facts + 8});
}

Response Np(CameraContent&, const Parameters&) {
    return Reply({0x00});
}

Response LinkChange(CameraContent&, const Parameters&) {
    return Taken();
}

// A speed the camera cannot reach, or a command of the other dialect, goes unanswered.
Response Speed(const CameraContent& content, bool upperDialect, std::span<const SpeedCode> codes,
               uint8_t code) {
    // Models up to 0x90 take only "CB" and later ones only "cb". The default model 0x95 answers cb
    // 0x08 with 115200 but ignores every CB. A found speed at or below highestBaud is returned as
    // newBaud, which the protocol applies on acceptance.
    if ((content.Model() <= kLastUpperModel) == upperDialect) {
        for (const SpeedCode& s : codes)
            if (s.code == code && s.baud <= content.highestBaud)
                return {Response::Kind::kNone, {}, s.baud};
    }
    return {Response::Kind::kIgnore, {}, 0};
}

Response UpperSpeed(CameraContent& content, const Parameters& parameters) {
    return Speed(content, true, kUpperSpeeds, parameters[0]);
}

Response LowerSpeed(CameraContent& content, const Parameters& parameters) {
    return Speed(content, false, kLowerSpeeds, parameters[0]);
}

// --- folders

Response FolderCount(CameraContent& c, const Parameters&) {
    return Reply(Be16(c.folders.size()));
}

Response FolderList(CameraContent& c, const Parameters&) {
    std::vector<std::string> names;
    for (const SimFolder& f : c.folders) names.push_back(f.name);
    return Data(NameList(names, c.listCut));
}

Response CurrentFolder(CameraContent& c, const Parameters&) {
    std::vector<uint8_t> text(c.Current().name.begin(), c.Current().name.end());
    text.push_back(0);
    return Reply(std::move(text));
}

Response PictureNames(CameraContent& c, const Parameters&) {
    std::vector<std::string> names;
    for (const SimPicture& p : c.Current().pictures) names.push_back(p.name);
    return Data(NameList(names, c.listCut));
}

Response ChangeFolder(CameraContent& c, const Parameters& p) {
    std::string name = Text(p);
    for (std::size_t i = 0; i < c.folders.size(); ++i) {
        if (c.folders[i].name == name) {
            c.currentFolder = i;
            // Both selections return to the first picture of the new folder; an unknown name
            // leaves everything as it was.
            c.selectedPicture = c.selectedThumbnail = 0;
            return Reply({0x00});
        }
    }
    return Reply({kNameRefused});
}

// --- counts

Response ByteCount(CameraContent& c, const Parameters&) {
    // A count above 255 reads as 255.
    return Reply({uint8_t(std::min<std::size_t>(c.Current().pictures.size(), 0xFF))});
}

Response WideCount(CameraContent& c, const Parameters&) {
    return Reply(Be16(c.Current().pictures.size()));
}

// --- status

uint8_t StatusReply(CameraContent& c, int index, uint8_t question, bool plain) {
    // A missing picture reads 0, and any question other than 0x02 reads extra. For 0x02 the wide
    // form returns flag as it is, while the plain form sets bit 0x02 from the picture's form: flag
    // 0x03 reads 0x03 for a JPEG scan and 0x01 for any other form.
    const SimPicture* p = c.Picture(index);
    if (!p) return 0;
    if (question != kFirstStatus) return p->extra;
    if (!plain) return p->flag;
    uint8_t kind = p->form == PictureForm::kJpegScan ? kJpegStatusBit : 0;
    return uint8_t((p->flag & ~kJpegStatusBit) | kind);
}

// "DY" carries the question and then a one-byte number; "EY" carries the question and then a
// two-byte number.
Response PlainStatus(CameraContent& c, const Parameters& p) {
    return Reply({StatusReply(c, Index(p), p[0], true)});
}

Response XStatus(CameraContent& c, const Parameters& p) {
    return Reply({StatusReply(c, WideIndex(p), p[0], false)});
}

Response XKind(CameraContent& c, const Parameters& p) {
    const SimPicture* picture = c.Picture(WideIndex(p));
    if (!picture) return Reply({0x00});
    // A set kindCode wins over the code derived from the form.
    if (picture->kindCode >= 0) return Reply({uint8_t(picture->kindCode)});
    return Reply({picture->form == PictureForm::kJpegScan ? kJpegKindCode : kCamKindCode});
}

// --- pictures

Response SelectPicture(CameraContent& c, const Parameters& p) {
    // The index is stored unchecked; later commands answer a bad one with 0 or empty data.
    c.selectedPicture = Index(p);
    return Taken();
}

Response SelectNamedPicture(CameraContent& c, const Parameters& p) {
    // An unknown name selects -1, whereas the thumbnail form refuses it.
    c.selectedPicture = FindPicture(c, Text(p));
    return Taken();
}

Response SelectedSize(CameraContent& c, const Parameters&) {
    // The size is 16-bit here and 32-bit in "XQ".
    return Reply(Be16(PictureSize(c, c.selectedPicture)));
}

Response SelectedPicture(CameraContent& c, const Parameters&) {
    return Data(PictureData(c, c.selectedPicture));
}

Response XSize(CameraContent& c, const Parameters& p) {
    return Reply(Be32(PictureSize(c, WideIndex(p))));
}

Response XSelect(CameraContent& c, const Parameters& p) {
    c.selectedPicture = WideIndex(p);
    return Taken();
}

Response XPicture(CameraContent& c, const Parameters& p) {
    return Data(PictureData(c, WideIndex(p)));
}

// --- thumbnails

Response SelectThumbnail(CameraContent& c, const Parameters& p) {
    c.selectedThumbnail = Index(p);
    return Taken();
}

Response SelectedYccThumbnail(CameraContent& c, const Parameters&) {
    const SimPicture* p = c.Picture(c.selectedThumbnail);
    return Data(p ? p->thumbnailYcc : std::vector<uint8_t>());
}

Response SelectNamedThumbnail(CameraContent& c, const Parameters& p) {
    int index = FindPicture(c, Text(p));
    // An unknown name is refused and the previous selection is kept.
    if (index < 0) return Reply({kNameRefused});
    c.selectedThumbnail = index;
    return Reply({0x00});
}

Response SelectedRgbThumbnail(CameraContent& c, const Parameters&) {
    const SimPicture* p = c.Picture(c.selectedThumbnail);
    return Data(p ? p->thumbnailRgb : std::vector<uint8_t>());
}

Response XThumbnail(CameraContent& c, const Parameters& p) {
    const SimPicture* picture = c.Picture(WideIndex(p));
    return Data(picture ? picture->thumbnailYcc : std::vector<uint8_t>());
}

// The count is the number of parameter bytes after the letters, and kTextParameter means a
// 0-terminated text. Letters are matched case by case, so "MG", "Mg" and "mg" are separate rows.
constexpr CommandTableEntry kCommands[] = {
    {{'S', 'U'}, 0, Identity},
    {{'D', 'S'}, 1, OlderStatus},
    {{'C', 'X'}, 0, PlayMode},
    {{'F', 'T'}, 0, Facts},
    {{'N', 'P'}, 1, Np},
    {{'C', 'H'}, 0, FolderCount},
    {{'C', 'I'}, 0, FolderList},
    {{'C', 'G'}, 0, CurrentFolder},
    {{'C', 'E'}, 0, PictureNames},
    {{'C', 'D'}, kTextParameter, ChangeFolder},
    {{'D', 'O'}, 0, LinkChange},
    {{'Q', 'R'}, 0, LinkChange},
    {{'C', 'B'}, 1, UpperSpeed},
    {{'c', 'b'}, 1, LowerSpeed},
    {{'M', 'P'}, 0, ByteCount},
    {{'C', 'F'}, 0, WideCount},
    {{'X', 'P'}, 0, WideCount},
    {{'D', 'A'}, 1, SelectPicture},
    {{'E', 'I'}, kTextParameter, SelectNamedPicture},
    {{'M', 'Q'}, 0, SelectedSize},
    // The three spellings of the picture command, for the cameras' different families.
    {{'M', 'G'}, 0, SelectedPicture},
    {{'M', 'g'}, 0, SelectedPicture},
    {{'m', 'g'}, 0, SelectedPicture},
    {{'X', 'Q'}, 2, XSize},
    {{'X', 'A'}, 2, XSelect},
    {{'X', 'G'}, 2, XPicture},
    {{'D', 'H'}, 1, SelectThumbnail},
    {{'M', 'K'}, 0, SelectedYccThumbnail},
    {{'C', 'P'}, kTextParameter, SelectNamedThumbnail},
    {{'E', 'F'}, 0, SelectedRgbThumbnail},
    {{'X', 'T'}, 2, XThumbnail},
    {{'D', 'Y'}, 2, PlainStatus},
    {{'E', 'Y'}, 3, XStatus},
    {{'X', 'K'}, 2, XKind},
};

}  // namespace

const CommandTableEntry* FindCommand(uint8_t first, uint8_t second) {
    // Searches linearly; the first row with both bytes equal wins.
    for (const CommandTableEntry& c : kCommands)
        if (uint8_t(c.letters[0]) == first && uint8_t(c.letters[1]) == second) return &c;
    return nullptr;
}
