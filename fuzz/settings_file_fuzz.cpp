// Settings key files as a user's hand or another program may have left them: read, then
// written back with one value changed, which must keep every line it cannot read.
#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/scoped_temp_dir.h"
#include "platform/settings_store.h"

namespace {

constexpr char kKey[] = "Software\\Fuzz\\Key";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static ScopedTempDir home("dorvelt_fuzz_settings");
    setenv("XDG_CONFIG_HOME", home.Dir().c_str(), 1);
    SettingsKey create;
    return create.Create(kKey) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = SettingsKey::FileForKey(kKey);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    SettingsKey key;
    if (!key.Create(kKey)) return 0;
    uint32_t number = 0;
    std::string text;
    key.ReadNumber("CommPort", number);
    key.ReadText("PhotoFolder", text);
    key.WriteNumber("CommPort", number + 1);
    SettingsKey again;
    if (again.Open(kKey) && !again.ReadNumber("CommPort", number)) __builtin_trap();
    return 0;
}
