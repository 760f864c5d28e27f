/*
 * Converts rows between pixel kinds by looking up a recipe for each kind pair: up to two per-pixel
 * steps and, for palette and bilevel targets, a reduction by a ColorReducer. CreateConverter
 * returns the base PixelConverter, which writes nothing, for pairs whose recipe has no first step,
 * and otherwise a StepConverter holding the recipe, both unowned palettes and the reducer.
 * Unreduced conversions run the steps row by row straight into the destination. Reduced ones build
 * RGB or grey rows in scratch, reduce them, and only then copy or pack them out.
 */
#include "raster/pixel_converter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>

#include "raster/bilevel_reducer.h"
#include "raster/bit_rows.h"
#include "raster/color_reducer.h"
#include "raster/pixel_formulas.h"

namespace {

// One pass over a row from one layout to another.
enum class Step {
    None,
    CopyBits,
    // Copy moves the smaller of the two step sizes per pixel.
    Copy,
    BitsToGrey,
    GreyToRgb,
    IndexToRgb,
    IndexToGrey,
    RgbToGrey,
    // Swap exchanges the first and third bytes of each pixel, so one step serves RGB to BGR and
    // back.
    Swap,
    RgbToHsv,
    HsvToRgb,
    RgbToYcc,
    YccToRgb,
};

// A conversion: a first step from the source, an optional second step in place, and for
// palette and bilevel targets a reduction of the resulting RGB or grey rows.
struct Recipe {
    Step first = Step::None;  // None: the destination is left untouched
    Step then = Step::None;
    // Set only for palette and bilevel targets, which need a reducer.
    bool reduce = false;
};

constexpr int kPreparedWidth = 12288;  // the widest row a reducer prepares for in advance

// The conversion table; nullopt where no converter exists.
std::optional<Recipe> RecipeFor(PixelKind from, PixelKind to) {
    // Kinds outside 0 to 10 have no converter at all.
    if (from < 0 || from > 10 || to < 0 || to > 10) return std::nullopt;
    // Pairs that get this recipe have a converter that leaves the destination as it was.
    const Recipe untouched;
    switch (from) {
        case kKindBilevel:
            switch (to) {
                case kKindBilevel: return Recipe{Step::CopyBits};
                case kKindGray: return Recipe{Step::BitsToGrey};
                // Bilevel goes through grey to RGB, since the palette reducer works on 3-byte
                // rows.
                case kKindPalette: return Recipe{Step::BitsToGrey, Step::GreyToRgb, true};
                case kKindRgb:
                case kKindBgr: return Recipe{Step::BitsToGrey, Step::GreyToRgb};
                case kKindYcc: return std::nullopt;
                default: return untouched;
            }
        case kKindGray:
            switch (to) {
                case kKindBilevel: return Recipe{Step::Copy, Step::None, true};
                case kKindGray: return Recipe{Step::Copy};
                case kKindPalette: return Recipe{Step::GreyToRgb, Step::None, true};
                case kKindRgb:
                case kKindBgr: return Recipe{Step::GreyToRgb};
                case kKindYcc: return std::nullopt;
                default: return untouched;
            }
        case kKindPalette:
            switch (to) {
                case kKindBilevel: return Recipe{Step::IndexToGrey, Step::None, true};
                case kKindGray: return Recipe{Step::IndexToGrey};
                // Even two palette kinds go through RGB and a fresh reduction to the target
                // palette.
                case kKindPalette: return Recipe{Step::IndexToRgb, Step::None, true};
                case kKindRgb: return Recipe{Step::IndexToRgb};
                case kKindBgr: return Recipe{Step::IndexToRgb, Step::Swap};
                case kKindHsv: return Recipe{Step::IndexToRgb, Step::RgbToHsv};
                case kKindYcc: return std::nullopt;
                default: return untouched;
            }
        case kKindRgb:
            switch (to) {
                case kKindBilevel: return Recipe{Step::RgbToGrey, Step::None, true};
                case kKindGray: return Recipe{Step::RgbToGrey};
                case kKindPalette: return Recipe{Step::Copy, Step::None, true};
                case kKindRgb: return Recipe{Step::Copy};
                case kKindBgr: return Recipe{Step::Swap};
                case kKindHsv: return Recipe{Step::RgbToHsv};
                case kKindYcc: return Recipe{Step::RgbToYcc};
                default: return untouched;
            }
        // BGR converts only to RGB and to itself; every other target is left untouched, and YCC
        // has no converter.
        case kKindBgr:
            switch (to) {
                case kKindRgb: return Recipe{Step::Swap};
                case kKindBgr: return Recipe{Step::Copy};
                case kKindYcc: return std::nullopt;
                default: return untouched;
            }
        case kKindHsv:
            switch (to) {
                case kKindPalette: return Recipe{Step::HsvToRgb, Step::None, true};
                case kKindRgb: return Recipe{Step::HsvToRgb};
                case kKindHsv: return Recipe{Step::Copy};
                case kKindYcc: return Recipe{Step::HsvToRgb, Step::RgbToYcc};
                default: return untouched;
            }
        case kKindYcc:
            switch (to) {
                case kKindRgb: return Recipe{Step::YccToRgb};
                case kKindHsv: return Recipe{Step::YccToRgb, Step::RgbToHsv};
                case kKindYcc: return Recipe{Step::Copy};
                default: return std::nullopt;
            }
        default:  // kinds 1, 6, 8 and 10 only copy themselves
            if (to == from) return Recipe{Step::Copy};
            if (to == kKindYcc) return std::nullopt;
            return untouched;
    }
}

// Bytes a pixel of the kind needs at least; 0 for packed bilevel rows.
int PixelBytes(PixelKind kind) {
    switch (kind) {
        case kKindBilevel: return 0;
        case kKindRgb:
        case kKindBgr:
        case kKindHsv:
        case kKindYcc: return 3;
        case kKindFourChannel: return 4;
        default: return 1;
    }
}

bool ReadsIndices(const Recipe& r) {
    return r.first == Step::IndexToRgb || r.first == Step::IndexToGrey;
}

// The mode picks the reducer, and any unlisted mode picks the cube or the screen; allocation
// failure yields a null pointer.
std::unique_ptr<ColorReducer> MakeReducer(PixelKind toKind, int mode) {
    ColorReducer* r;
    if (toKind == kKindPalette) {
        if (mode == kReduceNearest)
            r = new (std::nothrow) NearestReducer;
        else if (mode == kReduceDiffusion)
            r = new (std::nothrow) DiffusionReducer;
        else
            r = new (std::nothrow) CubeReducer;
    } else {
        if (mode == kReduceNearest)
            r = new (std::nothrow) ThresholdReducer;
        else if (mode == kReduceDiffusion)
            r = new (std::nothrow) BilevelDiffusionReducer;
        else
            r = new (std::nothrow) ScreenReducer;
    }
    return std::unique_ptr<ColorReducer>(r);
}

class StepConverter : public PixelConverter {
public:
    StepConverter(PixelKind from, PixelKind to, Recipe recipe, const Palette* fromPalette,
                  const Palette* toPalette, std::unique_ptr<ColorReducer> reducer)
        : from_(from),
          to_(to),
          recipe_(recipe),
          fromPalette_(fromPalette),
          toPalette_(toPalette),
          reducer_(std::move(reducer)) {}

    bool Convert(const uint8_t* source, uint8_t* destination, int rows, int width, int firstRow,
                 int sourceStride, int destinationStride, int sourceStep,
                 int destinationStep) override;

private:
    void PrepareIndexTables();
    void RunStep(Step step, const uint8_t* s, int sStep, uint8_t* d, int dStep, int width) const;
    bool ConvertReduced(const uint8_t* source, uint8_t* destination, int rows, int width,
                        int firstRow, int sourceStride, int destinationStride, int sourceStep,
                        int destinationStep);

    PixelKind from_;
    PixelKind to_;
    Recipe recipe_;
    const Palette* fromPalette_;
    const Palette* toPalette_;
    std::unique_ptr<ColorReducer> reducer_;
    // Index lookups built from the source palette; indices beyond its count read black.
    std::array<RgbTriple, 256> indexColours_{};
    std::array<uint8_t, 256> indexGreys_{};
};

// Rebuilt at every Convert that reads indices, so the lookups follow the source palette's contents
// at call time.
void StepConverter::PrepareIndexTables() {
    std::span<const RgbTriple> colours = fromPalette_->Colours();
    for (size_t i = 0; i < 256; ++i) {
        indexColours_[i] = i < colours.size() ? colours[i] : RgbTriple{};
        const RgbTriple& c = indexColours_[i];
        indexGreys_[i] = GreyOf(c.red, c.green, c.blue);
    }
}

void StepConverter::RunStep(Step step, const uint8_t* s, int sStep, uint8_t* d, int dStep,
                            int width) const {
    // Each pixel callback sees the current s and d, which advance by their own steps.
    auto each = [&](auto&& pixel) {
        for (int k = 0; k < width; ++k, s += sStep, d += dStep) pixel(s, d);
    };
    switch (step) {
        case Step::None:
            return;
        case Step::CopyBits:
            // Packed bilevel rows are copied whole, and the steps are ignored.
            std::memmove(d, s, BilevelRowBytes(width));
            return;
        case Step::Copy:
            // Equal steps copy the row in one memmove, which also works when source and
            // destination are the same rows. With unequal steps, for example 3 and 4, 3 bytes are
            // copied per pixel and the fourth destination byte keeps its value.
            if (sStep == dStep) {
                std::memmove(d, s, static_cast<size_t>(width) * sStep);
                return;
            }
            return each([n = std::min(sStep, dStep)](const uint8_t* p, uint8_t* q) {
                std::memmove(q, p, n);
            });
        case Step::BitsToGrey:
            return BitsToGrey(s, d, dStep, width);
        case Step::GreyToRgb:
            return each([](const uint8_t* p, uint8_t* q) { q[0] = q[1] = q[2] = p[0]; });
        case Step::IndexToRgb:
            return each([this](const uint8_t* p, uint8_t* q) {
                const RgbTriple& c = indexColours_[p[0]];
                q[0] = c.red;
                q[1] = c.green;
                q[2] = c.blue;
            });
        case Step::IndexToGrey:
            return each([this](const uint8_t* p, uint8_t* q) { q[0] = indexGreys_[p[0]]; });
        case Step::RgbToGrey:
            return each([](const uint8_t* p, uint8_t* q) { q[0] = GreyOf(p[0], p[1], p[2]); });
        case Step::Swap:
            return each([](const uint8_t* p, uint8_t* q) {
                // The first byte is saved before writing, so the swap also works in place when s
                // and d are the same.
                uint8_t first = p[0];
                q[1] = p[1];
                q[0] = p[2];
                q[2] = first;
            });
        case Step::RgbToHsv:
            return each(RgbToHsv);
        case Step::HsvToRgb:
            return each(HsvToRgb);
        case Step::RgbToYcc:
            return each(RgbToYcc);
        case Step::YccToRgb:
            return each(YccToRgb);
    }
}

bool StepConverter::Convert(const uint8_t* source, uint8_t* destination, int rows, int width,
                            int firstRow, int sourceStride, int destinationStride, int sourceStep,
                            int destinationStep) {
    // An empty block succeeds without touching the destination.
    if (rows <= 0 || width <= 0) return true;
    // Step widths are checked before anything is written, so a false result here leaves the
    // destination as it was.
    if (sourceStep < PixelBytes(from_) || destinationStep < PixelBytes(to_)) return false;
    if (ReadsIndices(recipe_)) PrepareIndexTables();
    if (recipe_.reduce)
        return ConvertReduced(source, destination, rows, width, firstRow, sourceStride,
                              destinationStride, sourceStep, destinationStep);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = source + static_cast<ptrdiff_t>(r) * sourceStride;
        uint8_t* d = destination + static_cast<ptrdiff_t>(r) * destinationStride;
        RunStep(recipe_.first, s, sourceStep, d, destinationStep, width);
        // The second step runs in place on the destination; Step::None returns at once.
        RunStep(recipe_.then, d, destinationStep, d, destinationStep, width);
    }
    return true;
}

// Palette and bilevel targets: RGB or grey rows are built in the scratch area and reduced
// there; only a complete reduction reaches the destination.
bool StepConverter::ConvertReduced(const uint8_t* source, uint8_t* destination, int rows,
                                   int width, int firstRow, int sourceStride,
                                   int destinationStride, int sourceStep, int destinationStep) {
    bool toPalette = to_ == kKindPalette;
    // Bilevel targets skip this; their reducer was begun once at creation. A failed Begin fails
    // the whole block before scratch is used.
    if (toPalette && !reducer_->Begin(width, toPalette_->Nearest(), toPalette_->Colours()))
        return false;
    // Palette targets work in 3-byte RGB and bilevel targets in 1-byte grey; 4 rows of 100 pixels
    // for a palette take 1200 scratch bytes.
    int bytes = toPalette ? 3 : 1;
    size_t rowBytes = static_cast<size_t>(width) * bytes;
    uint8_t* work = scratch_.Reserve(rowBytes * rows);
    if (!work) return false;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = source + static_cast<ptrdiff_t>(r) * sourceStride;
        uint8_t* w = work + r * rowBytes;
        RunStep(recipe_.first, s, sourceStep, w, bytes, width);
        RunStep(recipe_.then, w, bytes, w, bytes, width);
    }
    // A failed reduction returns false before any destination row is written.
    if (!reducer_->ReduceRows(work, width, static_cast<int>(rowBytes), firstRow, rows))
        return false;
    // The copy-out reads one byte per pixel from the start of each work row, so the reduced result
    // sits in the first width bytes of every row.
    for (int r = 0; r < rows; ++r) {
        const uint8_t* w = work + r * rowBytes;
        uint8_t* d = destination + static_cast<ptrdiff_t>(r) * destinationStride;
        // Copying with a source step of 1 moves one index byte into each destination pixel and
        // leaves any wider bytes as they were.
        if (toPalette)
            RunStep(Step::Copy, w, 1, d, destinationStep, width);
        else
            GreyToBits(w, 1, d, width);
    }
    return true;
}

}  // namespace

PixelConverter::~PixelConverter() = default;

// The base converter writes nothing and always reports success.
bool PixelConverter::Convert(const uint8_t*, uint8_t*, int, int, int, int, int, int, int) {
    return true;
}

std::unique_ptr<PixelConverter> CreateConverter(PixelKind fromKind, const Palette* fromPalette,
                                                PixelKind toKind, const Palette* toPalette,
                                                int mode) {
    std::optional<Recipe> recipe = RecipeFor(fromKind, toKind);
    if (!recipe) return nullptr;
    // Pairs whose recipe has no first step get this do-nothing converter.
    if (recipe->first == Step::None)
        return std::unique_ptr<PixelConverter>(new (std::nothrow) PixelConverter);
    // Index-reading recipes need the source palette to fill their lookup tables.
    if (ReadsIndices(*recipe) && !fromPalette) return nullptr;
    std::unique_ptr<ColorReducer> reducer;
    if (recipe->reduce) {
        if (toKind == kKindPalette && !toPalette) return nullptr;
        reducer = MakeReducer(toKind, mode);
        if (!reducer) return nullptr;
        // Palette reducers learn the nearest-colour table with each block.
        reducer->Begin(kPreparedWidth, nullptr,
                       toKind == kKindPalette ? toPalette->Colours()
                                              : std::span<const RgbTriple>());
    }
    // A failed nothrow allocation here makes CreateConverter return nullptr.
    return std::unique_ptr<PixelConverter>(new (std::nothrow) StepConverter(
        fromKind, toKind, *recipe, fromPalette, toPalette, std::move(reducer)));
}
