// The line speed switch: the camera is told the new speed at the old one, given time to
// switch, and then the port follows.
#include "camera/camera_dialect.h"
#include "camera/camera_link.h"

namespace {

struct LinkSpeed {
    uint32_t baud;
    uint8_t upperCode;  // "CB"; 0 where those models have no such speed
    uint8_t lowerCode;  // "cb"
};

constexpr LinkSpeed kLinkSpeeds[] = {
    {9600, 0x2E, 0x02},  {19200, 0x17, 0x04},  {38400, 0x0B, 0x06},
    {57600, 0x07, 0x07}, {115200, 0x00, 0x08},
};
constexpr int kSpeedCount = 5;
constexpr int kFastestUpperIndex = 4;
constexpr uint32_t kSpeedSettleMs = 200;

}  // namespace

SourceResult CameraLink::SetLinkSpeed(int index) {
    index = index < 1 ? 1 : index > kSpeedCount ? kSpeedCount : index;
    bool upper = UsesUpperSpeedCodes(model_);
    if (upper && index > kFastestUpperIndex) index = kFastestUpperIndex;
    const LinkSpeed& speed = kLinkSpeeds[index - 1];
    uint8_t command[3] = {uint8_t(upper ? 'C' : 'c'), uint8_t(upper ? 'B' : 'b'),
                          upper ? speed.upperCode : speed.lowerCode};
    if (SourceResult r = SendCommand(command, sizeof command)) return r;
    port_.Delay(kSpeedSettleMs);
    PortStatus s = port_.SetSpeed(speed.baud);
    if (s == kPortOk) return kSourceOk;
    SourceResult r = PortResult(s);
    uint32_t refusal = cameraError_;
    // Send the camera back to 9600 baud, in its own dialect's code.
    command[2] = upper ? kLinkSpeeds[0].upperCode : kLinkSpeeds[0].lowerCode;
    SendCommand(command, sizeof command);
    cameraError_ = refusal;
    return r;
}
