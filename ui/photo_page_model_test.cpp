/*
 * Checks the folder page model against fakes: a private settings home, a temporary picture folder,
 * a recording host, a data source, a progress hub and fake controls, all fixture members handed to
 * the model by reference. Each test writes BMP files into the folder, then activates the model and
 * opens or loads that folder. It then checks the fake controls' texts, visibility, enabled state
 * and focus, the controller's pictures and the stored photo folder. SetUp registers every document
 * format before any file is written or read. Thumbnails are made off the test thread, so tests
 * that need them poll. The application name is read through a lambda on each update, so a test can
 * change it between updates.
 */
#include "ui/folder_page_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "codec/all_formats.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/test_peers.h"
#include "platform/scoped_config_home.h"
#include "twain/np_data_source.h"
#include "ui/page_fakes.h"
#include "ui/settings.h"

namespace {

// Writes a w x h RGB picture as a BMP file at `path`. A failed write is a fatal gtest failure, but
// it only returns from this helper.
void WriteBmp(const std::string& path, int w, int h) {
    std::unique_ptr<DibRaster> image = MakePicture(kKindRgb, w, h);
    NPXBMPImageDocFile document;
    NPXDiskFile disk(path);
    // The disk file is local and outlives the write, which ends before the function returns.
    document.AttachFile(&disk);
    document.SetInfoFromImage(image.get());
    ASSERT_EQ(document.Write(image.get(), nullptr), 0);
}

class FolderPageTest : public testing::Test {
protected:
    void SetUp() override {
        // Clearing before registering gives every test the same set of formats, whatever an
        // earlier test left behind.
        ClearDocFileTypes();
        RegisterAllDocumentFormats();
    }
    void TearDown() override {
        // The pictures are released while their formats are still registered; the types are
        // cleared only after that.
        model.Controller().ClearPictures();
        ClearDocFileTypes();
    }
    // Polls at most 2000 times, 5 ms apart, so it waits about 10 seconds before the fatal assert.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test there.
    void WaitForThumbnail(int index) {
        PhotoItem* item = model.Controller().GetPictureItem(index);
        for (int i = 0; i < 2000 && !item->HasThumbnail(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(item->HasThumbnail());
    }

    ScopedConfigHome config;
    TempDir pictures;
    FolderPhotoSource folder;
    RecordingHost host;
    // Members are built in declaration order, so `host` exists before the data source takes it.
    NPDataSource dataSource{host};
    ProgressHub hub;
    FakeControls controls;
    std::string application = "Tester";
    // Declared last so that every object it refers to is already built. The lambda captures `this`
    // and returns the current `application` on each call.
    FolderPageModel model{controls,   host.prompts, [this] { return application; },
                          dataSource, hub,          folder};
};

}  // namespace

TEST_F(FolderPageTest, FirstActivationPostsTheButtonUpdateOnce) {
    model.OnActivate();
    // Only the first activation posts the button update; the reactivation below must not add a
    // second message.
    EXPECT_EQ(controls.posted,
              (std::vector<FakePage::Message>{{kPageUpdate, kUpdateButtons, 0}}));
    model.OnDeactivate();
    model.OnActivate();
    EXPECT_EQ(controls.posted.size(), 1u);
    EXPECT_EQ(controls.scrollArrows, 3);
}

TEST_F(FolderPageTest, OpenFolderTakesTheChosenFilesFolder) {
    WriteBmp(pictures.Path("a.bmp"), 40, 30);
    WriteBmp(pictures.Path("b.bmp"), 30, 40);
    model.OnActivate();
    controls.chosenFile = pictures.Path("b.bmp");
    // The file is never opened. Only its folder is taken, and both BMP files in it load.
    ASSERT_TRUE(model.OpenFolder());
    EXPECT_EQ(controls.lastRequest.title, "Open Photo Folder");
    EXPECT_EQ(controls.lastRequest.defaultName, "ZTC00000");
    EXPECT_EQ(controls.lastRequest.filter, "Image File Formats (*.cam;*.bmp;*.jpg;*.tif)");
    // Path("") is the temporary folder's own path, as the model reports it.
    EXPECT_EQ(model.CurrentFolder(), pictures.Path(""));
    EXPECT_EQ(controls.texts[kIdFolderField], pictures.Path(""));
    EXPECT_TRUE(controls.Shown(kIdFolderField));
    EXPECT_EQ(controls.focus, kIdOpenFolder);
    EXPECT_EQ(model.Controller().PictureCount(), 2);
    model.OnDeactivate();
    // Deactivating the page stores the folder, where ReadPhotoFolder finds it.
    EXPECT_EQ(ReadPhotoFolder(), pictures.Path(""));

    // Cancelling the dialog changes nothing.
    controls.chosenFile.clear();
    // With no chosen file, OpenFolder answers false and the two loaded pictures stay.
    EXPECT_FALSE(model.OpenFolder());
    EXPECT_EQ(model.Controller().PictureCount(), 2);
}

TEST_F(FolderPageTest, EmptyFolderLoadsAnEmptyGridAndShowsTheFolder) {
    // The file does not exist, but its folder does, so the folder opens with no pictures.
    controls.chosenFile = pictures.Path("nothing-here.jpg");
    ASSERT_TRUE(model.OpenFolder());
    EXPECT_EQ(model.Controller().PictureCount(), 0);
    EXPECT_TRUE(controls.Shown(kIdFolderField));
    EXPECT_FALSE(controls.enabled[kIdSelectAll]);
}

TEST_F(FolderPageTest, MissingFolderIsReportedAndHidesTheField) {
    // The folder itself is missing: OpenFolder fails, the field is hidden and emptied, and one
    // report is shown under the dialog's caption.
    controls.chosenFile = pictures.Path("gone/x.jpg");
    EXPECT_FALSE(model.OpenFolder());
    EXPECT_FALSE(controls.Shown(kIdFolderField));
    EXPECT_EQ(controls.texts[kIdFolderField], "");
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.prompts.shown[0].caption, "Open Photo Folder");
}

TEST_F(FolderPageTest, ButtonRules) {
    WriteBmp(pictures.Path("a.bmp"), 40, 30);
    WriteBmp(pictures.Path("b.bmp"), 40, 30);
    model.OnActivate();
    ASSERT_TRUE(model.LoadFolder(pictures.Path("")));
    // Two pictures are loaded. Get Picture needs at least one selected picture and is off under
    // the named application whatever its letter case. Select All is on until both pictures are
    // selected.
    struct Case {
        const char* application;
        int selected;  // first pictures selected
        bool getPicture, selectAll;
    } cases[] = {
        {"Tester", 0, false, true},
        {"Tester", 1, true, true},
        {"Tester", 2, true, false},
        {"VARNO Digital Camera Application", 1, false, true},
        {"varno digital camera APPLICATION", 2, false, false},
    };
    for (const Case& c : cases) {
        // Set before the update message so that the model's lambda returns it.
        application = c.application;
        model.Controller().SelectNone();
        for (int i = 0; i < c.selected; ++i) model.Controller().GetPictureItem(i)->SetSelected(true);
        // The update message recomputes every button. Open Folder stays enabled and keeps the
        // focus in each case.
        model.HandleMessage(kPageUpdate, kUpdateButtons, 0);
        EXPECT_EQ(controls.enabled[kIdGetPicture], c.getPicture) << c.application << c.selected;
        EXPECT_EQ(controls.enabled[kIdSelectAll], c.selectAll) << c.application << c.selected;
        EXPECT_TRUE(controls.enabled[kIdOpenFolder]);
        EXPECT_EQ(controls.focus, kIdOpenFolder);
    }
    // "&Get Picture" does nothing while it is disabled.
    model.OnGetPicture();
    // The last case left Get Picture disabled, so no transfer reaches the data source.
    EXPECT_EQ(dataSource.PendingCount(), 0);
}

TEST_F(FolderPageTest, SinglePictureDetails) {
    WriteBmp(pictures.Path("b.bmp"), 30, 40);
    model.OnActivate();
    ASSERT_TRUE(model.LoadFolder(pictures.Path("")));
    // The thumbnail is waited for before the click so that the picture's details can be shown.
    ASSERT_NO_FATAL_FAILURE(WaitForThumbnail(0));
    // A click at the centre of cell 0 selects picture 0. Its number is shown counting from 1.
    model.Controller().OnClick(0, FakePage::CentreX(0), FakePage::CentreY(0));
    EXPECT_EQ(controls.texts[kIdPictureNoValue], "1");
    // Width first: the picture was written 30 wide and 40 high.
    EXPECT_EQ(controls.texts[kIdPictureSizeValue], "30 x 40");
    EXPECT_EQ(controls.texts[kIdFilenameValue], "b.bmp");
    EXPECT_EQ(controls.texts[kIdFileFormatValue], "BMP");
    for (int id : {kIdPictureNoLabel, kIdPictureSizeValue, kIdFilenameLabel, kIdFileFormatValue})
        EXPECT_TRUE(controls.Shown(id)) << id;
    // With nothing selected, the detail labels and values are hidden again.
    model.Controller().SelectNone();
    EXPECT_FALSE(controls.Shown(kIdPictureSizeValue));
    EXPECT_FALSE(controls.Shown(kIdFileFormatLabel));
}

TEST(PageTexts, SizeAndFormat) {
    EXPECT_EQ(PictureSizeText(640, 480, false), "640 x 480");
    // The true flag swaps the order, so the height comes first.
    EXPECT_EQ(PictureSizeText(640, 480, true), "480 x 640");
    EXPECT_EQ(FileFormatText(0x10001), "TIFF");
    EXPECT_EQ(FileFormatText(0x1000c), "JPEG");
    EXPECT_EQ(FileFormatText(0x10008), "BMP");
    EXPECT_EQ(FileFormatText(0x10015), "CAM");
}
