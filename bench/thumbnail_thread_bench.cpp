// The Camera page's thumbnail thread against the camera simulator pacing its bytes at the line
// speed. LoadVisible: from LoadPictures to the 20th thumbnail loaded. Its peer, DirectFetches/thumbnails,
// is the plainest way to the same thumbnails: the photo source asked for the 20 thumbnails
// one after another with nothing else around them, which is the protocol time of the 20
// transfers; DirectFetches/and_status adds the status question that each picture's document
// asks as it describes itself. StopThumbnails is timed with the thread idle and in the middle of a thumbnail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "codec/all_formats.h"
#include "docfile/doc_file_types.h"
#include "platform/scoped_config_home.h"
#include "platform/settings_store.h"
#include "tests/camsim_process.h"
#include "twain/np_data_source.h"
#include "ui/camera_page_controller.h"
#include "ui/page_fakes.h"
#include "ui/settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The camera on COM1 with 20 pictures, paced at the line speed.
bool StartCamera(CamsimProcess& camera, benchmark::State& state) {
    if (!camera.Start({"--model", "0x95", "--pictures", "20"})) {
        state.SkipWithError("the camera simulator did not start");
        return false;
    }
    setenv("DORVELT_COM1", camera.DevicePath().c_str(), 1);
    return true;
}

struct Page {
    Page() {
        ClearDocFileTypes();
        RegisterAllDocumentFormats();
        controller.Attach(page);
    }
    ~Page() {
        controller.ClearPictures();
        controller.CloseSource();
        ClearDocFileTypes();
    }
    bool Connect() {
        CameraSettings settings{1, 0};
        source.SetConnection(&settings, sizeof settings);
        return source.Connect() == kSourceOk;
    }
    bool AllLoaded() {
        for (int i = 0; i < controller.PictureCount(); ++i)
            if (!controller.GetPictureItem(i)->HasThumbnail()) return false;
        return true;
    }
    void WaitUntil(const std::function<bool()>& done) {
        while (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    CameraPhotoSource source;
    RecordingHost host;
    NPDataSource dataSource{host};
    ProgressHub hub;
    FakePage page;
    CameraPageController controller{dataSource, hub, source};
};

void LoadVisible(benchmark::State& state) {
    for (auto _ : state) {
        CamsimProcess camera;
        if (!StartCamera(camera, state)) return;
        Page page;
        if (!page.Connect()) return state.SkipWithError("no camera");
        Clock::time_point start = Clock::now();
        page.controller.LoadPictures();
        page.WaitUntil([&] { return page.AllLoaded(); });
        state.SetIterationTime(SecondsSince(start));
    }
}

// With `askStatus` each fetch is followed by the picture's status question, which the
// picture document asks as it describes itself.
void DirectFetches(benchmark::State& state, bool askStatus) {
    for (auto _ : state) {
        CamsimProcess camera;
        if (!StartCamera(camera, state)) return;
        Page page;
        if (!page.Connect()) return state.SkipWithError("no camera");
        uint16_t count = 0;
        page.source.GetPictureCount(count);
        Clock::time_point start = Clock::now();
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<NPXFile> thumbnail;
            PictureStatus status;
            if (page.source.GetThumbnail(thumbnail, i) != kSourceOk ||
                (askStatus && page.source.GetPictureStatus(status, i) != kSourceOk))
                return state.SkipWithError("thumbnail failed");
        }
        state.SetIterationTime(SecondsSince(start));
    }
}

void StopWhenIdle(benchmark::State& state) {
    CamsimProcess camera;
    if (!StartCamera(camera, state)) return;
    Page page;
    if (!page.Connect()) return state.SkipWithError("no camera");
    page.controller.LoadPictures();
    page.WaitUntil([&] { return page.AllLoaded(); });
    for (auto _ : state) {
        page.controller.StartThumbnails();  // finds nothing to load
        page.WaitUntil([&] { return !page.controller.ThumbnailsRunning(); });
        Clock::time_point start = Clock::now();
        page.controller.StopThumbnails();
        state.SetIterationTime(SecondsSince(start));
    }
}

void StopMidThumbnail(benchmark::State& state) {
    CamsimProcess camera;
    if (!StartCamera(camera, state)) return;
    Page page;
    if (!page.Connect()) return state.SkipWithError("no camera");
    page.controller.LoadPictures();
    for (auto _ : state) {
        // Half a thumbnail's time after the thread starts one.
        for (int i = 0; i < page.controller.PictureCount(); ++i)
            page.controller.GetPictureItem(i)->UnloadThumbnail();
        page.controller.StartThumbnails();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Clock::time_point start = Clock::now();
        page.controller.StopThumbnails();
        state.SetIterationTime(SecondsSince(start));
    }
}

}  // namespace

BENCHMARK(LoadVisible)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectFetches, thumbnails, false)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectFetches, and_status, true)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StopWhenIdle)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(StopMidThumbnail)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
