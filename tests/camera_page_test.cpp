// The Camera page's logic against the camera simulator: opening and closing the camera, the
// folder list, thumbnails on their own thread, and batch operations that never cross a
// thumbnail fetch on the line.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "codec/all_formats.h"
#include "docfile/doc_file_types.h"
#include "docfile/test_peers.h"
#include "platform/scoped_config_home.h"
#include "platform/settings_store.h"
#include "tests/camera_session.h"
#include "twain/np_data_source.h"
#include "ui/camera_page_model.h"
#include "ui/page_fakes.h"
#include "ui/settings.h"

namespace {

// Each test starts from a fresh set of registered document formats and a settings key that allows
// only COM1.
class CameraPageTest : public testing::Test {
protected:
    void SetUp() override {
        ClearDocFileTypes();
        RegisterAllDocumentFormats();
        // COM1 only, so that no other port is tried.
        SettingsKey key;
        ASSERT_TRUE(key.Create(kSettingsKeyMixedCase));
        ASSERT_TRUE(key.WriteNumber(kCommPortValue, 1));
    }
    void TearDown() override {
        // The page model is torn down before the format registry is cleared.
        model.OnDestroy();
        ClearDocFileTypes();
    }

    // The simulator must be running before the page is activated.
    void Start(std::vector<std::string> options) {
        ASSERT_NO_FATAL_FAILURE(StartCamera(&camera, std::move(options)));
        model.OnActivate();
    }
    CameraPageController& Controller() { return model.Controller(); }
    // Checks the 20 items from First() onward. A missing item, past the last picture, counts as
    // loaded. It polls every 5 ms, up to 24000 times (about 120 seconds), then checks once more.
    // With 23 pictures and First() at 3, items 3 to 22 are checked and the other 3 are null.
    bool WaitForVisibleThumbnails() {
        auto loaded = [&] {
            for (int k = 0; k < 20; ++k) {
                PhotoItem* item = Controller().GetPictureItem(Controller().First() + k);
                if (item && !item->HasThumbnail()) return false;
            }
            return true;
        };
        for (int i = 0; i < 24000 && !loaded(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return loaded();
    }
    // The picture and thumbnail commands the camera took, with the data lines between.
    void ExpectNoCrossedTransfers() {
        // A log line that starts with any of the listed fault words fails the test. A "data " line
        // other than "data complete" opens a transfer and "data complete" closes it. A command
        // logged while a transfer is open means two transfers crossed on the line.
        bool inData = false;
        for (const std::string& line : camera.Log()) {
            for (const char* fault : {"unknown", "enquiry unanswered", "echo", "unseen",
                                      "transfer abandoned", "cancelled", "overlong"})
                EXPECT_NE(line.rfind(fault, 0), 0u) << line;
            if (line.rfind("data ", 0) == 0 && line != "data complete") inData = true;
            if (line == "data complete") inData = false;
            if (line.rfind("command ", 0) == 0) {
                EXPECT_FALSE(inData) << "crossed at " << line;
            }
        }
    }

    ScopedConfigHome config;
    CamsimProcess camera;
    CameraPhotoSource source;
    RecordingHost host;
    // Members are built in declaration order. dataSource needs host above it, and model needs all
    // the members before it, so this order must be kept.
    NPDataSource dataSource{host};
    ProgressHub hub;
    FakeControls controls;
    CameraPageModel model{controls, host.prompts, [] { return std::string("Tester"); },
                          dataSource, hub, source};
};

}  // namespace

TEST_F(CameraPageTest, OpenCameraWithFoldersFillsTheFolderList) {
    Start({"--model", "0xA0", "--folder", "100VARNO", "--folder", "101VARNO", "--pictures", "2"});
    // On failure, the error of the first host report, if any, is printed.
    ASSERT_TRUE(model.OpenCamera()) << (host.reports.empty() ? 0 : host.reports[0].error);
    EXPECT_FALSE(controls.Shown(kIdOpenCamera));
    EXPECT_TRUE(controls.Shown(kIdCloseCamera));
    EXPECT_EQ(controls.lists[kIdCameraFolderList],
              (std::vector<std::string>{"100VARNO", "101VARNO"}));
    // The folders fill the list in the order the simulator was given them, and the first is
    // selected.
    EXPECT_EQ(controls.SelectedListEntry(kIdCameraFolderList), "100VARNO");
    EXPECT_TRUE(controls.Shown(kIdCameraFolderList));
    EXPECT_EQ(Controller().PictureCount(), 2);
    EXPECT_FALSE(controls.waitCursor);

    // Choosing the other folder changes to it on the camera and loads its pictures.
    controls.SelectListEntry(kIdCameraFolderList, 1);
    // The selection handler sends CD for the chosen folder name and reloads the pictures.
    model.OnFolderListSelection();
    EXPECT_EQ(camera.Count("accepted CD 101VARNO"), 1);
    EXPECT_EQ(Controller().PictureCount(), 2);

    // Closing shows Open again, hides and empties the folder list, drops all items, and reports
    // nothing to the host.
    model.CloseCamera();
    EXPECT_TRUE(controls.Shown(kIdOpenCamera));
    EXPECT_FALSE(controls.Shown(kIdCloseCamera));
    EXPECT_FALSE(controls.Shown(kIdCameraFolderList));
    EXPECT_TRUE(controls.lists[kIdCameraFolderList].empty());
    EXPECT_EQ(Controller().PictureCount(), 0);
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(CameraPageTest, ModelWithoutFoldersLeavesTheListHidden) {
    Start({"--model", "0x95", "--pictures", "3"});
    ASSERT_TRUE(model.OpenCamera());
    EXPECT_FALSE(controls.Shown(kIdCameraFolderList));
    EXPECT_TRUE(controls.lists[kIdCameraFolderList].empty());
    EXPECT_EQ(Controller().PictureCount(), 3);
}

TEST_F(CameraPageTest, NoCameraIsReportedAndTheFocusGoesBackToOpen) {
    // COM1 is pointed at a path with no camera, so opening fails. The one report must match these
    // four values, the prompt is captioned "Connect to Camera", and the focus returns to the Open
    // button.
    setenv("DORVELT_COM1", "/dev/null-no-camera", 1);
    model.OnActivate();
    EXPECT_FALSE(model.OpenCamera());
    EXPECT_EQ(controls.focus, kIdOpenCamera);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], (RecordingHost::Report{4, 1, 1, 1}));
    EXPECT_EQ(host.prompts.shown[0].caption, "Connect to Camera");
}

TEST_F(CameraPageTest, ConnectOnStartupOpensTheCameraOnFirstActivationOnly) {
    SettingsKey key;
    ASSERT_TRUE(key.Create(kSettingsKeyMixedCase));
    ASSERT_TRUE(key.WriteNumber(kConnectOnStartupValue, 1));
    Start({"--model", "0x95", "--pictures", "1"});
    // The first activation only posts two messages. The page connects when they are handled, and a
    // second activation posts nothing more.
    EXPECT_EQ(controls.posted, (std::vector<FakePage::Message>{{kPageUpdate, kUpdateButtons, 0},
                                                               {kPageUpdate, kUpdateOpenCamera, 0}}));
    for (const auto& m : controls.posted) model.HandleMessage(m.message, m.wParam, m.lParam);
    EXPECT_TRUE(model.Connected());
    model.OnActivate();
    EXPECT_EQ(controls.posted.size(), 2u);
}

TEST_F(CameraPageTest, VisibleThumbnailsLoadInTheBackgroundAndScrollingLoadsTheRest) {
    Start({"--model", "0x95", "--pictures", "23"});
    ASSERT_TRUE(model.OpenCamera());
    ASSERT_TRUE(WaitForVisibleThumbnails());
    // Of 23 pictures, only the first 20 visible items get thumbnails.
    for (int i = 0; i < 23; ++i) EXPECT_EQ(Controller().GetPictureItem(i)->HasThumbnail(), i < 20);
    int w = 0, h = 0;
    Controller().GetPictureItem(0)->ThumbnailSize(w, h);
    EXPECT_EQ(w, 52);  // 52 x 36 is never enlarged
    EXPECT_EQ(h, 36);
    // At least 40 invalidations: 20 from the relayout and 20 from the thumbnail thread.
    EXPECT_GE(controls.invalidations.load(), 40);  // 20 by the relayout, 20 by the thread

    // Scrolling by 3 makes items 3 to 22 visible, so the thread loads thumbnails for items 20 to
    // 22.
    Controller().OnScroll(kScrollEnded, 0, 3);
    ASSERT_TRUE(WaitForVisibleThumbnails());
    for (int i = 20; i < 23; ++i) EXPECT_TRUE(Controller().GetPictureItem(i)->HasThumbnail());
    Controller().StopThumbnails();
    camera.Stop();
    ExpectNoCrossedTransfers();
}

TEST_F(CameraPageTest, BatchOperationsNeverCrossAThumbnailFetch) {
    Start({"--model", "0x95", "--pictures", "20", "--form", "jpeg"});
    ASSERT_TRUE(model.OpenCamera());
    // At once, while the thread fetches its first thumbnails.
    Controller().GetPictureItem(7)->SetSelected(true);
    Controller().GetPictureItem(12)->SetSelected(true);
    TempDir out;
    // Items 7 and 12 are saved as ZTC00001.jpg and ZTC00002.jpg while the thread is still
    // fetching. No host report means no error.
    EXPECT_EQ(Controller().SaveSelected(out.Path(""), "jpg", kSaveFormatRaw), 0);
    RgbPicture first;
    ASSERT_TRUE(PillowRead(out.Path("ZTC00001.jpg"), &first));
    EXPECT_EQ(first.width, 640);
    ASSERT_TRUE(PillowRead(out.Path("ZTC00002.jpg"), &first));
    EXPECT_TRUE(host.reports.empty());

    // A transfer to the application as the frame drives it.
    host.loader = [this](DibRaster* image) { return Controller().TransferNext(image); };
    host.finisher = [this] { Controller().EndPhotoTransfer(); };
    // After the transfer begins with two pictures selected, the first TransferNext returns 0 and
    // the second returns 1.
    ASSERT_EQ(Controller().BeginTransferSelected(), 0);
    EXPECT_EQ(dataSource.TransferImage().width, 640);
    ASSERT_EQ(Controller().TransferNext(&dataSource.TransferImage()), 0);
    EXPECT_EQ(Controller().TransferNext(&dataSource.TransferImage()), 1);
    Controller().EndPhotoTransfer();

    ASSERT_TRUE(WaitForVisibleThumbnails());
    Controller().StopThumbnails();
    camera.Stop();
    ExpectNoCrossedTransfers();
}

TEST_F(CameraPageTest, ErasingOnTheCameraOnlyHidesPictures) {
    Start({"--model", "0x95", "--pictures", "5"});
    ASSERT_TRUE(model.OpenCamera());
    Controller().GetPictureItem(2)->SetSelected(true);
    Controller().GetPictureItem(3)->SetSelected(true);
    // Erasing items 2 and 3 leaves 3 items. The camera still holds five pictures, so the remaining
    // items keep indices 0, 1 and 4.
    ASSERT_EQ(Controller().EraseSelected(), 0);
    ASSERT_EQ(Controller().PictureCount(), 3);
    // The camera still holds all five, so the items keep the pictures they show.
    EXPECT_EQ(Controller().GetPictureItem(0)->Index(), 0);
    EXPECT_EQ(Controller().GetPictureItem(1)->Index(), 1);
    EXPECT_EQ(Controller().GetPictureItem(2)->Index(), 4);
}
