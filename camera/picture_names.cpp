/*
 * Rewrites the three-digit picture numbers of a camera name list in place, and reads a picture's
 * number back out of its name.
 */
#include "camera/picture_names.h"

#include "common/name_list.h"

namespace {

constexpr std::size_t kRenumberedLength = 12;
constexpr std::size_t kNumberAt = 5;
// Far above any picture count; keeps the number from overflowing on a run of digits.
constexpr int32_t kNumberLimit = 1000000;

}  // namespace

void RenumberNameList(char* list, std::size_t size) {
    auto names = SplitNameList(list, size);
    // One name of any other length leaves the whole list unchanged, so the list is renumbered all
    // or not at all.
    for (std::string_view name : names)
        if (name.size() != kRenumberedLength) return;
    uint32_t n = 0;
    for (std::string_view name : names) {
        ++n;
        // The name views point into list; their offset from it gives back a writable pointer into
        // the block.
        char* digits = list + (name.data() - list) + kNumberAt;
        // For n = 120 the three characters become '1', '2' and '0'.
        digits[0] = static_cast<char>('0' + n / 100);
        digits[1] = static_cast<char>('0' + n % 100 / 10);
        digits[2] = static_cast<char>('0' + n % 10);
    }
}

int32_t PictureStatusNumber(std::string_view name) {
    int32_t number = 0;
    for (std::size_t i = kNumberAt; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        if (number < kNumberLimit) number = number * 10 + (name[i] - '0');
    return number > 0 ? number - 1 : 0;
}
