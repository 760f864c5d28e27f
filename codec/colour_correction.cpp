/*
 * Decides on each call whether colour correction is on, from a process-wide atomic override or, by
 * default, from the stored setting. When it is on, rewrites a colour image row by row through
 * PictureToneTable.
 */
#include "codec/colour_correction.h"

#include <atomic>
#include <new>
#include <vector>

#include "codec/tone_tables.h"
#include "common/settings_names.h"
#include "platform/settings_store.h"

namespace {

std::atomic<CorrectionChoice> correctionChoice{CorrectionChoice::kStored};

}  // namespace

void OverrideColorCorrection(CorrectionChoice choice) { correctionChoice.store(choice); }

bool ColorCorrectionEnabled() {
    switch (correctionChoice.load()) {
        case CorrectionChoice::kOn:
            return true;
        case CorrectionChoice::kOff:
            return false;
        case CorrectionChoice::kStored:
            break;
    }
    SettingsKey key;
    uint32_t value = 0;
    // A key that won't open, a missing value or a zero value all count as off.
    return key.Open(kSettingsKeyUpperCase) && key.ReadNumber(kColorCorrectionValue, value) &&
           value != 0;
}

int ApplyColorCorrection(RasterImage& image) {
    if (image.kind != kKindRgb || image.width < 1 || image.height < 1) return 0;
    if (!ColorCorrectionEnabled()) return 0;
    const ChannelFormat format = image.channels & 0x0F;
    // A zero format nibble sizes the row as kFormatThree.
    const int stride = image.width * BytesPerPixel(format ? format : kFormatThree);
    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<size_t>(stride));
    } catch (const std::bad_alloc&) {
        // Without the memory the picture stays as read.
        return 0;
    }
    for (int y = 0; y < image.height; ++y) {
        // Each row is read into the one-row buffer, mapped byte by byte and written back.
        const Rect line{0, static_cast<int16_t>(y), image.width, static_cast<int16_t>(y + 1)};
        image.GetRect(row.data(), stride, line, format, 1);
        for (uint8_t& b : row) b = PictureToneTable[b];
        image.PutRect(row.data(), stride, line, format, 1, 0);
    }
    return 0;
}
