// What a user of the acquisition window feels, against the camera simulator pacing its bytes at
// the line speed, on an X server of the program's own (Xvfb), each beside its peer.
//
// ThumbnailStall/<what>: the longest time the window's event loop could not run while the Camera
// page loads its 20 thumbnails (the source loaded with dlopen, on its own GUI thread), as
// measured by a 2 ms timer on that thread; "idle" is the same probe with nothing loading, the
// probe's own resolution; "clicking" clicks a cell every 300 ms meanwhile, so the single
// picture's details are shown while the thumbnail thread holds the camera.
// TransferStall: the same probe while the program itself, as the application, takes 4 pictures
// by native transfer, each read from the camera by the page with the progress strip up.
// AcquireNative: twainhost acquire native, from "&Get Picture" pressed (by xdotool) to the
// fourth picture saved; its peer ProtocolTime fetches the same 4 pictures through the camera
// source with nothing around them.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <semaphore.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "bench/ratio_reporter.h"
#include "camera/camera_photo_source.h"
#include "docfile/npx_file.h"
#include "platform/scoped_config_home.h"
#include "platform/scoped_temp_dir.h"
#include "tests/camsim_process.h"
#include "tests/loaded_source.h"
#include "tests/virtual_display.h"
#include "twain/twain_types.h"
#include "window/control_ids.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kTitle[] = "VARNO Digital Camera v3.1";
constexpr int kGridPictures = 20;
constexpr int kTransferPictures = 4;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void OnGui(const std::function<void()>& work) {
    QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

QWidget* Frame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == kTitle && w->isVisible()) return w;
    return nullptr;
}

QWidget* Control(int id) {
    QWidget* frame = Frame();
    auto* sheet = frame ? frame->findChild<QTabWidget*>() : nullptr;
    return sheet ? sheet->currentWidget()->findChild<QWidget*>(ControlName(id)) : nullptr;
}

// Waits until the simulator has sent `blocks` whole data transfers.
bool WaitForData(const CamsimProcess& camera, int blocks, int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (camera.Count("data complete") < blocks) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The longest gap between the ticks of a 2 ms timer beyond its interval.
class StallProbe : public QObject {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            longest_ = std::max(longest_, clock_.restart() - kIntervalMs);
        });
        clock_.start();
        timer_.start(kIntervalMs);
    }
    qint64 LongestMs() const { return longest_; }

private:
    static constexpr int kIntervalMs = 2;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// The source library loaded as an application loads it, enabled with its window.
class EnabledSource {
public:
    // Kept loaded between runs; unloaded before the X server goes.
    static inline void* library = nullptr;

    EnabledSource() {
        if (!library) library = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
        entry_ = library ? reinterpret_cast<DSENTRYPROC>(dlsym(library, "DS_Entry")) : nullptr;
        if (!entry_) return;
        app_.Id = 1;
        std::strcpy(app_.ProductName, "window bench");
        TW_IDENTITY source{};
        Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
        source.Id = 2;
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, nullptr};
        enabled_ = Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source) == TWRC_SUCCESS &&
                   Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS;
    }
    ~EnabledSource() {
        TW_USERINTERFACE ui{TWTRUE, TWFALSE, nullptr};
        TW_IDENTITY unused{};
        if (enabled_) Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        if (entry_) Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused);
    }
    bool Enabled() const { return enabled_; }
    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return entry_(&app_, dg, dat, msg, data);
    }
    // Takes the pending pictures by native transfer as an application does; how many came.
    int TakeNativeTransfers() {
        int taken = 0;
        for (;;) {
            TW_HANDLE bitmap = nullptr;
            if (Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap) != TWRC_XFERDONE) return taken;
            std::free(bitmap);
            ++taken;
            TW_PENDINGXFERS pending{};
            if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS ||
                pending.Count == 0)
                return taken;
        }
    }

private:
    DSENTRYPROC entry_ = nullptr;
    TW_IDENTITY app_{};
    bool enabled_ = false;
};

enum class Loading { kNone, kThumbnails, kThumbnailsWhileClicking };

// MSG_XFERREADY reaches the application through the recording source manager's relay.
sem_t gTransferReady;

void OnNotification(TW_UINT16 msg) {
    if (msg == MSG_XFERREADY) sem_post(&gTransferReady);
}

bool ListenForTransfers() {
    sem_init(&gTransferReady, 0, 0);
    void* manager = dlopen(DSM_RECORDER_PATH, RTLD_NOW | RTLD_LOCAL);
    auto install = manager ? reinterpret_cast<void (*)(void (*)(TW_UINT16))>(
                                 dlsym(manager, "DsmRecorderRelay"))
                           : nullptr;
    if (install) install(OnNotification);
    return install != nullptr;
}

bool WaitForTransferReady(int seconds) {
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += seconds;
    return sem_timedwait(&gTransferReady, &deadline) == 0;
}

// The same probe while the application takes 4 pictures by native transfer: the page reads
// each picture from the camera with the progress strip up.
void TransferStall(benchmark::State& state) {
    for (auto _ : state) {
        ScopedConfigHome config;
        CamsimProcess camera;
        if (!camera.Start({"--pictures", std::to_string(kTransferPictures)}))
            return state.SkipWithError("the camera simulator did not start");
        setenv("DORVELT_COM1", camera.DevicePath().c_str(), 1);
        EnabledSource source;
        if (!source.Enabled()) return state.SkipWithError("the source was not enabled");
        OnGui([] { qobject_cast<QPushButton*>(Control(ctl::kOpenCamera))->click(); });
        if (!WaitForData(camera, kTransferPictures, 120))
            return state.SkipWithError("thumbnails missing");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        StallProbe* probe = nullptr;
        OnGui([&] {
            qobject_cast<QPushButton*>(Control(ctl::kSelectAll))->click();
            probe = new StallProbe;
        });
        // Queued: the first picture is read inside the click.
        QMetaObject::invokeMethod(
            qApp, [] { qobject_cast<QPushButton*>(Control(ctl::kGetPicture))->click(); },
            Qt::QueuedConnection);
        if (!WaitForTransferReady(120)) return state.SkipWithError("no MSG_XFERREADY");
        int taken = source.TakeNativeTransfers();
        qint64 longest = 0;
        OnGui([&] {
            longest = probe->LongestMs();
            delete probe;
        });
        if (taken != kTransferPictures) return state.SkipWithError("pictures missing");
        state.SetIterationTime(double(longest) / 1000);
        state.counters["longest_stall_ms"] = double(longest);
    }
}

void ThumbnailStall(benchmark::State& state, Loading loading) {
    for (auto _ : state) {
        ScopedConfigHome config;
        CamsimProcess camera;
        if (!camera.Start({"--pictures", std::to_string(kGridPictures)}))
            return state.SkipWithError("the camera simulator did not start");
        setenv("DORVELT_COM1", camera.DevicePath().c_str(), 1);
        EnabledSource source;
        if (!source.Enabled()) return state.SkipWithError("the source was not enabled");
        if (loading != Loading::kNone) {
            // The connection itself runs on the GUI thread; the probe starts once it is made.
            bool clicked = false;
            OnGui([&] {
                if (auto* open = qobject_cast<QPushButton*>(Control(ctl::kOpenCamera))) {
                    open->click();
                    clicked = true;
                }
            });
            if (!clicked) return state.SkipWithError("no Open Camera button");
        }
        StallProbe* probe = nullptr;
        OnGui([&] { probe = new StallProbe; });
        if (loading == Loading::kNone) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
        } else {
            auto deadline = Clock::now() + std::chrono::seconds(120);
            for (int cell = 0; camera.Count("data complete") < kGridPictures; ++cell) {
                if (Clock::now() > deadline) return state.SkipWithError("thumbnails missing");
                if (loading == Loading::kThumbnailsWhileClicking) {
                    OnGui([cell] {
                        QWidget* grid = Control(ctl::kGridFrame);
                        QPoint at(10 + (cell % 5) * 68, 10 + (cell / 5 % 4) * 68);
                        if (grid) QTest::mouseClick(grid, Qt::LeftButton, {}, at);
                    });
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            // The last thumbnail is decoded and drawn after its data arrived.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        qint64 longest = 0;
        OnGui([&] {
            longest = probe->LongestMs();
            delete probe;
        });
        state.SetIterationTime(double(longest) / 1000);
        state.counters["longest_stall_ms"] = double(longest);
    }
}

void AcquireNative(benchmark::State& state) {
    for (auto _ : state) {
        ScopedConfigHome config;
        ScopedTempDir out("dorvelt_window_bench");
        CamsimProcess camera;
        if (!camera.Start({"--pictures", std::to_string(kTransferPictures)}))
            return state.SkipWithError("the camera simulator did not start");
        setenv("DORVELT_COM1", camera.DevicePath().c_str(), 1);
        ChildProcess host({TWAINHOST_PATH, DORVELT_DS_PATH, "acquire", "native", out.Dir()});
        if (!host.WaitFor("acquire: enabled, waiting"))
            return state.SkipWithError("twainhost did not enable the source");
        std::string window = WaitForWindow(kTitle);
        if (window.empty() || !Xdotool({"windowfocus", "--sync", window}))
            return state.SkipWithError("the source's window did not appear");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Xdotool({"key", "alt+o"});
        // Every thumbnail is in before the pictures are asked for.
        if (!WaitForData(camera, kTransferPictures, 120))
            return state.SkipWithError("thumbnails missing");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // "Select &All", then "&Get Picture" 200 ms later, when the clock starts.
        Clock::time_point start = Clock::now() + std::chrono::milliseconds(200);
        Xdotool({"key", "--delay", "200", "alt+a", "alt+g"});
        bool saved = host.WaitFor("picture-00" + std::to_string(kTransferPictures) + ".bmp");
        double seconds = SecondsSince(start);
        Xdotool({"key", "Escape"});
        host.Finish();
        if (!saved) return state.SkipWithError("the pictures did not all arrive");
        state.SetIterationTime(seconds);
    }
}

void ProtocolTime(benchmark::State& state) {
    for (auto _ : state) {
        CamsimProcess camera;
        if (!camera.Start({"--pictures", std::to_string(kTransferPictures)}))
            return state.SkipWithError("the camera simulator did not start");
        setenv("DORVELT_COM1", camera.DevicePath().c_str(), 1);
        CameraPhotoSource source;
        CameraSettings settings{1, 5};  // COM1 at 115200 baud, as the Camera page connects
        source.SetConnection(&settings, sizeof settings);
        if (source.Connect() != kSourceOk) return state.SkipWithError("no camera");
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kTransferPictures; ++i) {
            std::unique_ptr<NPXFile> picture;
            if (source.GetPicture(picture, i, nullptr) != kSourceOk)
                return state.SkipWithError("a picture failed");
        }
        state.SetIterationTime(SecondsSince(start));
        source.Disconnect();
    }
}

}  // namespace

BENCHMARK_CAPTURE(ThumbnailStall, idle, Loading::kNone)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailStall, loading, Loading::kThumbnails)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailStall, clicking, Loading::kThumbnailsWhileClicking)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TransferStall)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AcquireNative)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolTime)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    VirtualDisplay display;
    if (!display.Started()) {
        std::fprintf(stderr, "window_bench needs Xvfb\n");
        return 1;
    }
    setenv("DORVELT_DSM", DSM_RECORDER_PATH, 1);
    PrivateSessionLock();
    if (!ListenForTransfers()) {
        std::fprintf(stderr, "window_bench: the recording source manager has no relay\n");
        return 1;
    }
    int status = RunWithRatios(argc, argv,
                         {{"ThumbnailStall/loading/iterations:1/manual_time",
                           "ThumbnailStall/idle/iterations:1/manual_time"},
                          {"ThumbnailStall/clicking/iterations:1/manual_time",
                           "ThumbnailStall/idle/iterations:1/manual_time"},
                          {"TransferStall/iterations:1/manual_time",
                           "ThumbnailStall/idle/iterations:1/manual_time"},
                          {"AcquireNative/iterations:1/manual_time",
                           "ProtocolTime/iterations:1/manual_time"}});
    if (EnabledSource::library) dlclose(EnabledSource::library);
    return status;
}
