/*
 * Builds the pictures the simulated camera holds. Each picture keeps its pixels, the bytes served
 * for it and two thumbnails, all made from the same pixels. Generated pictures come from a seeded
 * scene, so folder and number alone fix their content. Image files are read as JPEG or BMP and
 * copied to the form's size. Raw data is kept byte for byte with a grey thumbnail. Names and
 * status bytes are set here for built-in pictures and by the caller otherwise.
 */
#include "tools/camsim/picture_store.h"

#include <cstdio>
#include <memory>

#include "codec/thumbnail.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/jpeg_doc_file.h"
#include "raster/dib_raster.h"
#include "raster/image_copy.h"
#include "codec/cam_encoder.h"
#include "codec/headed_jpeg_scan.h"
#include "codec/test_scene.h"
#include "codec/thumbnail_maker.h"

namespace {

constexpr uint8_t kGrey = 128;

// Each thumbnail pixel is the mean of the picture pixels its area covers.
std::vector<uint8_t> ShrinkToThumbnail(const std::vector<uint8_t>& rgb, int width, int height) {
    std::vector<uint8_t> out(kThumbnailRgbBytes);
    for (int ty = 0; ty < kThumbnailHeight; ++ty) {
        // The integer bounds tile the picture with no gap or overlap, and the last bound equals
        // the full side. For 320 columns into 52, column 0 spans x 0 to 5 (1*320/52 = 6), column 1
        // spans 6 to 11 and column 6 spans 36 to 42, so areas are 6 or 7 wide.
        int y0 = ty * height / kThumbnailHeight, y1 = (ty + 1) * height / kThumbnailHeight;
        for (int tx = 0; tx < kThumbnailWidth; ++tx) {
            int x0 = tx * width / kThumbnailWidth, x1 = (tx + 1) * width / kThumbnailWidth;
            unsigned sum[3] = {};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += rgb[(size_t(y) * width + x) * 3 + c];
            unsigned count = unsigned((y1 - y0) * (x1 - x0));
            // Adding half the count before dividing rounds to the nearest value: a sum of 100 over
            // 6 pixels gives (100+3)/6 = 17.
            for (int c = 0; c < 3; ++c)
                out[(size_t(ty) * kThumbnailWidth + tx) * 3 + c] =
                    uint8_t((sum[c] + count / 2) / count);
        }
    }
    return out;
}

// Any failed step (attach, header, raster creation or pixel read) gives false, which lets the
// caller try the next format on the same file.
bool ReadInto(NPXImageDocFile& doc, const NPXFile& file, DibRaster* image) {
    if (!doc.AttachFile(&file) || doc.EnsureInfo(0) != 0) return false;
    return image->Create(doc.GetColorModel(), doc.GetWidth(), doc.GetHeight(),
                         doc.GetPalette()) == kImageOk &&
           doc.Read(image, nullptr) == 0;
}

}  // namespace

int PictureWidth(PictureForm form) {
    // Any form other than kCam gets the JPEG scan size.
    return form == PictureForm::kCam ? kCamPictureSide[0] : kJpegScanSide[0];
}

int PictureHeight(PictureForm form) {
    return form == PictureForm::kCam ? kCamPictureSide[1] : kJpegScanSide[1];
}

SimPicture MakeSimPicture(std::vector<uint8_t> rgb, PictureForm form) {
    SimPicture p;
    p.form = form;
    const int width = PictureWidth(form), height = PictureHeight(form);
    if (form == PictureForm::kCam) {
        p.data = EncodeCamPicture(rgb.data(), kCamQuality).bytes;
    } else {
        p.data = HeadedScanFromJpeg(CompressBaselineJpeg(rgb.data(), width, height,
                                                         kJpegScanQuality));
    }
    // The thumbnails are taken from rgb before it is moved into the picture below; moving it first
    // would leave them nothing to read.
    p.thumbnailRgb = ShrinkToThumbnail(rgb, width, height);
    p.thumbnailYcc = MakeYccThumbnail(p.thumbnailRgb.data());
    p.rgb = std::move(rgb);
    return p;
}

SimPicture RawSimPicture(std::vector<uint8_t> data) {
    SimPicture p;
    p.data = std::move(data);
    // No pixels exist for raw data, so form stays kCam and rgb stays empty; only the thumbnail is
    // filled.
    p.thumbnailRgb.assign(kThumbnailRgbBytes, kGrey);
    p.thumbnailYcc = MakeYccThumbnail(p.thumbnailRgb.data());
    return p;
}

std::string BuiltInName(int number) {
    char name[16];
    // Keeping five digits fits the 16-byte buffer: 7 gives DSC00007.JPG and 123456 gives
    // DSC23456.JPG.
    std::snprintf(name, sizeof name, "DSC%05d.JPG", number % 100000);
    return name;
}

PictureForm MixedForm(int number) {
    return number % 2 ? PictureForm::kCam : PictureForm::kJpegScan;
}

SimPicture BuiltInPicture(int folder, int number, PictureForm form) {
    // Folder 1, picture 2 gives seed 1002.
    uint32_t seed = uint32_t(folder) * 1000 + uint32_t(number);
    SimPicture p = MakeSimPicture(MakeScene(PictureWidth(form), PictureHeight(form), seed), form);
    p.name = BuiltInName(number);
    // Varied status bytes, with low bits the link must clear from the second one.
    p.flag = number % 3 == 0 ? 1 : 0;
    // 0x30 times any number leaves the low nibble 0, so the low nibble is always 5. For picture 1
    // this gives 0x35; for picture 6 it gives 0x125, kept as 0x25.
    p.extra = uint8_t(number * 0x30 + 0x05);
    return p;
}

bool LoadImageRgb(const std::string& path, int width, int height, std::vector<uint8_t>* rgb,
                  std::string* reason) {
    NPXDiskFile file(path);
    if (!file.Exists()) {
        *reason = "no such file";
        return false;
    }
    DibRaster image;
    NPXJPEGImageDocFile jpeg;
    NPXBMPImageDocFile bmp;
    // JPEG is tried first; BMP is tried only if the JPEG reader refuses the file.
    if (!ReadInto(jpeg, file, &image) && !ReadInto(bmp, file, &image)) {
        *reason = "not a BMP or JPEG file this simulator can read";
        return false;
    }
    DibRaster scaled;
    Rect whole{0, 0, int16_t(width), int16_t(height)};
    rgb->resize(size_t(width) * height * 3);
    // The file's pixels are copied into an RGB raster created at the requested size, then read out
    // as rows of width*3 bytes into the presized buffer.
    if (scaled.Create(kKindRgb, width, height, nullptr) != kImageOk ||
        CopyImage(scaled, image, kFormatThree, 0, nullptr) != kImageOk ||
        scaled.GetRows(rgb->data(), width * 3, whole, kFormatThree, 0) != kImageOk) {
        *reason = "cannot scale the picture";
        return false;
    }
    return true;
}
