// Where the acquisition frame appears over the application's X11 window: a Qt application on an
// X server of the test's own names one of its windows in TW_USERINTERFACE.hParent, and the
// frame's position is read back from the X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <memory>
#include <sstream>

#include "platform/scoped_config_home.h"
#include "tests/loaded_source.h"
#include "tests/virtual_display.h"

namespace {

constexpr char kTitle[] = "VARNO Digital Camera v3.1";

QWidget* Frame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == kTitle && w->isVisible()) return w;
    return nullptr;
}

// Where the X server has window `id`, as xdotool reads it.
QPoint ServerPosition(WId id) {
    std::string out;
    if (!Xdotool({"getwindowgeometry", "--shell", std::to_string(id)}, &out)) return {-1, -1};
    std::istringstream lines(out);
    int x = -1, y = -1;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
    }
    return {x, y};
}

TEST(WindowPlacement, PictureItGetsTheFrameOnItsWindowsBottomEdgeOthersCentredOverTheirs) {
    ScopedConfigHome config;
    LoadedSource source;
    ASSERT_TRUE(source.Loaded());
    struct Case {
        const char* productName;
        QRect topLevel;
        bool ownerIsChild;  // hParent names a window inside the top-level window
        QPoint expected;
    } cases[] = {
        // Centred across 700..1024 would put the frame's right edge past the 1024 x 768 screen.
        {"picture it!", {700, 500, 324, 268}, false, {424, 368}},
        {"Picture It!", {100, 50, 800, 600}, true, {200, 250}},
        {"Another application", {100, 50, 800, 600}, false, {200, 150}},
        {"Another application", {100, 50, 800, 600}, true, {200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.productName) + (c.ownerIsChild ? ", child owner" : ""));
        QWidget topLevel;
        topLevel.setGeometry(c.topLevel);
        auto* inner = new QWidget(&topLevel);
        inner->setGeometry(20, 30, 100, 80);
        topLevel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&topLevel));
        WId owner = c.ownerIsChild ? inner->winId() : topLevel.winId();

        TW_IDENTITY app{};
        app.Id = 1;
        std::strcpy(app.ProductName, c.productName);
        TW_IDENTITY identity{};
        source.Call(&app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity);
        identity.Id = 2;
        ASSERT_EQ(source.Call(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity),
                  TWRC_SUCCESS);
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, reinterpret_cast<TW_HANDLE>(owner)};
        ASSERT_EQ(source.Call(&app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui),
                  TWRC_SUCCESS);
        QWidget* frame = Frame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        EXPECT_EQ(ServerPosition(frame->winId()), c.expected);
        source.Call(&app, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        source.Call(&app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    VirtualDisplay display;
    if (!display.Started()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DORVELT_DSM", DSM_RECORDER_PATH, 1);
    int status = 0;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
