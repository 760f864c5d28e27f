#pragma once
// Test aid: camera picture files (.cam) built from entries, in either byte order, and camera
// pictures to put in them.
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "tools/camsim/cam_encoder.h"
#include "tools/camsim/headed_jpeg_scan.h"
#include "tools/camsim/test_scene.h"

struct CamEntry {
    uint16_t id = 0;
    std::vector<uint8_t> data;
    int64_t statedSize = -1;  // the size the directory states; -1 the data's own
};

inline std::vector<uint8_t> BuildCamFile(const std::vector<CamEntry>& entries, bool bigEndian) {
    std::vector<uint8_t> file = {0x07, 0x20, uint8_t(bigEndian ? 'M' : 'I'),
                                 uint8_t(bigEndian ? 'M' : 'I'), 0, 0};
    auto put16 = [&](uint8_t* p, uint16_t v) { bigEndian ? WriteBe16(p, v) : WriteLe16(p, v); };
    auto put32 = [&](uint8_t* p, uint32_t v) { bigEndian ? WriteBe32(p, v) : WriteLe32(p, v); };
    put16(file.data() + 4, static_cast<uint16_t>(entries.size()));
    for (const CamEntry& entry : entries) {
        uint8_t record[16] = {};
        put16(record, entry.id);
        put32(record + 2, entry.statedSize < 0 ? static_cast<uint32_t>(entry.data.size())
                                               : static_cast<uint32_t>(entry.statedSize));
        file.insert(file.end(), record, record + 16);
    }
    for (const CamEntry& entry : entries) file.insert(file.end(), entry.data.begin(), entry.data.end());
    return file;
}

// The RGB scene that the test pictures show (320 x 240 or 640 x 480, rows top first).
inline std::vector<uint8_t> TestScene(int width, int height) { return MakeScene(width, height, 7); }

// CAM-format data of the scene as a camera writes it into a file of the given byte order:
// the kind word and the three segment lengths in that order.
inline std::vector<uint8_t> CamPictureEntry(bool bigEndian) {
    CamEncodeOptions options;
    options.kindWord = bigEndian ? 0x0300 : 0x0003;
    std::vector<uint8_t> data = EncodeCamPicture(TestScene(320, 240).data(), 75, options).bytes;
    if (!bigEndian) {
        for (size_t at = 2; at < 8; at += 2) WriteLe16(&data[at], ReadBe16(&data[at]));
    }
    return data;
}

inline std::vector<uint8_t> JpegPictureEntry() {
    return CompressBaselineJpeg(TestScene(640, 480).data(), 640, 480, 85);
}

// A thumbnail entry: 52 x 36 RGB of a simple gradient.
inline std::vector<uint8_t> ThumbnailEntry() {
    std::vector<uint8_t> rgb(52 * 36 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 % 251);
    return rgb;
}
