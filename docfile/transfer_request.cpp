/*
 * Builds and checks palette descriptions: fresh identity numbers, the standard-cube test and
 * conversion to a Palette.
 */
#include "docfile/transfer_request.h"

#include <algorithm>
#include <atomic>
#include <new>

int16_t NextPaletteIdentity() {
    static std::atomic<uint32_t> counter{0};
    // With the cube at 1, the results run 2, 3, ..., 32767 and then wrap after 32766 calls. They
    // are never negative and never 1.
    return static_cast<int16_t>(kCubePaletteIdentity + 1 + counter++ % (INT16_MAX - 1));
}

bool IsStandardCube(const PaletteDescription& palette) {
    if (palette.count < 216) return false;
    for (int i = 0; i < 216; ++i) {
        // Entry 43 gives r = 1, g = 1, b = 1, that is (51, 51, 51). Entry 215 gives (255, 255,
        // 255).
        RgbTriple want{static_cast<uint8_t>(51 * (i / 36)), static_cast<uint8_t>(51 * (i / 6 % 6)),
                       static_cast<uint8_t>(51 * (i % 6))};
        if (palette.entries[i] != want) return false;
    }
    return true;
}

std::unique_ptr<Palette> MakePalette(const PaletteDescription& description) {
    // A negative or oversized count is clamped to 0 to 256, so copy_n stays within the entries.
    int n = std::clamp<int>(description.count, 0, kPaletteDescriptionEntries);
    std::unique_ptr<Palette> palette(new (std::nothrow) Palette(n));
    if (palette) std::copy_n(description.entries, n, palette->entries.begin());
    return palette;
}
