// A window side for tests, loaded by the source library through DORVELT_WINDOW_HOST. It plays
// the user of the acquisition window: when the window is shown it chooses photos and presses
// "Get Picture" (from a thread of its own, as the window's thread would), and it loads the
// chosen photos one after another through the photo documents. Configured by environment:
//   DORVELT_TEST_PICTURES  "camera" (the camera simulator on COM1) or a folder of pictures
//   DORVELT_TEST_SELECT    how many photos the user chooses (none: nothing is pressed)
//   DORVELT_TEST_CLOSE     instead, the user closes the window and the window's timer
//                          repeats the close request until this many were sent
//   DORVELT_TEST_ANSWER    "no" to decline the transfer-limit question (default yes)
//   DORVELT_TEST_HOST_LOG  a file the host appends what it is asked to
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "codec/all_formats.h"
#include "codec/photo_image_doc_file.h"
#include "camera/camera_photo_source.h"
#include "docfile/doc_file_types.h"
#include "twain/np_data_source.h"
#include "twain/np_ds_window_host.h"
#include "ui/folder_photo_source.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class TestWindowHost : public NPDSWindowHost {
public:
    explicit TestWindowHost(NPDataSource* source) : source_(source) { RegisterAllDocumentFormats(); }
    ~TestWindowHost() override {
        Destroy();
        ClearDocFileTypes();
    }

    bool Create(void*, bool) override {
        Log("Create");
        const std::string pictures = Env("DORVELT_TEST_PICTURES");
        if (pictures == "camera") {
            auto camera = std::make_unique<CameraPhotoSource>();
            CameraSettings settings{1, 0};
            camera->SetConnection(&settings, sizeof settings);
            photos_ = std::move(camera);
        } else {
            auto folder = std::make_unique<FolderPhotoSource>();
            FolderSettings settings;
            std::snprintf(settings.folder, sizeof settings.folder, "%s/", pictures.c_str());
            folder->SetConnection(&settings, sizeof settings);
            photos_ = std::move(folder);
        }
        // The window lists the pictures as it opens.
        uint16_t count = 0;
        return photos_->Connect() == kSourceOk && photos_->GetPictureCount(count) == kSourceOk;
    }
    void Destroy() override {
        if (user_.joinable()) user_.join();
        if (photos_) photos_->Disconnect();
        photos_.reset();
    }
    void Show(bool visible) override {
        if (!visible || user_.joinable()) return;
        const std::string select = Env("DORVELT_TEST_SELECT");
        const int closes = std::atoi(Env("DORVELT_TEST_CLOSE").c_str());
        next_ = 0;
        if (!select.empty()) {
            user_ = std::thread([this, count = std::atoi(select.c_str())] {
                int result = source_->TransferPhotos(count);
                Log("TransferPhotos " + std::to_string(result));
            });
        } else if (closes > 0) {
            user_ = std::thread([this, closes] {
                source_->RequestClose();
                for (int i = 1; i < closes; ++i) source_->RepeatCloseRequest();
                Log("closed");
            });
        }
    }
    int LoadForTransfer(DibRaster* image) override {
        int index = next_++;
        std::unique_ptr<NPXPhotoImageDocFile> document = MakePhotoDocument(*photos_, index);
        int result = document->EnsureInfo(0);
        if (result == 0) {
            result = image->Create(document->GetColorModel(), document->GetWidth(),
                                   document->GetHeight(), document->GetPalette());
        }
        if (result == 0) result = document->Read(image, nullptr);
        Log("LoadForTransfer " + std::to_string(index) + " " + std::to_string(result));
        return result;
    }
    void FinishTransfer() override { Log("FinishTransfer"); }
    int MessageBox(int result, int error, int operation, int number) override {
        Log("MessageBox " + std::to_string(result) + " " + std::to_string(error) + " " +
            std::to_string(operation) + " " + std::to_string(number));
        return Env("DORVELT_TEST_ANSWER") == "no" ? 1 : 0;
    }
    std::string OperationTitle(int, int) override { return {}; }
    std::string ProgressText(int, int) override { return {}; }
    NPDSFrameWnd* Frame() override { return nullptr; }

private:
    void Log(const std::string& line) {
        std::lock_guard lock(logLock_);
        const std::string path = Env("DORVELT_TEST_HOST_LOG");
        if (path.empty()) return;
        if (std::FILE* log = std::fopen(path.c_str(), "a")) {
            std::fprintf(log, "%s\n", line.c_str());
            std::fclose(log);
        }
    }

    NPDataSource* source_;
    std::unique_ptr<PhotoSource> photos_;
    std::thread user_;
    int next_ = 0;
    std::mutex logLock_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) NPDSWindowHost* DorveltCreateWindowHost(
    NPDataSource* source) {
    return new TestWindowHost(source);
}
