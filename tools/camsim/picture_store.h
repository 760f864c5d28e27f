#pragma once
// The pictures a simulated camera holds, each in one of the two forms cameras deliver, with
// its thumbnails in both forms and the status bytes the camera reports for it. The tests
// build the same pictures to know what the camera sent.
#include <cstdint>
#include <string>
#include <vector>

enum class PictureForm {
    kCam,       // the camera's own format, 320 x 240
    kJpegScan,  // a headed baseline JPEG scan, 640 x 480
};

constexpr int kCamPictureSide[2] = {320, 240};
constexpr int kJpegScanSide[2] = {640, 480};
constexpr int kCamQuality = 80;
constexpr int kJpegScanQuality = 85;

struct SimPicture {
    PictureForm form = PictureForm::kCam;
    std::vector<uint8_t> rgb;           // the picture's pixels, rows top first
    std::vector<uint8_t> data;          // what the picture command sends
    std::vector<uint8_t> thumbnailRgb;  // 52 x 36 samples, as the named dialect sends them
    std::vector<uint8_t> thumbnailYcc;  // the YCbCr planes of the other dialects
    std::string name;                   // the file name of the named dialect
    uint8_t flag = 0;                   // first status reply
    uint8_t extra = 0;                  // second status reply
    int kindCode = -1;                  // the "XK" reply; -1 for the form's own code
};

int PictureWidth(PictureForm form);
int PictureHeight(PictureForm form);

// A picture of `rgb`, pixels of the form's size.
SimPicture MakeSimPicture(std::vector<uint8_t> rgb, PictureForm form);
// Data served exactly as given, whatever it holds, with a plain grey thumbnail.
SimPicture RawSimPicture(std::vector<uint8_t> data);

// Folders are counted from 0 and the pictures in a folder from 1.
std::string BuiltInName(int number);
// The form a built-in picture takes when the camera mixes both: odd numbers are CAM data.
PictureForm MixedForm(int number);
// A generated scene, different for every folder and number, with the built-in name and status.
SimPicture BuiltInPicture(int folder, int number, PictureForm form);

// The pixels of a BMP or JPEG file scaled to width x height; false with a reason when the file
// cannot be read.
bool LoadImageRgb(const std::string& path, int width, int height, std::vector<uint8_t>* rgb,
                  std::string* reason);
