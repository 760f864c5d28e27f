// What a camera, or whatever sits on the serial line instead of one, sends back: the input is
// played from the far end of a pseudo-terminal while the link runs one operation against it.
// The first byte picks the model (and so the dialect), the second the operation and the
// picture it asks about; the rest is the line's bytes.
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "docfile/npx_file.h"
#include "platform/pseudo_terminal.h"
#include "camera/camera_photo_source.h"
#include "tests/link_exchanges.h"

namespace {

constexpr uint8_t kModels[] = {0x80, 0x95, 0x9F, 0xA0, 0xB0, 0xB1};
// What a pseudo-terminal takes in one go without a reader.
constexpr size_t kMaxLineBytes = 4000;

PseudoTerminal gPty;

void Drain(int fd) {
    uint8_t buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The camera's pauses and time-outs, a thousand times shorter.
    setenv("DORVELT_TIME_SCALE", "0.001", 1);
    if (OpenPseudoTerminal(&gPty) != 0) return 1;
    setenv("DORVELT_COM1", gPty.slavePath.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size - 2 > kMaxLineBytes) return 0;
    // A camera whose model is set, as the open sequence would have learned it.
    CameraPhotoSource source;
    source.TakeIdentity({0, kModels[data[0] % sizeof kModels], 0, 0});
    CameraSettings settings{1, int32_t(1 + data[0] / sizeof kModels % 5)};
    source.SetConnection(&settings, sizeof settings);
    CameraLink& link = source.Link();
    if (link.Port().Open(1) != kPortOk) return 0;
    if (size > 2) (void)!write(gPty.master, data + 2, size - 2);

    const int picture = data[1] >> 3;
    std::unique_ptr<NPXFile> file;
    PictureStatus status;
    uint16_t count = 0;
    std::vector<uint8_t> fetched;
    // clang-format off
    switch (data[1] & 7) {
        case 0: FetchData(link, &fetched); break;
        case 1: source.GetPictureCount(count); break;
        case 2: source.GetPictureStatus(status, picture); break;
        case 3: source.GetThumbnail(file, picture); break;
        case 4: source.GetPicture(file, picture, nullptr); break;
        case 5: source.ChangeFolder("B"); break;
        case 6:
            // The whole open sequence, then the named dialect's pictures by its name list.
            link.Port().Close();
            if (source.OpenSequence(1) == kSourceOk && source.GetThumbnail(file, picture) == kSourceOk)
                source.GetPicture(file, picture, nullptr);
            source.Disconnect();
            break;
        default: {
            uint8_t reply[32];
            static const uint8_t kCommand[] = {'S', 'N'};
            link.CommandWithString(kCommand, 2, reply, sizeof reply, 2000);
        }
    }
    // clang-format on
    link.Port().Close();
    // Nothing of this input reaches the next one, in either direction.
    tcflush(gPty.slave, TCIFLUSH);
    Drain(gPty.master);
    return 0;
}
