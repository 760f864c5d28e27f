#pragma once
// The capability values of the source and the answers to DG_CONTROL / DAT_CAPABILITY.
#include "twain/containers.h"
#include "twain/twain_types.h"

// The picture geometry the source announces, whatever picture is selected.
struct NominalGeometry {
    int width;       // pixels
    int height;      // pixels
    int resolution;  // pixels per inch
};

// A nominal length of `pixels` in the given units.
TW_FIX32 NominalLength(int pixels, const NominalGeometry& geometry, TW_UINT16 units);

class Capabilities {
public:
    Capabilities();

    // Answers one DAT_CAPABILITY triplet; sets the condition code either way.
    TW_UINT16 Request(const CallRecord& call, TW_UINT16& conditionCode,
                      const NominalGeometry& geometry);

    // The current values that other triplets and the transfer limit read.
    TW_UINT16 CurrentUnits() const { return Current(units_); }
    TW_UINT16 CurrentFileFormat() const { return Current(fileFormat_); }
    TW_UINT16 DefaultFileFormat() const { return fileFormat_.items[fileFormat_.defaultIndex]; }
    // False: the source cannot run without its own window.
    bool UiControllable() const { return false; }
    TW_INT16 XferCount() const { return xferCount_; }
    // Makes the file format at `index` of its list current; false for an index not in it.
    bool SelectFileFormat(TW_UINT32 index);

private:
    enum class Outcome { kDone, kRefused, kNoMemory };

    static TW_UINT16 Current(const EnumeratedCapability& values) {
        return values.items[values.currentIndex];
    }
    static Outcome Fixed(TW_CAPABILITY& cap, TW_UINT16 msg, TW_UINT16 itemType, TW_UINT32 value);
    static Outcome Enumerated(TW_CAPABILITY& cap, TW_UINT16 msg, EnumeratedCapability& values);
    static Outcome SetEnumerated(const TW_CAPABILITY& cap, EnumeratedCapability& values);
    Outcome Answer(TW_CAPABILITY& cap, TW_UINT16 msg, const NominalGeometry& geometry);
    Outcome XferCount(TW_CAPABILITY& cap, TW_UINT16 msg);
    Outcome Computed(TW_CAPABILITY& cap, TW_UINT16 msg, TW_FIX32 value);
    TW_FIX32 Resolution(const NominalGeometry& geometry) const;

    TW_INT16 xferCountDefault_ = -1;
    TW_INT16 xferCount_ = -1;
    TW_UINT16 pixelFlavorDefault_ = TWPF_CHOCOLATE;
    TW_UINT16 pixelFlavor_ = TWPF_CHOCOLATE;
    EnumeratedCapability fileFormat_;
    EnumeratedCapability pixelType_;
    EnumeratedCapability units_;
    EnumeratedCapability xferMech_;
};
