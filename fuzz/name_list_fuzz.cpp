// Name lists from the camera: split, renumbered as the link does when it opens, and each
// picture's status number read from its name.
#include <string>

#include "camera/picture_names.h"
#include "common/name_list.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UniqueBlock block = BlockOf(data, size);
    if (!block) return 0;
    RenumberNameList(static_cast<char*>(BlockLock(block).Address()), size);
    for (const std::string& name : NameListOf(block.get())) PictureStatusNumber(name);
    return 0;
}
