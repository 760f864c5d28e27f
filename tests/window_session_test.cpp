// The source's window in an application that runs no event loop of its own: the library is
// loaded with dlopen, the window lives on the source's own GUI thread (drawn offscreen), the
// test plays the user by posting input to that thread and plays the application by waiting on
// a semaphore for the source manager's callback.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <semaphore.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/scoped_config_home.h"
#include "tests/camsim_process.h"
#include "tests/loaded_source.h"
#include "twain/twain_types.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Notification {
    TW_UINT16 msg;
    Clock::time_point at;
};

std::mutex gLock;
std::vector<Notification> gNotifications;
sem_t gReady;

int Threads() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// Runs `work` on the source's GUI thread and waits for it.
void OnGui(const std::function<void()>& work) {
    QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

// Queues `work` for the GUI thread; for input that opens a modal dialog.
void PostToGui(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

QWidget* Frame() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == "VARNO Digital Camera v3.1" && w->isVisible()) return w;
    }
    return nullptr;
}

// A control of the page shown; both photo pages have controls of the same ids.
template <typename T = QWidget>
T* Control(int id) {
    QWidget* frame = Frame();
    auto* sheet = frame ? frame->findChild<QTabWidget*>() : nullptr;
    return sheet ? sheet->currentWidget()->findChild<T*>(QString::number(id)) : nullptr;
}

// The application's callback, registered with the recording source manager.
void OnNotification(TW_UINT16 msg) {
    {
        std::lock_guard guard(gLock);
        gNotifications.push_back({msg, Clock::now()});
    }
    sem_post(&gReady);
}

void ListenToSourceManager() {
    using Relay = void (*)(TW_UINT16);
    void* manager = dlopen(DSM_RECORDER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(manager, nullptr) << dlerror();
    auto install = reinterpret_cast<void (*)(Relay)>(dlsym(manager, "DsmRecorderRelay"));
    ASSERT_NE(install, nullptr);
    install(OnNotification);
}

class WindowSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("DORVELT_DSM", DSM_RECORDER_PATH, 1);
        ListenToSourceManager();
        PrivateSessionLock();
        sem_init(&gReady, 0, 0);
        ASSERT_TRUE(camsim_.Start({"--pictures", "4"}));
        setenv("DORVELT_COM1", camsim_.DevicePath().c_str(), 1);
        threadsBefore_ = Threads();
        library_ = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        entry_ = reinterpret_cast<DSENTRYPROC>(dlsym(library_, "DS_Entry"));
        ASSERT_NE(entry_, nullptr);
        app_.Id = 1;
        std::strcpy(app_.ProductName, "window session test");
    }

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return entry_(&app_, dg, dat, msg, data);
    }
    TW_UINT16 Open() {
        TW_IDENTITY source{};
        Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
        source.Id = 2;
        return Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
    }
    TW_UINT16 UserInterface(TW_UINT16 msg) {
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, nullptr};
        return Call(DG_CONTROL, DAT_USERINTERFACE, msg, &ui);
    }
    TW_UINT16 Close() {
        TW_IDENTITY unused{};
        return Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused);
    }
    TW_UINT16 SetXferCount(int count) {
        auto* one = static_cast<TW_ONEVALUE*>(std::calloc(1, sizeof(TW_ONEVALUE)));
        one->ItemType = TWTY_INT16;
        one->Item = static_cast<TW_UINT32>(static_cast<uint16_t>(count));
        TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, one};
        TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        std::free(one);
        return rc;
    }
    // Waits for the next notification as the sample application does: blocked on a semaphore.
    bool WaitForNotification(TW_UINT16 msg, int seconds) {
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += seconds;
        while (sem_timedwait(&gReady, &deadline) == 0) {
            std::lock_guard guard(gLock);
            if (gNotifications.back().msg == msg) return true;
        }
        return false;
    }
    int Count(TW_UINT16 msg) {
        std::lock_guard guard(gLock);
        int n = 0;
        for (const Notification& note : gNotifications) n += note.msg == msg;
        return n;
    }
    // Opens the camera and selects every picture.
    void OpenCameraAndSelectAll() {
        OnGui([] {
            ASSERT_NE(Frame(), nullptr);
            // The mnemonics are pressed for real in the test on an X server.
            Control<QPushButton>(1323)->click();
        });
        OnGui([] { Control<QPushButton>(1002)->click(); });
        bool allSelected = false;
        OnGui([&] { allSelected = !Control(1002)->isEnabled() && Control(1320)->isEnabled(); });
        ASSERT_TRUE(allSelected) << "Select All did not select every picture";
    }
    // Takes the pending pictures by native transfer; returns how many.
    int TakeNativeTransfers() {
        int taken = 0;
        for (;;) {
            TW_HANDLE bitmap = nullptr;
            EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap), TWRC_XFERDONE);
            if (!bitmap) return taken;
            std::free(bitmap);
            ++taken;
            TW_PENDINGXFERS pending{};
            EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
            if (pending.Count == 0) return taken;
        }
    }

    ScopedConfigHome config_;
    CamsimProcess camsim_;
    void* library_ = nullptr;
    DSENTRYPROC entry_ = nullptr;
    TW_IDENTITY app_{};
    int threadsBefore_ = 0;
};

TEST_F(WindowSessionTest, ClosingTheWindowRemindsTheApplicationEverySecondUntilItDisables) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(UserInterface(MSG_ENABLEDS), TWRC_SUCCESS);
    OnGui([] { ASSERT_NE(Frame(), nullptr); Frame()->close(); });
    ASSERT_TRUE(WaitForNotification(MSG_CLOSEDSREQ, 5));
    ASSERT_TRUE(WaitForNotification(MSG_CLOSEDSREQ, 3));
    ASSERT_TRUE(WaitForNotification(MSG_CLOSEDSREQ, 3));
    {
        // Sent at once, then once a second.
        std::lock_guard guard(gLock);
        auto gap = gNotifications[2].at - gNotifications[0].at;
        EXPECT_NEAR(std::chrono::duration<double>(gap).count(), 2.0, 0.4);
    }
    ASSERT_EQ(UserInterface(MSG_DISABLEDS), TWRC_SUCCESS);
    int atDisable = Count(MSG_CLOSEDSREQ);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Count(MSG_CLOSEDSREQ), atDisable);
    ASSERT_EQ(Close(), TWRC_SUCCESS);

    // A new session starts without a close request, and can be enabled twice in a row.
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(UserInterface(MSG_ENABLEDS), TWRC_SUCCESS);
    ASSERT_EQ(UserInterface(MSG_DISABLEDS), TWRC_SUCCESS);
    ASSERT_EQ(UserInterface(MSG_ENABLEDS), TWRC_SUCCESS);
    int windows = 0;
    OnGui([&] { windows = Frame() ? 1 : 0; });
    EXPECT_EQ(windows, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(Count(MSG_CLOSEDSREQ), atDisable);
    ASSERT_EQ(UserInterface(MSG_DISABLEDS), TWRC_SUCCESS);
    ASSERT_EQ(Close(), TWRC_SUCCESS);

    // Unloading ends the source's GUI thread.
    ASSERT_EQ(dlclose(library_), 0);
    library_ = nullptr;
    EXPECT_EQ(Threads(), threadsBefore_);
}

TEST_F(WindowSessionTest, TheTransferLimitQuestionHasNoAsItsDefaultAnswer) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetXferCount(2), TWRC_SUCCESS);
    ASSERT_EQ(UserInterface(MSG_ENABLEDS), TWRC_SUCCESS);
    OpenCameraAndSelectAll();

    auto askAndAnswer = [&](bool yes) {
        // The question is modal: the click must not wait for it.
        PostToGui([] { Control<QPushButton>(1320)->click(); });
        QString text;
        for (int i = 0; i < 100 && text.isEmpty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            OnGui([&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                text = dialog->findChild<QWidget*>("1291")->property("text").toString();
                if (yes) {
                    dialog->findChild<QPushButton*>("1293")->click();
                } else {
                    // Enter presses the default button, which must be "&No".
                    auto* no = dialog->findChild<QPushButton*>("1294");
                    EXPECT_TRUE(no->isDefault());
                    EXPECT_FALSE(dialog->findChild<QPushButton*>("1293")->isDefault());
                    no->click();
                }
            });
        }
        EXPECT_EQ(text.toStdString(),
                  "Only the first 2 photos you selected can be transfered to the application.  "
                  "Do you wish to continue?");
    };
    askAndAnswer(false);
    EXPECT_FALSE(WaitForNotification(MSG_XFERREADY, 2));

    askAndAnswer(true);
    ASSERT_TRUE(WaitForNotification(MSG_XFERREADY, 30));
    EXPECT_EQ(TakeNativeTransfers(), 2);
    ASSERT_EQ(UserInterface(MSG_DISABLEDS), TWRC_SUCCESS);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
}

TEST_F(WindowSessionTest, CancelInTheProgressStripEndsATransferCleanly) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // Capabilities outlive a session in the loaded library: no limit from an earlier one.
    ASSERT_EQ(SetXferCount(-1), TWRC_SUCCESS);
    ASSERT_EQ(UserInterface(MSG_ENABLEDS), TWRC_SUCCESS);
    OpenCameraAndSelectAll();
    PostToGui([] { Control<QPushButton>(1320)->click(); });
    ASSERT_TRUE(WaitForNotification(MSG_XFERREADY, 30));
    TW_HANDLE bitmap = nullptr;
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap), TWRC_XFERDONE);
    std::free(bitmap);
    OnGui([] {
        QPushButton* cancel = nullptr;
        for (QPushButton* b : Frame()->findChildren<QPushButton*>()) {
            if (b->text() == "Cancel" && b->isVisible()) cancel = b;
        }
        ASSERT_NE(cancel, nullptr) << "no progress strip during the transfer";
        cancel->click();
    });
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    // The window works again: a new transfer can start.
    bool usable = false;
    OnGui([&] { usable = Control(1320)->isEnabled() && Control(1320)->isVisibleTo(Frame()); });
    EXPECT_TRUE(usable);
    ASSERT_EQ(UserInterface(MSG_DISABLEDS), TWRC_SUCCESS);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
}

}  // namespace
