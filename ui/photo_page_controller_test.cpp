/*
 * Checks the folder page's controller end to end against real BMP files in a temporary folder. A
 * fake page records the messages the controller sends, and recording surfaces and printers capture
 * what it draws. The fixture registers the document formats, attaches the fake page and loads a
 * given number of flat-coloured pictures. The tests cover scrolling, background thumbnails,
 * painting, click selection, saving, erasing, printing and the TWAIN transfer sequence, including
 * how each one stops and restarts the thumbnail thread.
 */
#include "ui/folder_page_controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include "codec/all_formats.h"
#include "docfile/bmp_doc_file.h"
#include "docfile/disk_file.h"
#include "docfile/doc_file_types.h"
#include "docfile/test_peers.h"
#include "raster/dib_raster.h"
#include "twain/np_data_source.h"
#include "ui/page_fakes.h"

namespace {

// A BMP file of one flat colour.
void WriteFlatBmp(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // The image is filled one row at a time: a single row of w RGB triples is built once and then
    // put at every y from 0 to h - 1.
    DibRaster image;
    ASSERT_EQ(image.Create(kKindRgb, w, h, nullptr), 0);
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(image.PutRect(row.data(), w * 3, Rect{0, int16_t(y), int16_t(w), int16_t(y + 1)},
                                0, 1, 0),
                  0);
    // The picture goes through the BMP document class, so the files under test are written by the
    // same code that reads them back.
    NPXBMPImageDocFile document;
    NPXDiskFile disk(path);
    document.AttachFile(&disk);
    document.SetInfoFromImage(&image);
    ASSERT_EQ(document.Write(&image, nullptr), 0);
}

// Picture i is "p<i>.bmp" in colour (10 i, 20, 30) so that its file order is its index.
class FolderControllerTest : public testing::Test {
protected:
    // The format registry is reset and refilled before the page is attached, so each test starts
    // from the same set of document kinds.
    void SetUp() override {
        ClearDocFileTypes();
        RegisterAllDocumentFormats();
        controller.Attach(page);
    }
    void TearDown() override {
        // The items are dropped before the format registry is emptied.
        controller.ClearPictures();
        ClearDocFileTypes();
    }

    void MakePictures(int count, int w = 64, int h = 48) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            // The two-digit names make sorted file order match the index for up to 100 pictures,
            // so picture i is item i.
            std::snprintf(name, sizeof name, "p%02d.bmp", i);
            WriteFlatBmp(pictures.Path(name), w, h, uint8_t(10 * i), 20, 30);
        }
    }
    void Load(int count, int w = 64, int h = 48) {
        MakePictures(count, w, h);
        FolderSettings settings;
        // The folder setting is written straight into the source's settings struct and handed to
        // the folder source, not passed through the controller.
        std::snprintf(settings.folder, sizeof settings.folder, "%s", pictures.Path("").c_str());
        ASSERT_EQ(folder.SetConnection(&settings, sizeof settings), kSourceOk);
        ASSERT_EQ(controller.LoadPictures(), 0);
        ASSERT_EQ(controller.PictureCount(), count);
    }
    // Waits until every visible picture has its thumbnail, then stops the thread.
    bool WaitForThumbnails() {
        auto loaded = [&] {
            for (int k = 0; k < 20; ++k) {
                // Only the 20 cells from First() onward are checked; a cell past the last picture
                // has no item and counts as loaded.
                PhotoItem* item = controller.GetPictureItem(controller.First() + k);
                if (item && !item->HasThumbnail()) return false;
            }
            return true;
        };
        // Polls every 5 ms for up to 2000 rounds, about 10 seconds, before giving up.
        for (int i = 0; i < 2000 && !loaded(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        controller.StopThumbnails();
        // Succeeds only if every visible thumbnail is present and the thread has really stopped,
        // so later checks cannot race with it.
        return loaded() && !controller.ThumbnailsRunning();
    }
    std::set<int> Selected() {
        std::set<int> selected;
        for (int i = 0; i < controller.PictureCount(); ++i)
            if (controller.GetPictureItem(i)->IsSelected()) selected.insert(i);
        return selected;
    }
    void Click(int cell, int flags = 0) {
        controller.OnClick(flags, FakePage::CentreX(cell), FakePage::CentreY(cell));
    }

    TempDir pictures;
    FolderPhotoSource folder;
    RecordingHost host;
    NPDataSource dataSource{host};
    ProgressHub hub;
    FakePage page;
    // Declared last, so it is destroyed first, before the source, data source, hub and page it
    // holds references to.
    FolderPageController controller{dataSource, hub, folder};
};

using Msg = FakePage::Message;

}  // namespace

TEST_F(FolderControllerTest, EmptyFolderHasNoScrollingAndPaintsButtonFace) {
    Load(0);
    // An empty folder still sends the three scroll messages, in this order.
    EXPECT_EQ(page.MessagesOf(kPageScroll),
              (std::vector<Msg>{{kPageScroll, 0, 0}, {kPageScroll, 1, 0}, {kPageScroll, 2, 3}}));
    RecordingSurface surface;
    controller.Paint(surface, Rect{0, 0, 1000, 1000});
    // With no pictures, each of the 20 cells is filled with the button face colour, in cell order.
    ASSERT_EQ(surface.fills.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(surface.fills[size_t(k)].rect, FakePage::Cell(k));
        EXPECT_EQ(surface.fills[size_t(k)].colour, SystemColour::ButtonFace);
    }
}

TEST_F(FolderControllerTest, TwelvePicturesScrollOneRow) {
    Load(12);
    ASSERT_TRUE(WaitForThumbnails());
    // Twelve pictures in rows of five make three rows, and the test expects the highest first row
    // to be 1.
    EXPECT_EQ(controller.MaxRow(), 1);
    page.Forget();
    struct Case {
        int code, thumb, current, expectedRow;
    } cases[] = {
        {kScrollLineDown, 0, 0, 1}, {kScrollLineDown, 0, 1, 1}, {kScrollLineUp, 0, 0, 0},
        {kScrollPageDown, 0, 0, 1}, {kScrollPageUp, 0, 1, 0},   {kScrollBottom, 0, 0, 1},
        {kScrollTop, 0, 1, 0},      {kScrollThumbTrack, 7, 0, 1}, {kScrollThumbPosition, 0, 1, 0},
    };
    // While the scroll is in progress, each code only moves the scroll box: exactly one position
    // message, clamped to rows 0 to 1, and First() stays 0.
    for (const Case& c : cases) {
        page.Forget();
        controller.OnScroll(c.code, c.thumb, c.current);
        EXPECT_EQ(page.messages, (std::vector<Msg>{{kPageScroll, 1, c.expectedRow}})) << c.code;
    }
    EXPECT_EQ(controller.First(), 0);

    page.Forget();
    // Only the end-of-scroll code moves the grid: current row 1 times 5 columns makes First() 5,
    // followed by the range, position and two arrow messages.
    controller.OnScroll(kScrollEnded, 0, 1);
    EXPECT_EQ(controller.First(), 5);
    EXPECT_EQ(page.messages, (std::vector<Msg>{{kPageScroll, 0, 1},
                                               {kPageScroll, 1, 1},
                                               {kPageScroll, 2, 0},
                                               {kPageScroll, 2, 2}}));
    ASSERT_TRUE(WaitForThumbnails());
    // Moving the grid repaints at least every cell.
    EXPECT_GE(page.Invalidated().size(), 20u);

    // Pictures 5 to 11 fill the first cells; the rest are button face.
    RecordingSurface surface;
    controller.Paint(surface, Rect{0, 0, 1000, 1000});
    int buttonFaces = 0;
    for (const auto& fill : surface.fills)
        if (fill.colour == SystemColour::ButtonFace) ++buttonFaces;
    // Pictures 5 to 11 fill cells 0 to 6, leaving 20 - 7 = 13 empty cells.
    EXPECT_EQ(buttonFaces, 13);
    ASSERT_FALSE(surface.rows.empty());
    // Picture 5's colour (50, 20, 30) shows up with its channels in reverse order.
    EXPECT_EQ(surface.rows.front().firstPixel, (std::vector<uint8_t>{30, 20, 50}));  // picture 5
}

TEST_F(FolderControllerTest, ThumbnailsOfVisibleCellsLoadInTheBackground) {
    Load(23);
    ASSERT_TRUE(WaitForThumbnails());
    std::vector<Rect> invalidated = page.Invalidated();
    for (int i = 0; i < 23; ++i) {
        // Only the 20 visible pictures get thumbnails; pictures 20 to 22 wait until they scroll
        // into view.
        EXPECT_EQ(controller.GetPictureItem(i)->HasThumbnail(), i < 20) << i;
        if (i < 20) {
            EXPECT_NE(std::find(invalidated.begin(), invalidated.end(), FakePage::Cell(i)),
                      invalidated.end());
            int w = 0, h = 0;
            controller.GetPictureItem(i)->ThumbnailSize(w, h);
            // The scale is 56 / 64 = 0.875, so the height is 48 x 0.875 = 42.
            EXPECT_EQ(w, 56);  // 64 x 48 fitted into 56 x 56
            EXPECT_EQ(h, 42);
        }
    }
    // Scrolling to the last row starts the thread again for the pictures now shown.
    controller.OnScroll(kScrollEnded, 0, 3);
    // Row 3 times 5 columns is 15, so cells 5 to 7 now show pictures 20 to 22.
    EXPECT_EQ(controller.First(), 15);
    ASSERT_TRUE(WaitForThumbnails());
    for (int i = 20; i < 23; ++i) EXPECT_TRUE(controller.GetPictureItem(i)->HasThumbnail());
}

TEST_F(FolderControllerTest, DrawnThumbnailIsFittedAndFramed) {
    Load(1);
    ASSERT_TRUE(WaitForThumbnails());
    RecordingSurface surface;
    controller.Paint(surface, FakePage::Cell(0));
    // 56 x 42 into 60 x 50: width bound, 60 x 45 moved down by 2.
    ASSERT_EQ(surface.rows.size(), 45u);
    // Scaled by 60 / 56, the height becomes 42 x 60 / 56 = 45, and (50 - 45) / 2 = 2 rounds the
    // offset down; the drawing starts at (10, 12).
    EXPECT_EQ(surface.rows.front().x, 10);
    EXPECT_EQ(surface.rows.front().y, 12);
    EXPECT_EQ(surface.rows.front().width, 60);
    // The frame is four fills. Unselected, it starts with the light edge and ends with the dark
    // one; a selected cell swaps them.
    ASSERT_EQ(surface.fills.size(), 4u);
    EXPECT_EQ(surface.fills[0].colour, SystemColour::Highlight3D);
    EXPECT_EQ(surface.fills[3].colour, SystemColour::DarkShadow3D);

    Click(0);
    RecordingSurface selected;
    controller.Paint(selected, FakePage::Cell(0));
    EXPECT_EQ(selected.fills[0].colour, SystemColour::DarkShadow3D);
    EXPECT_EQ(selected.fills[3].colour, SystemColour::Highlight3D);
}

TEST_F(FolderControllerTest, ClickSelection) {
    Load(12);
    struct Step {
        int cell, flags;
        std::set<int> selected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"plain", {{3, 0, {3}}, {5, 0, {5}}}},
        {"empty cell clears", {{3, 0, {3}}, {15, 0, {}}}},
        {"shift range then ctrl toggle",
         {{3, 0, {3}}, {7, kClickShift, {3, 4, 5, 6, 7}}, {5, kClickCtrl, {3, 4, 6, 7}},
          // 5 is the anchor now and not selected: ctrl-shift deselects between and selects 9
          {9, kClickCtrl | kClickShift, {3, 4, 9}}}},
        {"shift backwards", {{6, 0, {6}}, {2, kClickShift, {2, 3, 4, 5, 6}}}},
        {"shift keeps the anchor", {{4, 0, {4}}, {6, kClickShift, {4, 5, 6}},
                                     {2, kClickShift, {2, 3, 4}}}},
        {"ctrl adds and removes", {{1, kClickCtrl, {1}}, {8, kClickCtrl, {1, 8}},
                                   {1, kClickCtrl, {8}}}},
        {"ctrl shift from selected anchor adds the range",
         {{1, 0, {1}}, {10, kClickCtrl, {1, 10}}, {8, kClickCtrl | kClickShift, {1, 8, 9, 10}}}},
        {"ctrl shift on the anchor itself", {{2, kClickCtrl, {2}}, {2, kClickCtrl, {}},
                                             {2, kClickCtrl | kClickShift, {2}}}},
    };
    // Each case first clicks cell 0 between two SelectNone calls, so the anchor starts at cell 0
    // with nothing selected.
    for (const Case& c : cases) {
        controller.SelectNone();
        Click(0);
        controller.SelectNone();
        for (const Step& step : c.steps) {
            Click(step.cell, step.flags);
            // In the ctrl-shift steps the clicked cell is always selected, and the cells from the
            // anchor up to it take the anchor's state: anchor 5 unselected clears 5 to 8, anchor
            // 10 selected sets 9 and 10.
            EXPECT_EQ(Selected(), step.selected) << c.name << " at cell " << step.cell;
        }
    }
}

TEST_F(FolderControllerTest, SelectionPreviewAndButtonMessages) {
    Load(3);
    ASSERT_TRUE(WaitForThumbnails());
    page.Forget();
    Click(1);
    auto updates = page.MessagesOf(kPageUpdate);
    // A click sends a buttons update and then a details update carrying the clicked item's
    // pointer, in that order.
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates.back().wParam, kUpdateDetails);
    EXPECT_EQ(updates.back().lParam, reinterpret_cast<intptr_t>(controller.GetPictureItem(1)));
    EXPECT_EQ(updates[updates.size() - 2], (Msg{kPageUpdate, kUpdateButtons, 0}));

    page.Forget();
    controller.SelectAll();
    // With several pictures selected, the details update carries 0, which hides the single-picture
    // details.
    EXPECT_EQ(page.MessagesOf(kPageUpdate).back(), (Msg{kPageUpdate, kUpdateDetails, 0}));
    EXPECT_EQ(controller.CountSelected(), 3);
    // Only the cells that changed are repainted.
    EXPECT_EQ(page.Invalidated(), (std::vector<Rect>{FakePage::Cell(0), FakePage::Cell(2)}));
}

TEST_F(FolderControllerTest, SaveTakesTheNextFreeNumberAndNeverReplaces) {
    Load(3);
    TempDir out;
    // The two existing files must survive, so numbering has to skip past them.
    WriteBytes(out.Path("ZTC00001.bmp"), {'o', 'l', 'd'});
    WriteBytes(out.Path("ZTC00002.bmp"), {'o', 'l', 'd'});
    Click(1);
    Click(2, kClickCtrl);
    ASSERT_EQ(controller.SaveSelected(out.Path(""), "bmp", kSaveFormatBmp), 0);
    EXPECT_EQ(ReadBytes(out.Path("ZTC00001.bmp")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    RgbPicture third, fourth;
    // Selected pictures 1 and 2 take the first free numbers, 3 and 4, in index order; their first
    // pixels are (10, 20, 30) and (20, 20, 30).
    ASSERT_TRUE(PillowRead(out.Path("ZTC00003.bmp"), &third));
    ASSERT_TRUE(PillowRead(out.Path("ZTC00004.bmp"), &fourth));
    EXPECT_EQ(third.width, 64);
    EXPECT_EQ(std::vector<uint8_t>(third.rgb.begin(), third.rgb.begin() + 3),
              (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(std::vector<uint8_t>(fourth.rgb.begin(), fourth.rgb.begin() + 3),
              (std::vector<uint8_t>{20, 20, 30}));
    EXPECT_TRUE(host.reports.empty());

    // The picture's own file goes over unchanged, and JPEG is written through its document.
    controller.SelectNone();
    Click(0);
    ASSERT_EQ(controller.SaveSelected(out.Path(""), "bmp", kSaveFormatRaw), 0);
    // The raw format copies the source file byte for byte under the next free number, 5.
    EXPECT_EQ(ReadBytes(out.Path("ZTC00005.bmp")), ReadBytes(pictures.Path("p00.bmp")));
    ASSERT_EQ(controller.SaveSelected(out.Path(""), "jpg", kSaveFormatJpeg), 0);
    RgbPicture jpeg;
    // Numbering depends on the extension: with no .jpg file present yet, the JPEG gets number 1.
    ASSERT_TRUE(PillowRead(out.Path("ZTC00001.jpg"), &jpeg));
    EXPECT_EQ(jpeg.height, 48);
}

TEST_F(FolderControllerTest, SaveIntoAMissingFolderIsReported) {
    Load(1);
    Click(0);
    // Writing into a folder that does not exist fails with the system-error result.
    EXPECT_EQ(controller.SaveSelected(pictures.Path("missing/"), "bmp", kSaveFormatBmp),
              kSourceSystemError);
    ASSERT_EQ(host.reports.size(), 1u);
    // Exactly one report reaches the host, and the prompt shown carries the Save Photo caption.
    EXPECT_EQ(host.reports[0], (RecordingHost::Report{3, ENOENT, 8, 0}));
    EXPECT_EQ(host.prompts.shown[0].caption, "Save Photo");
}

TEST_F(FolderControllerTest, NothingChosenGivesOneWithoutAMessage) {
    Load(2);
    TempDir out;
    FakePrinter printer(2550, 3300, 300, 300);
    // With nothing selected, every batch operation returns 1 without reporting anything, and the
    // printer never starts a page.
    EXPECT_EQ(controller.SaveSelected(out.Path(""), "bmp", kSaveFormatBmp), 1);
    EXPECT_EQ(controller.EraseSelected(), 1);
    EXPECT_EQ(controller.PrintSelected(printer), 1);
    EXPECT_EQ(controller.UploadSelected(nullptr), 1);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(printer.pagesStarted, 0);
}

TEST_F(FolderControllerTest, ErasingPicturesTwoAndThreeOfFive) {
    Load(5);
    Click(2);
    Click(3, kClickShift);
    ASSERT_EQ(controller.EraseSelected(), 0);
    ASSERT_EQ(controller.PictureCount(), 3);
    // After the erase, the three remaining items are numbered 0 to 2 again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(controller.GetPictureItem(i)->Index(), i);
    struct stat info;
    EXPECT_NE(stat(pictures.Path("p02.bmp").c_str(), &info), 0);
    EXPECT_NE(stat(pictures.Path("p03.bmp").c_str(), &info), 0);
    EXPECT_EQ(stat(pictures.Path("p04.bmp").c_str(), &info), 0);
    // The last item is still picture 4's file.
    DibRaster image;
    ASSERT_EQ(controller.GetPictureItem(2)->ReadPicture(image, nullptr), 0);
    uint8_t pixel[3];
    image.GetRect(pixel, 3, Rect{0, 0, 1, 1}, kFormatThree, 1);
    // Item 2 now reads p04.bmp, whose red is 10 x 4 = 40.
    EXPECT_EQ(pixel[0], 40);
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(FolderControllerTest, EraseFailureIsReportedAndStops) {
    Load(3);
    chmod(pictures.Path("p01.bmp").c_str(), 0444);
    controller.SelectAll();
    // The erase goes from the last picture back and stops at the first failure: picture 2 goes,
    // picture 1 returns the system error, and picture 0 is never tried.
    EXPECT_EQ(controller.EraseSelected(), kSourceSystemError);
    // From the last back: picture 2 went, picture 1 refused, picture 0 was not tried.
    EXPECT_EQ(controller.PictureCount(), 2);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], (RecordingHost::Report{3, EACCES, 7, 1}));
    // The write permission is restored so the temporary folder can be cleaned up.
    chmod(pictures.Path("p01.bmp").c_str(), 0644);
}

TEST_F(FolderControllerTest, PrintsAPictureAtFourInchesCentred) {
    Load(1, 640, 480);
    Click(0);
    FakePrinter printer(2550, 3300, 300, 300);
    ASSERT_EQ(controller.PrintSelected(printer), 0);
    ASSERT_EQ(printer.stretched.size(), 1u);
    // Four inches at 300 dpi is 1200 px wide, and 480 / 640 x 1200 = 900 high. Centred on the 2550
    // x 3300 page, that gives x = (2550 - 1200) / 2 = 675 and y = (3300 - 900) / 2 = 1200.
    EXPECT_EQ(printer.stretched[0].target, (Rect{675, 1200, 1875, 2100}));
    EXPECT_EQ(printer.stretched[0].width, 640);
    EXPECT_EQ(printer.stretched[0].firstPixel, (std::vector<uint8_t>{0, 20, 30}));
    EXPECT_EQ(printer.pagesStarted, 1);
    EXPECT_EQ(printer.pagesEnded, 1);

    // A printer that gives up at the page start ends the print with 1.
    printer.startAnswer = 0;
    EXPECT_EQ(controller.PrintSelected(printer), 1);
    EXPECT_EQ(printer.stretched.size(), 1u);
}

TEST_F(FolderControllerTest, PrintsThumbnailsInFiveColumns) {
    Load(7);
    // Six inches wide at 100 pixels per inch: cells of 1.2 inches, thumbnails 1.0 inch long.
    FakePrinter printer(600, 300, 100, 100);
    ASSERT_EQ(controller.PrintThumbnails(printer), 0);
    // Two rows of 120 pixels fit 300: one page of ten.
    EXPECT_EQ(printer.pagesStarted, 1);
    // Frames drawn round each thumbnail: 4 fills each.
    ASSERT_EQ(printer.surface.fills.size(), 28u);
    Rect first = printer.surface.fills[0].rect;  // top edge of the first frame
    // 100 x 75 centred in the cell at (0, 30)-(120, 150).
    EXPECT_EQ(first, (Rect{10, 52, 110, 53}));
    // Fill 20 is the first fill of the sixth frame, which starts the second row: one cell lower,
    // at 52 + 120 = 172.
    Rect sixth = printer.surface.fills[20].rect;
    EXPECT_EQ(sixth, (Rect{10, 172, 110, 173}));
}

namespace {

// The frame's part: 0x410 goes to the controller, as the page does it.
class TransferTest : public FolderControllerTest {
protected:
    void SetUp() override {
        FolderControllerTest::SetUp();
        // The host's load and finish callbacks go straight to the controller, the same way the
        // page model handles the transfer message.
        host.loader = [this](DibRaster* image) { return controller.TransferNext(image); };
        host.finisher = [this] { controller.EndPhotoTransfer(); };
    }
    uint8_t FirstRed(DibRaster& image) {
        uint8_t pixel[3] = {};
        // Reads the red channel of the top-left pixel; the flat pictures make it 10 times the
        // picture index.
        image.GetRect(pixel, 3, Rect{0, 0, 1, 1}, kFormatThree, 1);
        return pixel[0];
    }
};

}  // namespace

TEST_F(TransferTest, NothingSelectedLeavesTheThumbnailsRunning) {
    Load(22);
    // With nothing selected, the transfer returns 1 and queues nothing, and the thumbnail thread
    // keeps running, as WaitForThumbnails shows.
    EXPECT_EQ(controller.BeginTransferSelected(), 1);
    EXPECT_TRUE(WaitForThumbnails());
    EXPECT_EQ(dataSource.PendingCount(), 0);
}

TEST_F(TransferTest, SelectedPicturesGoOverInOrderThenTheThreadRestarts) {
    Load(5);
    ASSERT_TRUE(WaitForThumbnails());
    Click(1);
    Click(3, kClickCtrl);
    // Item 0's thumbnail is unloaded so that a running thumbnail thread would show up by reloading
    // it.
    controller.GetPictureItem(0)->UnloadThumbnail();
    ASSERT_EQ(controller.BeginTransferSelected(), 0);
    EXPECT_EQ(dataSource.PendingCount(), 2);
    // Beginning the transfer already loads the first chosen picture, picture 1 with red 10, and
    // shows the progress text for photo 1 of 2.
    EXPECT_EQ(FirstRed(dataSource.TransferImage()), 10);
    EXPECT_TRUE(hub.Active());
    EXPECT_EQ(hub.Text(), "Transferring photo 1 of 2...");
    ASSERT_EQ(controller.TransferNext(&dataSource.TransferImage()), 0);
    EXPECT_EQ(FirstRed(dataSource.TransferImage()), 30);
    EXPECT_EQ(hub.Text(), "Transferring photo 2 of 2...");
    EXPECT_FALSE(controller.GetPictureItem(0)->HasThumbnail());  // the thread stays stopped
    // After the last chosen picture, the next load returns 1.
    EXPECT_EQ(controller.TransferNext(&dataSource.TransferImage()), 1);
    controller.EndPhotoTransfer();
    EXPECT_FALSE(hub.Active());
    // Ending the transfer closes the progress and restarts the thumbnail thread, which then
    // reloads item 0.
    EXPECT_TRUE(WaitForThumbnails());
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(TransferTest, AllModeTakesEveryPicture) {
    Load(3);
    ASSERT_EQ(controller.BeginTransferAll(), 0);
    EXPECT_EQ(dataSource.PendingCount(), 3);
    // In all mode every picture is chosen: picture 0 loads at the start, two more calls reach
    // picture 2 with red 20, and a third call returns 1.
    EXPECT_EQ(FirstRed(dataSource.TransferImage()), 0);
    ASSERT_EQ(controller.TransferNext(&dataSource.TransferImage()), 0);
    ASSERT_EQ(controller.TransferNext(&dataSource.TransferImage()), 0);
    EXPECT_EQ(FirstRed(dataSource.TransferImage()), 20);
    EXPECT_EQ(controller.TransferNext(&dataSource.TransferImage()), 1);
    controller.EndPhotoTransfer();
}

TEST_F(TransferTest, CancelFailureAndAVanishedSelectionFinishTheTransfer) {
    struct Case {
        const char* name;
        std::function<void()> between;
        int loadedBefore;  // pictures that still go over
        int expected;
        size_t reports;
    } cases[] = {
        {"cancel", [this] { hub.PressCancel(); }, 0, 1, 0},
        {"picture gone", [this] { std::remove(pictures.Path("p02.bmp").c_str()); }, 1, 2, 1},
        {"deselected", [this] { Click(0); }, 0, 1, 0},
    };
    for (const Case& c : cases) {
        Load(3);
        host.reports.clear();
        host.finished = 0;
        controller.SelectAll();
        ASSERT_EQ(controller.BeginTransferSelected(), 0) << c.name;
        // Runs after picture 0 has already gone over at the start of the transfer.
        c.between();
        for (int i = 0; i < c.loadedBefore; ++i)
            EXPECT_EQ(controller.TransferNext(&dataSource.TransferImage()), 0) << c.name;
        // A cancel returns 1 with no report. A missing file fails on picture 2 with 2 and one
        // report. Deselecting leaves only picture 0, which is already done, so the call returns 1.
        EXPECT_EQ(controller.TransferNext(&dataSource.TransferImage()), c.expected) << c.name;
        // In each case the failing or finishing load runs the host's finisher exactly once.
        EXPECT_EQ(host.finished, 1) << c.name;
        EXPECT_EQ(host.reports.size(), c.reports) << c.name;
        // Finishing ran EndPhotoTransfer: no reporter left, thumbnails back.
        EXPECT_FALSE(hub.Active()) << c.name;
        for (int i = 0; i < 2000 && !controller.GetPictureItem(0)->HasThumbnail(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(controller.GetPictureItem(0)->HasThumbnail()) << c.name;
        // Clears the items and removes the files so the next case's Load(3) starts from an empty
        // folder.
        controller.ClearPictures();
        for (int i = 0; i < 3; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "p%02d.bmp", i);
            std::remove(pictures.Path(name).c_str());
        }
    }
}
