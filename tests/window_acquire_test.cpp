// The product end to end: twainhost, an application with no event loop that waits on a
// semaphore as the TWAIN Working Group's sample does, loads the real source library; the
// source's window appears on an X server of the test's own, and xdotool presses its mnemonics
// as a person would ("&Open Camera", "Select &All", "&Get Picture"). Every picture of the
// camera simulator must arrive with each transfer mechanism, and closing the window must reach
// the application as MSG_CLOSEDSREQ.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <map>
#include <thread>

#include "docfile/test_peers.h"
#include "platform/scoped_config_home.h"
#include "platform/scoped_temp_dir.h"
#include "tests/camsim_process.h"
#include "tests/loaded_source.h"
#include "tests/sim_pictures.h"
#include "tests/virtual_display.h"
#include "tools/camsim/picture_store.h"

namespace {

constexpr int kPictures = 4;
constexpr char kTitle[] = "VARNO Digital Camera v3.1";

class WindowAcquireTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new VirtualDisplay; }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(display_->Started()) << "Xvfb did not start";
        PrivateSessionLock();
        ASSERT_TRUE(camsim_.Start({"--pictures", std::to_string(kPictures)}));
        setenv("DORVELT_COM1", camsim_.DevicePath().c_str(), 1);
        setenv("DORVELT_DSM", DSM_RECORDER_PATH, 1);
        unsetenv("DORVELT_DSM_LOG");
    }

    // Runs twainhost acquire with `mechanism`, drives the window with the keyboard and returns
    // the pictures it saved, by file name.
    std::map<std::string, RgbPicture> Acquire(const std::string& mechanism) {
        ScopedTempDir out("dorvelt_acquire");
        ChildProcess host({"/usr/bin/timeout", "180", TWAINHOST_PATH, DORVELT_DS_PATH, "acquire",
                           mechanism, out.Dir()});
        EXPECT_TRUE(host.WaitFor("acquire: enabled, waiting")) << host.Output();
        std::string window = WaitForWindow(kTitle);
        EXPECT_FALSE(window.empty()) << "the source's window did not appear";
        // Keys go where the keyboard focus is; there is no window manager to give it.
        EXPECT_TRUE(Xdotool({"windowfocus", "--sync", window}));
        // Qt takes keys once it has handled the focus; a slow (sanitized) build needs a moment.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_TRUE(Xdotool({"key", "alt+o"}));
        // The camera connects on the window's thread, which takes no keys meanwhile; keys
        // pressed then would be handled back to back, "&Get Picture" before "Select &All" has
        // selected anything (a mnemonic clicks a moment after its key). The thumbnails arriving
        // show that the camera is open.
        EXPECT_TRUE(WaitForThumbnails());
        EXPECT_TRUE(Xdotool({"key", "alt+a"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(Xdotool({"key", "alt+g"}));
        std::string last = "picture-00" + std::to_string(kPictures) + ".bmp";
        EXPECT_TRUE(host.WaitFor(last)) << host.Output();
        EXPECT_EQ(host.Output().find("acquire: failed"), std::string::npos) << host.Output();
        // Escape cancels the sheet: the application is asked to close the source.
        EXPECT_TRUE(Xdotool({"key", "Escape"}));
        EXPECT_TRUE(host.WaitFor("acquire: MSG_CLOSEDSREQ")) << host.Output();
        EXPECT_EQ(host.Finish(), 0) << host.Output();
        EXPECT_NE(host.Output().find("acquire: 4 pictures"), std::string::npos) << host.Output();

        std::map<std::string, RgbPicture> pictures;
        for (const auto& entry : std::filesystem::directory_iterator(out.Dir())) {
            RgbPicture picture;
            EXPECT_TRUE(PillowRead(entry.path().string(), &picture)) << entry.path();
            pictures[entry.path().filename().string()] = picture;
        }
        return pictures;
    }

    bool WaitForThumbnails() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (camsim_.Count("data complete") < kPictures) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    static VirtualDisplay* display_;
    ScopedConfigHome config_;
    CamsimProcess camsim_;
};

VirtualDisplay* WindowAcquireTest::display_ = nullptr;

TEST_F(WindowAcquireTest, EveryPictureReachesAnApplicationWithoutAnEventLoop) {
    std::map<std::string, RgbPicture> native = Acquire("native");
    ASSERT_EQ(native.size(), size_t(kPictures));
    for (int n = 1; n <= kPictures; ++n) {
        SCOPED_TRACE(n);
        const RgbPicture& got = native["picture-00" + std::to_string(n) + ".bmp"];
        SimPicture sent = BuiltInPicture(0, n, MixedForm(n));
        ASSERT_EQ(got.width, PictureWidth(sent.form));
        ASSERT_EQ(got.height, PictureHeight(sent.form));
        if (sent.form == PictureForm::kCam) {
            // The camera's own format arrives exactly as the decoder makes it.
            EXPECT_TRUE(got.rgb == DecodedRgb(sent.data));
        } else {
            // A JPEG scan is the scene, compressed; a swapped channel, a flipped or shifted
            // picture or another picture's pixels come out far below this.
            RgbPicture scene{"RGB", got.width, got.height, sent.rgb};
            EXPECT_GT(Psnr(got, scene), 28.0);
        }
    }
    // The other mechanisms hand over exactly the same pixels.
    for (const char* mechanism : {"memory", "file"}) {
        SCOPED_TRACE(mechanism);
        camsim_.Stop();
        ASSERT_TRUE(camsim_.Start({"--pictures", std::to_string(kPictures)}));
        setenv("DORVELT_COM1", camsim_.DevicePath().c_str(), 1);
        std::map<std::string, RgbPicture> other = Acquire(mechanism);
        ASSERT_EQ(other.size(), native.size());
        for (auto& [name, picture] : native) {
            EXPECT_EQ(other[name].width, picture.width) << name;
            EXPECT_TRUE(other[name].rgb == picture.rgb) << name;
        }
    }
}

}  // namespace
