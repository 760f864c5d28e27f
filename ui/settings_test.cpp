/*
 * Tests the settings functions against a per-test settings home. Values are stored directly
 * through the upper-case key and read back through the mixed-case key, so these tests depend on
 * both names reaching one store. The cases cover the speed list in both directions, the defaults
 * of each page when nothing is stored, fallback one value at a time, folder length limits, the
 * exact text written, the folder shared between the two pages, and a store that cannot be written.
 */
#include "ui/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/scoped_config_home.h"
#include "platform/settings_store.h"

namespace fs = std::filesystem;

namespace {

class SettingsTest : public testing::Test {
protected:
    // An ASSERT in these helpers returns only from the helper, and the test goes on.
    static void StoreNumber(const char* name, uint32_t value) {
        SettingsKey key;
        ASSERT_TRUE(key.Create(kSettingsKeyUpperCase));
        ASSERT_TRUE(key.WriteNumber(name, value));
    }
    static void StoreText(const char* name, const std::string& value) {
        SettingsKey key;
        ASSERT_TRUE(key.Create(kSettingsKeyUpperCase));
        ASSERT_TRUE(key.WriteText(name, value));
    }
    static uint32_t StoredNumber(const char* name) {
        SettingsKey key;
        // A successful read overwrites this value; the EXPECT below checks that the read happened.
        uint32_t value = 0xDEADBEEF;
        EXPECT_TRUE(key.Open(kSettingsKeyMixedCase));
        EXPECT_TRUE(key.ReadNumber(name, value)) << name;
        return value;
    }

    ScopedConfigHome home_;
    // It refers to the path of `home_`, which is declared first and so is built first.
    const fs::path& dir_ = home_.Dir();
};

TEST(SettingsSpeedList, MapsBothWays) {
    struct Case {
        uint32_t speed;
        int position;
    } cases[] = {{0, 0},     {9600, 1},   {19200, 2}, {38400, 3},
                 {57600, 4}, {115200, 5}, {4800, 6},  {230400, 6}};
    for (const Case& c : cases) EXPECT_EQ(SpeedToListPosition(c.speed), c.position) << c.speed;
    // The listed positions map to a speed and back to the same position.
    for (int position = 0; position <= 5; ++position)
        EXPECT_EQ(SpeedToListPosition(ListPositionToSpeed(position)), position);
    for (int position : {-1, 6, 99}) EXPECT_EQ(ListPositionToSpeed(position), 230400u);
}

TEST_F(SettingsTest, EmptyStoreGivesEachPageItsDefaults) {
    CameraPageSettings camera = ReadCameraPageSettings();
    EXPECT_EQ(camera.portIndex, 0);
    // The two pages use different default speeds: 115200 gives position 5, and 57600 gives
    // position 4.
    EXPECT_EQ(camera.speedIndex, 5) << "115200 for the Camera page";
    EXPECT_FALSE(camera.connectOnStartup);

    SetupPageSettings setup = ReadSetupPageSettings();
    EXPECT_EQ(setup.portPosition, 0);
    EXPECT_EQ(setup.speedPosition, 4) << "57600 for the Setup page";
    EXPECT_EQ(setup.photoFolder, "C:\\ZT");
    EXPECT_FALSE(setup.colorCorrection);
    EXPECT_EQ(ReadPhotoFolder(), "C:\\ZT");
    // Reading an empty store must not create the settings directory.
    EXPECT_FALSE(fs::exists(dir_ / "dorvelt")) << "reading creates nothing";
}

TEST_F(SettingsTest, CameraPagePortAndSpeedMappings) {
    struct Case {
        uint32_t storedPort;
        uint32_t storedSpeed;
        int portIndex;
        int speedIndex;
    } cases[] = {
        {0, 0, 0, 0},      {1, 9600, 1, 1}, {3, 57600, 3, 4},
        {4, 115200, 4, 5}, {7, 4800, 4, 6}, {0xFFFFFFFF, 230400, 4, 6},
    };
    for (const Case& c : cases) {
        StoreNumber(kCommPortValue, c.storedPort);
        StoreNumber(kBaudRateValue, c.storedSpeed);
        CameraPageSettings s = ReadCameraPageSettings();
        EXPECT_EQ(s.portIndex, c.portIndex) << c.storedPort;
        EXPECT_EQ(s.speedIndex, c.speedIndex) << c.storedSpeed;
    }
    // Any non-zero number counts as true.
    StoreNumber(kConnectOnStartupValue, 2);
    EXPECT_TRUE(ReadCameraPageSettings().connectOnStartup);
}

TEST_F(SettingsTest, UnreadableValuesFallBackOneByOne) {
    StoreText(kBaudRateValue, "115200");  // a text where a number belongs
    StoreNumber(kCommPortValue, 2);
    StoreNumber(kPhotoFolderValue, 5);  // a number where a text belongs
    StoreNumber(kColorCorrectionValue, 1);
    SetupPageSettings s = ReadSetupPageSettings();
    EXPECT_EQ(s.portPosition, 2);
    EXPECT_EQ(s.speedPosition, 4);
    EXPECT_EQ(s.photoFolder, "C:\\ZT");
    EXPECT_TRUE(s.colorCorrection);
    // The Camera page falls back to its own default speed for the same unreadable value.
    EXPECT_EQ(ReadCameraPageSettings().speedIndex, 5);

    // 259 characters are still accepted; 260 fall back to the default.
    StoreText(kPhotoFolderValue, std::string(kMaxPhotoFolderLength, 'f'));
    EXPECT_EQ(ReadPhotoFolder().size(), kMaxPhotoFolderLength);
    StoreText(kPhotoFolderValue, std::string(kMaxPhotoFolderLength + 1, 'f'));
    EXPECT_EQ(ReadPhotoFolder(), "C:\\ZT") << "too long for the reader";
}

TEST_F(SettingsTest, SetupPageStoresWhatItShows) {
    StoreNumber(kCommPortValue, 7);
    StoreNumber(kBaudRateValue, 4800);
    SetupPageSettings s = ReadSetupPageSettings();
    EXPECT_EQ(s.portPosition, 7) << "kept as stored: no list entry selected";
    EXPECT_EQ(s.speedPosition, 6) << "no visible speed selected";
    WriteSetupPageSettings(s);
    // Position 6 is stored as 230400, so the 4800 that was stored before is replaced.
    EXPECT_EQ(StoredNumber(kBaudRateValue), 230400u);
    EXPECT_EQ(StoredNumber(kCommPortValue), 7u);

    // Aggregate order: port, speed position, folder, colour correction.
    s = {3, 2, "/home/me/pictures", true};
    WriteSetupPageSettings(s);
    EXPECT_EQ(StoredNumber(kCommPortValue), 3u);
    // Speed position 2 is written as 19200.
    EXPECT_EQ(StoredNumber(kBaudRateValue), 19200u);
    EXPECT_EQ(StoredNumber(kColorCorrectionValue), 1u);
    s.colorCorrection = false;
    WriteSetupPageSettings(s);
    EXPECT_EQ(StoredNumber(kColorCorrectionValue), 0u);

    CameraPageSettings camera = ReadCameraPageSettings();
    EXPECT_EQ(camera.portIndex, 3) << "the Camera page sees the Setup page's choice";
    EXPECT_EQ(camera.speedIndex, 2);
}

TEST_F(SettingsTest, SetupPageWritesInItsOrder) {
    WriteSetupPageSettings({1, 1, "C:\\ZT", false});
    std::ifstream in(SettingsKey::FileForKey(kSettingsKeyUpperCase));
    std::stringstream text;
    text << in.rdbuf();
    // Position 1 is written as 9600, which is 2580 in hexadecimal. The values appear in the order
    // WriteSetupPageSettings writes them.
    EXPECT_EQ(text.str(),
              "\"CommPort\"=dword:00000001\n"
              "\"BaudRate\"=dword:00002580\n"
              "\"Color Correction\"=dword:00000000\n"
              "\"PhotoFolder\"=\"C:\\\\ZT\"\n");
}

TEST_F(SettingsTest, FolderPageAndSetupPageShareTheFolder) {
    SetupPageSettings s = ReadSetupPageSettings();
    s.photoFolder = "/srv/photos/";
    WriteSetupPageSettings(s);
    EXPECT_EQ(ReadPhotoFolder(), "/srv/photos/");
    WritePhotoFolder("/srv/other");
    EXPECT_EQ(ReadSetupPageSettings().photoFolder, "/srv/other");
    // The Setup page's write stored port 0, and the later folder write left it in place.
    EXPECT_EQ(StoredNumber(kCommPortValue), 0u) << "the Folder page leaves the other values";
}

TEST_F(SettingsTest, StoreThatCannotBeWrittenIsSkippedSilently) {
    // A plain file where the settings directory belongs makes Create fail, so both writes are
    // skipped and the reads give their defaults.
    std::ofstream(dir_ / "dorvelt") << "a file where the settings folder belongs";
    WriteSetupPageSettings({2, 2, "/x", true});
    WritePhotoFolder("/y");
    EXPECT_EQ(ReadSetupPageSettings().portPosition, 0);
    EXPECT_EQ(ReadPhotoFolder(), "C:\\ZT");
}

}  // namespace
