#include "tools/camsim/command_table.h"

#include <span>

namespace {

// The camera's own codes of the speed commands: "CB" for models up to 0x90, "cb" above.
struct SpeedCode {
    uint8_t code;
    unsigned baud;
};
constexpr SpeedCode kUpperSpeeds[] = {{0x2E, 9600}, {0x17, 19200}, {0x0B, 38400}, {0x07, 57600}};
constexpr SpeedCode kLowerSpeeds[] = {
    {0x02, 9600}, {0x04, 19200}, {0x06, 38400}, {0x07, 57600}, {0x08, 115200}};
constexpr uint8_t kLastUpperModel = 0x90;

Response Reply(std::vector<uint8_t> bytes) {
    return Response{Response::Kind::kReply, std::move(bytes), 0};
}

Response Identity(const CameraContent& content, const std::vector<uint8_t>&) {
    return Reply({content.identity, content.identity + 4});
}

Response FolderName(const CameraContent& content, const std::vector<uint8_t>&) {
    std::vector<uint8_t> text(content.folderName.begin(), content.folderName.end());
    text.push_back(0);
    return Reply(std::move(text));
}

Response Data(const CameraContent& content, const std::vector<uint8_t>&) {
    return Response{Response::Kind::kData, content.data, 0};
}

// A speed the camera cannot reach, or a command of the other dialect, goes unanswered.
Response Speed(const CameraContent& content, bool upperDialect, std::span<const SpeedCode> codes,
               uint8_t code) {
    if ((content.Model() <= kLastUpperModel) == upperDialect) {
        for (const SpeedCode& s : codes)
            if (s.code == code && s.baud <= content.highestBaud)
                return {Response::Kind::kNone, {}, s.baud};
    }
    return {Response::Kind::kIgnore, {}, 0};
}

Response UpperSpeed(const CameraContent& content, const std::vector<uint8_t>& parameters) {
    return Speed(content, true, kUpperSpeeds, parameters[0]);
}

Response LowerSpeed(const CameraContent& content, const std::vector<uint8_t>& parameters) {
    return Speed(content, false, kLowerSpeeds, parameters[0]);
}

constexpr CommandSpec kCommands[] = {
    {{'S', 'U'}, 0, Identity},   {{'C', 'G'}, 0, FolderName}, {{'M', 'G'}, 0, Data},
    {{'C', 'B'}, 1, UpperSpeed}, {{'c', 'b'}, 1, LowerSpeed},
};

}  // namespace

const CommandSpec* FindCommand(uint8_t first, uint8_t second) {
    for (const CommandSpec& c : kCommands)
        if (uint8_t(c.letters[0]) == first && uint8_t(c.letters[1]) == second) return &c;
    return nullptr;
}
