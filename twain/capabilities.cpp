/*
 * Holds the source's capability values and answers DAT_CAPABILITY triplets from them. Request
 * takes the call's data as a TW_CAPABILITY and hands it to Answer, which dispatches on the
 * capability id. Fixed answers get messages with one value, and Enumerated and SetEnumerated work
 * on a list with current and default indexes. XferCount keeps a settable count, and Computed
 * answers lengths and resolutions derived from the NominalGeometry and the current units. Each
 * helper returns an Outcome that Request turns into a return code and condition code, and a
 * container build that fails becomes TWCC_LOWMEMORY.
 */
#include "twain/capabilities.h"

#include <array>
#include <cstring>

#include "platform/memory_block.h"

namespace {

constexpr double kCentimetresPerInch = 2.54;
// The reciprocal of kCentimetresPerInch, used to turn pixels per inch into pixels per centimetre.
constexpr double kInchesPerCentimetre = 0.39370078740157477;

// Answered by CAP_SUPPORTEDCAPS, in this order.
constexpr std::array<TW_UINT16, 17> kSupportedCaps = {
    CAP_PAPERDETECTABLE, CAP_SUPPORTEDCAPS,   CAP_UICONTROLLABLE,   CAP_XFERCOUNT,
    ICAP_BITDEPTH,       ICAP_BITORDER,       ICAP_COMPRESSION,     ICAP_IMAGEFILEFORMAT,
    ICAP_PHYSICALHEIGHT, ICAP_PHYSICALWIDTH,  ICAP_PIXELFLAVOR,     ICAP_PIXELTYPE,
    ICAP_PLANARCHUNKY,   ICAP_UNITS,          ICAP_XFERMECH,        ICAP_XRESOLUTION,
    ICAP_YRESOLUTION,
};

// Only these three messages count as gets. MSG_GETFIRST, MSG_GETNEXT and every other message fall
// outside, so Fixed refuses them.
bool IsGet(TW_UINT16 msg) {
    return msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT;
}

// Builds a list holding the given items in order and leaves the other fields at
// EnumeratedCapability's own initial values. Item order fixes the indexes that SelectFileFormat
// and SET refer to.
EnumeratedCapability Enumeration(std::vector<TW_UINT16> items) {
    EnumeratedCapability values;
    values.items = std::move(items);
    return values;
}

}  // namespace

// Converts through inches: 1024 pixels at 256 per inch is 4 inches, or 10.16 in centimetres. Pixel
// units skip the conversion and put the pixel count in the whole part, while any other unit,
// inches included, gives inches.
TW_FIX32 NominalLength(int pixels, const NominalGeometry& geometry, TW_UINT16 units) {
    double inches = static_cast<double>(pixels) / geometry.resolution;
    switch (units) {
        case TWUN_CENTIMETERS:
            return FloatToFix32(inches * kCentimetresPerInch);
        case TWUN_PIXELS:
            return {static_cast<TW_INT16>(pixels), 0};
        default:
            return FloatToFix32(inches);
    }
}

// Item order fixes the index of each value within its list.
Capabilities::Capabilities()
    : fileFormat_(Enumeration({TWFF_TIFF, TWFF_BMP, TWFF_JFIF})),
      pixelType_(Enumeration({TWPT_RGB})),
      units_(Enumeration({TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS})),
      xferMech_(Enumeration({TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY})) {}

bool Capabilities::SelectFileFormat(TW_UINT32 index) {
    // Keeps currentIndex inside the list, which Current and CurrentFileFormat index without
    // checking.
    if (index >= fileFormat_.items.size()) return false;
    fileFormat_.currentIndex = index;
    return true;
}

TW_UINT16 Capabilities::Request(const CallRecord& call, TW_UINT16& conditionCode,
                                const NominalGeometry& geometry) {
    auto* cap = static_cast<TW_CAPABILITY*>(call.data);
    // A null data pointer is refused like an unknown capability, so it also reports TWCC_BADCAP.
    Outcome outcome = cap ? Answer(*cap, call.msg, geometry) : Outcome::kRefused;
    switch (outcome) {
        case Outcome::kDone:
            conditionCode = TWCC_SUCCESS;
            return TWRC_SUCCESS;
        case Outcome::kNoMemory:
            conditionCode = TWCC_LOWMEMORY;
            return TWRC_FAILURE;
        case Outcome::kRefused:
            break;
    }
    // Every kRefused ends here as TWCC_BADCAP, whether it came from an unknown capability, a
    // refused message or an unreadable container.
    conditionCode = TWCC_BADCAP;
    return TWRC_FAILURE;
}

Capabilities::Outcome Capabilities::Answer(TW_CAPABILITY& cap, TW_UINT16 msg,
                                           const NominalGeometry& geometry) {
    switch (cap.Cap) {
        case CAP_PAPERDETECTABLE:
            return Fixed(cap, msg, TWTY_BOOL, TWTRUE);
        case CAP_UICONTROLLABLE:
            return Fixed(cap, msg, TWTY_BOOL, UiControllable() ? TWTRUE : TWFALSE);
        case ICAP_BITDEPTH:
            return Fixed(cap, msg, TWTY_UINT16, 8);
        case ICAP_BITORDER:
            return Fixed(cap, msg, TWTY_UINT16, TWBO_MSBFIRST);
        case ICAP_COMPRESSION:
            return Fixed(cap, msg, TWTY_UINT16, TWCP_NONE);
        case ICAP_PLANARCHUNKY:
            return Fixed(cap, msg, TWTY_UINT16, TWPC_CHUNKY);
        case ICAP_PIXELFLAVOR:
            // Fixed refuses SET, so nothing here changes pixelFlavor_, and the current and default
            // answers keep their equal initial values.
            return Fixed(cap, msg, TWTY_UINT16,
                         msg == MSG_GETDEFAULT ? pixelFlavorDefault_ : pixelFlavor_);
        case CAP_SUPPORTEDCAPS:
            // The list answers every get message the same way; SET and RESET are refused.
            if (!IsGet(msg)) return Outcome::kRefused;
            return BuildArray(cap, TWTY_UINT16, kSupportedCaps) ? Outcome::kDone
                                                                 : Outcome::kNoMemory;
        case CAP_XFERCOUNT:
            return XferCount(cap, msg);
        case ICAP_IMAGEFILEFORMAT:
            return Enumerated(cap, msg, fileFormat_);
        case ICAP_PIXELTYPE:
            return Enumerated(cap, msg, pixelType_);
        case ICAP_UNITS:
            return Enumerated(cap, msg, units_);
        case ICAP_XFERMECH:
            return Enumerated(cap, msg, xferMech_);
        case ICAP_PHYSICALWIDTH:
            // Physical sizes are recomputed at each request from the current units, so a SET of
            // ICAP_UNITS changes the next answer.
            return Computed(cap, msg, NominalLength(geometry.width, geometry, CurrentUnits()));
        case ICAP_PHYSICALHEIGHT:
            return Computed(cap, msg, NominalLength(geometry.height, geometry, CurrentUnits()));
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION:
            return Computed(cap, msg, Resolution(geometry));
        default:
            return Outcome::kRefused;
    }
}

// Answers only get messages, always with a one-value container. The value travels as 32 bits
// whatever the item type.
Capabilities::Outcome Capabilities::Fixed(TW_CAPABILITY& cap, TW_UINT16 msg, TW_UINT16 itemType,
                                          TW_UINT32 value) {
    if (!IsGet(msg)) return Outcome::kRefused;
    return BuildOneValue(cap, itemType, value) ? Outcome::kDone : Outcome::kNoMemory;
}

Capabilities::Outcome Capabilities::XferCount(TW_CAPABILITY& cap, TW_UINT16 msg) {
    switch (msg) {
        case MSG_SET: {
            // Whatever container the application sends, its first item is the count.
            auto value = ReadSingleValue(cap.hContainer);
            // A container that yields no value leaves the count unchanged.
            if (!value) return Outcome::kRefused;
            // Only the low 16 bits are kept, reinterpreted as signed, with no range check:
            // 0x7FFFFFFE becomes 0xFFFE, which is -2.
            xferCount_ = static_cast<TW_INT16>(*value & 0xFFFF);
            return Outcome::kDone;
        }
        case MSG_RESET:
            // RESET restores the default, then breaks out to answer the new count in a container,
            // unlike an enumeration's RESET.
            xferCount_ = xferCountDefault_;
            break;
        case MSG_GET:
        case MSG_GETCURRENT:
            break;
        case MSG_GETDEFAULT:
            // The cast keeps the count in 16 bits before it is widened to TW_UINT32, so -1 goes
            // out as 0xFFFF rather than sign-extended.
            return Fixed(cap, msg, TWTY_INT16, static_cast<TW_UINT16>(xferCountDefault_));
        default:
            return Outcome::kRefused;
    }
    return BuildOneValue(cap, TWTY_INT16, static_cast<TW_UINT16>(xferCount_))
               ? Outcome::kDone
               : Outcome::kNoMemory;
}

Capabilities::Outcome Capabilities::Enumerated(TW_CAPABILITY& cap, TW_UINT16 msg,
                                               EnumeratedCapability& values) {
    switch (msg) {
        case MSG_GET:
            return BuildEnumeration(cap, values) ? Outcome::kDone : Outcome::kNoMemory;
        case MSG_GETCURRENT:
            return Fixed(cap, msg, values.itemType, values.items[values.currentIndex]);
        case MSG_GETDEFAULT:
            return Fixed(cap, msg, values.itemType, values.items[values.defaultIndex]);
        case MSG_RESET:
            // Answers no container; the caller reads the restored value with a later get.
            values.currentIndex = values.defaultIndex;
            return Outcome::kDone;
        case MSG_SET:
            return SetEnumerated(cap, values);
        default:
            // Other messages, such as MSG_GETFIRST, are accepted and answer nothing.
            return Outcome::kDone;
    }
}

Capabilities::Outcome Capabilities::SetEnumerated(const TW_CAPABILITY& cap,
                                                  EnumeratedCapability& values) {
    std::optional<TW_UINT32> value;
    // Only one-value and enumeration containers are read. Any other container type leaves value
    // empty and is refused.
    if (cap.ConType == TWON_ONEVALUE) {
        value = ReadSingleValue(cap.hContainer);
    } else if (cap.ConType == TWON_ENUMERATION) {
        value = ReadEnumeratedCurrent(cap.hContainer);
    }
    if (!value) return Outcome::kRefused;
    for (TW_UINT32 i = 0; i < values.items.size(); ++i) {
        // Compared as 16-bit values, so an item of 0x10001 matches the list entry 1. A value not
        // in the list leaves the current index unchanged.
        if (values.items[i] == static_cast<TW_UINT16>(*value)) {
            values.currentIndex = i;
            return Outcome::kDone;
        }
    }
    return Outcome::kRefused;
}

Capabilities::Outcome Capabilities::Computed(TW_CAPABILITY& cap, TW_UINT16 msg, TW_FIX32 value) {
    // Fix32Item packs the fixed-point value into the 32-bit item that Fixed stores.
    return Fixed(cap, msg, TWTY_FIX32, Fix32Item(value));
}

TW_FIX32 Capabilities::Resolution(const NominalGeometry& geometry) const {
    // At 256 pixels per inch, centimetres give 256 × 0.3937… ≈ 100.79, and pixel units give 1.
    // Inches or any other unit give 256, cut to a whole number with no fraction.
    switch (CurrentUnits()) {
        case TWUN_CENTIMETERS:
            return FloatToFix32(geometry.resolution * kInchesPerCentimetre);
        case TWUN_PIXELS:
            return {1, 0};
        default:
            return {static_cast<TW_INT16>(geometry.resolution), 0};
    }
}
