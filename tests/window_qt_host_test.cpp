// The source's window inside a Qt application: the application's QApplication runs the
// window on the application's own thread. The test plays the user through the window's widgets
// and dialogs, prints to PDF files that poppler rasterises, and takes the pictures by native
// transfer. With DORVELT_SCREENSHOTS set to a folder it also saves pictures of the window
// there, as the README shows them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "docfile/test_peers.h"
#include "platform/scoped_config_home.h"
#include "platform/scoped_temp_dir.h"
#include "tests/camsim_process.h"
#include "tests/loaded_source.h"
#include "twain/twain_types.h"

namespace {

// The frame is found among the top-level widgets by this title.
constexpr char kTitle[] = "VARNO Digital Camera v3.1";
// Appended to only by OnNotification, which the tests expect on their own thread, so it is read
// without a lock; tests clear it before the action they check.
std::vector<TW_UINT16> gNotifications;

QWidget* Frame() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only a visible frame counts, so a frame hidden by an earlier disable is not matched; the
        // first match is returned.
        if (w->windowTitle() == kTitle && w->isVisible()) return w;
    }
    return nullptr;
}

QTabWidget* Sheet() { return Frame() ? Frame()->findChild<QTabWidget*>() : nullptr; }

// A control of the page shown; both photo pages have controls of the same ids.
template <typename T = QWidget>
T* Control(int id) {
    // The object name is the id in decimal, e.g. 1320 looks up "1320"; searching only the current
    // page avoids the twin control on the other photo page. Null when there is no frame.
    return Sheet() ? Sheet()->currentWidget()->findChild<T*>(QString::number(id)) : nullptr;
}

// Acts on the next modal dialog or popup menu once it is open.
void WhenOpen(std::function<void(QWidget*)> act) {
    // Polls every 100 ms and only fires while an event loop runs, such as the menu's or dialog's
    // own. For that reason callers arm it before the action that opens the widget. A popup is
    // checked first because a context menu is a popup rather than a modal widget.
    QTimer::singleShot(100, [act] {
        QWidget* w = QApplication::activePopupWidget();
        if (!w) w = QApplication::activeModalWidget();
        if (w) {
            act(w);
        } else {
            // Re-arms itself with no limit until something opens.
            WhenOpen(act);
        }
    });
}

void Screenshot(QWidget* widget, const char* name) {
    const char* folder = std::getenv("DORVELT_SCREENSHOTS");
    // With the variable unset, nothing is written.
    if (!folder || !widget) return;
    // Lets pending paints run so the grab shows the current state.
    QApplication::processEvents();
    widget->grab().save(QString(folder) + "/" + name + ".png");
}

// A window the test did not expect fails the test and is closed: left open, its event loop
// would hold the test for ever.
void Unexpected(QWidget* w, const char* expected) {
    ADD_FAILURE() << "expected " << expected << ", found " << w->metaObject()->className()
                  << " \"" << w->windowTitle().toStdString() << "\"";
    // Closing ends the window's loop so the test can go on.
    w->close();
}

// Chooses `text` in the grid's context menu, then gives `path` to the file dialog it opens.
void ContextCommand(const QString& text, const QString& path) {
    WhenOpen([text, path](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu) return Unexpected(w, "the context menu");
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            // If several actions match, the last one is chosen.
            if (a->text() == text) chosen = a;
        }
        menu->close();
        ASSERT_NE(chosen, nullptr) << text.toStdString();
        // Armed before trigger, because the dialog opened by the chosen action needs this callback
        // to be answered.
        WhenOpen([path](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            if (!dialog) return Unexpected(d, "the file dialog");
            dialog->selectFile(path);
            // Invoked by name so the dialog closes as though the user accepted it with the chosen
            // file.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        chosen->trigger();
    });
    // Control 1200 is the picture grid; the menu it opens is handled by the callback armed above.
    QWidget* grid = Control(1200);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), grid->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(grid, &event);
}

// Columns of a page rasterised at 20 pixels per inch that hold ink, as runs [first, last].
std::vector<std::pair<int, int>> InkRuns(const RgbPicture& page, bool columns) {
    // For each column (or row), any pixel whose red value is under 200 counts as ink, and
    // consecutive inked indices merge into one run. For example, inked columns 3, 4, 5 and 9 give
    // {3,5} and {9,9}.
    std::vector<std::pair<int, int>> runs;
    int length = columns ? page.width : page.height;
    int across = columns ? page.height : page.width;
    bool inRun = false;
    for (int i = 0; i < length; ++i) {
        bool ink = false;
        for (int j = 0; j < across && !ink; ++j) {
            int x = columns ? i : j, y = columns ? j : i;
            // Row-major RGB with 3 bytes per pixel; only the red byte is read.
            ink = page.rgb[(size_t(y) * page.width + x) * 3] < 200;
        }
        // A new run opens where ink follows a blank index; the next line extends the current run.
        if (ink && !inRun) runs.push_back({i, i});
        if (ink) runs.back().second = i;
        inRun = ink;
    }
    return runs;
}

RgbPicture RasterisePage(const std::string& pdf, int page, const ScopedTempDir& dir) {
    std::string prefix = dir.Path("page");
    // With -singlefile, pdftoppm writes prefix.ppm with no page suffix, so each call overwrites
    // the same file. -r 20 gives 20 pixels per inch.
    EXPECT_TRUE(RunCommand("pdftoppm -r 20 -f " + std::to_string(page) + " -l " +
                           std::to_string(page) + " -singlefile " + pdf + " " + prefix));
    RgbPicture picture;
    EXPECT_TRUE(ReadPnm(prefix + ".ppm", &picture));
    return picture;
}

// The application's callback, registered with the recording source manager.
void OnNotification(TW_UINT16 msg) {
    gNotifications.push_back(msg);
}

void ListenToSourceManager() {
    using Relay = void (*)(TW_UINT16);
    // The same path is exported as DORVELT_DSM in SetUp; the handle is never closed.
    void* manager = dlopen(DSM_RECORDER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(manager, nullptr) << dlerror();
    auto install = reinterpret_cast<void (*)(Relay)>(dlsym(manager, "DsmRecorderRelay"));
    ASSERT_NE(install, nullptr);
    // From here on, every notification the manager relays reaches OnNotification.
    install(OnNotification);
}

class WindowQtHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The relay is installed, the simulator is started and DORVELT_COM1 is exported before the
        // library is opened and MSG_OPENDS is sent.
        setenv("DORVELT_DSM", DSM_RECORDER_PATH, 1);
        ListenToSourceManager();
        PrivateSessionLock();
        ASSERT_TRUE(camsim_.Start({"--pictures", "4"}));
        setenv("DORVELT_COM1", camsim_.DevicePath().c_str(), 1);
        // The handle is never closed, so the library and any state it holds stay loaded for the
        // later tests.
        void* library = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        entry_ = reinterpret_cast<DSENTRYPROC>(dlsym(library, "DS_Entry"));
        app_.Id = 1;
        std::strcpy(app_.ProductName, "Qt host test");
        TW_IDENTITY source{};
        // MSG_GET fills in the source's identity; Id 2 keeps it apart from the application's Id 1.
        Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
        source.Id = 2;
        ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    }
    void TearDown() override {
        // Return codes are ignored, so teardown also runs after a test that failed before
        // enabling.
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, nullptr};
        Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        TW_IDENTITY unused{};
        Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused);
    }
    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        // Every call names app_ as the originating application.
        return entry_(&app_, dg, dat, msg, data);
    }
    void Enable() {
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, nullptr};
        // The UI is shown, not modal, and has no parent window.
        ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
        ASSERT_NE(Frame(), nullptr);
        // Lets the new frame be shown and laid out before its widgets are clicked.
        QApplication::processEvents();
    }
    // Opens the camera, lets the thumbnails arrive and selects the first two pictures.
    void OpenCameraAndSelectTwo() {
        // Clicks control 1323; control 1324 being visible afterwards is the sign that the camera
        // is open.
        QTest::mouseClick(Control(1323), Qt::LeftButton);
        ASSERT_TRUE(Control(1324)->isVisible()) << "the camera did not open";
        // A fixed wait for the thumbnails, processing events meanwhile.
        QTest::qWait(2500);
        QWidget* grid = Control(1200);
        // A click in the first cell and a shift-click in the second select both; control 1320 is
        // enabled only once there is a selection.
        QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, QPoint(110, 30));
        ASSERT_TRUE(Control(1320)->isEnabled());
    }

    ScopedConfigHome config_;
    ScopedTempDir dir_{"dorvelt_qt_host"};
    CamsimProcess camsim_;
    DSENTRYPROC entry_ = nullptr;
    TW_IDENTITY app_{};
};

TEST_F(WindowQtHostTest, TheWindowRunsOnTheApplicationsThreadAndHandsOverPictures) {
    Enable();
    // The frame's thread being the test's thread shows the window runs on the application's
    // thread.
    EXPECT_EQ(Frame()->thread(), QThread::currentThread());
    EXPECT_EQ(Frame()->size(), QSize(600, 400));
    EXPECT_EQ(Sheet()->count(), 4);
    // The tab text is compared exactly, padding spaces included.
    EXPECT_EQ(Sheet()->tabText(0), "       Camera      ");
    OpenCameraAndSelectTwo();
    Screenshot(Frame(), "camera");

    gNotifications.clear();
    // The notification arrives while the click is handled, so it is checked at once without
    // waiting.
    QTest::mouseClick(Control(1320), Qt::LeftButton);
    // The application learns of the transfer in its callback, on its own thread.
    ASSERT_EQ(gNotifications, std::vector<TW_UINT16>{MSG_XFERREADY});
    int taken = 0;
    // count starts at 1 only to enter the loop. Each MSG_GET must finish with TWRC_XFERDONE, and
    // MSG_ENDXFER reports how many transfers remain; with two selected, this gives 2 then 1 then
    // 0, so taken is 2.
    for (TW_UINT16 count = 1; count != 0; ++taken) {
        TW_HANDLE bitmap = nullptr;
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap), TWRC_XFERDONE);
        std::free(bitmap);
        // Taken after the first transfer, while the progress is shown.
        if (taken == 0) Screenshot(Frame(), "progress");
        TW_PENDINGXFERS pending{};
        ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
        count = pending.Count;
    }
    EXPECT_EQ(taken, 2);
}

TEST_F(WindowQtHostTest, PrintsThumbnailSheetsAndPicturesToPdf) {
    Enable();
    OpenCameraAndSelectTwo();

    std::string thumbnails = dir_.Path("thumbnails.pdf");
    ContextCommand("Print Thumbnails...", QString::fromStdString(thumbnails));
    RgbPicture sheet = RasterisePage(thumbnails, 1, dir_);
    ASSERT_GT(sheet.width, 0);
    // One row of four thumbnails in cells a fifth of the printable width apart.
    std::vector<std::pair<int, int>> columns = InkRuns(sheet, true);
    ASSERT_EQ(columns.size(), 4u);
    // Spacing between the first and fourth thumbnails' left edges, over three gaps. On a
    // 170-pixel-wide page (8.5 inches at 20 per inch), this expects 34 ± 5.1.
    double pitch = (columns[3].first - columns[0].first) / 3.0;
    EXPECT_NEAR(pitch, sheet.width / 5.0, sheet.width * 0.03);

    std::string photos = dir_.Path("photos.pdf");
    ContextCommand("Print Selected...", QString::fromStdString(photos));
    // Two pictures are selected, so two pages are expected.
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        RgbPicture printed = RasterisePage(photos, page, dir_);
        std::vector<std::pair<int, int>> across = InkRuns(printed, true);
        std::vector<std::pair<int, int>> down = InkRuns(printed, false);
        ASSERT_FALSE(across.empty());
        ASSERT_FALSE(down.empty());
        // One picture, 4 inches wide (80 pixels at 20 per inch), centred on the page.
        int left = across.front().first, right = across.back().second;
        int top = down.front().first, bottom = down.back().second;
        // 80 pixels is 4 inches at 20 pixels per inch, within 3 pixels.
        EXPECT_NEAR(right - left + 1, 80, 3);
        EXPECT_NEAR((left + right) / 2.0, printed.width / 2.0, 3);
        EXPECT_NEAR((top + bottom) / 2.0, printed.height / 2.0, 3);
    }
    // A third page must not exist, so pdftoppm is expected to fail on it.
    EXPECT_FALSE(RunCommand("pdftoppm -r 1 -f 3 -l 3 " + photos + " " + dir_.Path("x") +
                            " 2>/dev/null"));
}

TEST_F(WindowQtHostTest, PagesAndDialogsAsTheUserSeesThem) {
    // The transfer limit question, as the message dialog shows it.
    auto* one = static_cast<TW_ONEVALUE*>(std::calloc(1, sizeof(TW_ONEVALUE)));
    one->ItemType = TWTY_INT16;
    one->Item = 1;
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, one};
    ASSERT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_SUCCESS);
    std::free(one);
    Enable();
    OpenCameraAndSelectTwo();
    QString question;
    // Armed before the click, because the modal question holds the click until the dialog is
    // answered.
    WhenOpen([&](QWidget* w) {
        if (!w->findChild<QWidget*>("1291")) return Unexpected(w, "the message dialog");
        question = w->findChild<QWidget*>("1291")->property("text").toString();
        Screenshot(w, "message");
        // 1294 is the No button, so no transfer may start.
        w->findChild<QPushButton*>("1294")->click();
    });
    gNotifications.clear();
    QTest::mouseClick(Control(1320), Qt::LeftButton);
    EXPECT_EQ(question.toStdString(),
              "Only the first photo you selected can be transfered to the application.  "
              "Do you wish to continue?");
    EXPECT_TRUE(gNotifications.empty());

    // A folder of pictures on the Folder page.
    ScopedTempDir folder("dorvelt_folder_page");
    // Writes DSC00001.bmp to DSC00007.bmp, 160 x 120 each; each starts as a PPM that Pillow
    // converts to BMP, and the intermediate file is removed.
    for (int i = 1; i <= 7; ++i) {
        auto picture = MakePicture(kKindRgb, 160, 120);
        std::string path = folder.Path("DSC0000" + std::to_string(i) + ".bmp");
        RgbPicture rgb = ToRgb(*picture);
        WritePnm(path + ".ppm", rgb);
        ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                              "Image.open(sys.argv[1]).save(sys.argv[2])\n",
                              path + ".ppm " + path));
        std::remove((path + ".ppm").c_str());
    }
    // Page 1 is the Folder page; its controls share ids with the camera page's.
    Sheet()->setCurrentIndex(1);
    WhenOpen([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) return Unexpected(w, "the folder dialog");
        dialog->setDirectory(QString::fromStdString(folder.Dir()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // Control 1321 opens the folder dialog answered above; control 1015 then shows the folder with
    // a trailing slash.
    QTest::mouseClick(Control(1321), Qt::LeftButton);
    auto* field = Control(1015);
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->property("text").toString().toStdString(), folder.Dir() + "/");
    // Gives the folder's thumbnails time to load.
    QTest::qWait(1000);
    // A click in the second cell selects DSC00002.bmp; controls 1028 to 1030 then show its name,
    // type and size.
    QTest::mouseClick(Control(1200), Qt::LeftButton, {}, QPoint(110, 30));
    EXPECT_TRUE(Control(1028)->isVisible());
    EXPECT_EQ(Control(1028)->property("text").toString().toStdString(), "DSC00002.bmp");
    EXPECT_EQ(Control(1029)->property("text").toString().toStdString(), "BMP");
    EXPECT_EQ(Control(1030)->property("text").toString().toStdString(), "160 x 120");
    Screenshot(Frame(), "folder");
    Sheet()->setCurrentIndex(2);
    Screenshot(Frame(), "setup");
    Sheet()->setCurrentIndex(3);
    Screenshot(Frame(), "version");
}

}  // namespace


int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A QT_QPA_PLATFORM that is already set is kept; otherwise offscreen rendering needs no
    // display server.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // One QApplication serves every test, and its event loops are what run the WhenOpen timers.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
