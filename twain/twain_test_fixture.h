#pragma once
// A source in a test: the real dispatcher, session and source object over a window side that
// records what it is asked, with the session lock on a private file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory_block.h"
#include "platform/scoped_temp_dir.h"
#include "platform/session_lock.h"
#include "twain/dispatch.h"
#include "twain/hidden_handler.h"
#include "twain/np_data_source.h"
#include "twain/np_ds_window_host.h"
#include "twain/session.h"

// The event a recording dialog recognises as its own.
inline int gDialogEvent = 0;

class RecordingHost : public NPDSWindowHost, public HiddenHandlerFactory {
public:
    class Dialog : public HiddenHandlerDialog {
    public:
        explicit Dialog(int& alive) : alive_(alive) { ++alive_; }
        ~Dialog() override { --alive_; }
        bool IsDialogMessage(TW_MEMREF event) override { return event == &gDialogEvent; }

    private:
        int& alive_;
    };

    bool Create(void* ownerWindow, bool isPictureIt) override {
        calls.push_back("Create");
        owner = ownerWindow;
        pictureIt = isPictureIt;
        frame = createSucceeds;
        return createSucceeds;
    }
    void Destroy() override {
        calls.push_back("Destroy");
        frame = false;
        visible = false;
    }
    void Show(bool show) override {
        calls.push_back(show ? "Show" : "Hide");
        visible = show;
    }
    // Transfers belong to tests that give a loader.
    int LoadForTransfer(DibRaster* image) override {
        if (!loader) return Unexpected("LoadForTransfer");
        calls.push_back("LoadForTransfer");
        return loader(image);
    }
    void FinishTransfer() override {
        if (!loader) Unexpected("FinishTransfer");
        calls.push_back("FinishTransfer");
    }
    int MessageBox(int result, int error, int operation, int number) override {
        if (!loader) return Unexpected("MessageBox");
        questions.push_back({result, error, operation, number});
        return answer;
    }
    std::string OperationTitle(int, int) override { return Unexpected("OperationTitle"), ""; }
    std::string ProgressText(int, int) override { return Unexpected("ProgressText"), ""; }
    NPDSFrameWnd* Frame() override { return Unexpected("Frame"), nullptr; }

    std::unique_ptr<HiddenHandlerDialog> CreateHiddenHandler() override {
        if (!dialogSucceeds) return nullptr;
        return std::make_unique<Dialog>(dialogsAlive);
    }

    std::vector<std::string> calls;
    std::function<int(DibRaster*)> loader;  // fills the transfer image; 0 when it did
    std::vector<std::vector<int>> questions;  // MessageBox arguments
    int answer = 0;                            // 0: Yes
    bool createSucceeds = true;
    bool dialogSucceeds = true;
    bool frame = false;
    bool visible = false;
    bool pictureIt = false;
    void* owner = nullptr;
    int dialogsAlive = 0;

private:
    int Unexpected(const char* what) {
        ADD_FAILURE() << what << " is not part of a session without transfers";
        return 1;
    }
};

class SourceFixture : public ::testing::Test {
protected:
    SourceFixture() {
        lock_ = std::make_unique<SessionLock>(lockPath_);
        session_ = std::make_unique<TwainSession>(source_, host_, *lock_);
        dispatcher_ = std::make_unique<TwainDispatcher>(*session_, source_);
        session_->ownIdentity = MakeSourceIdentity("3.1", "VARNO", "VARNO Digital Cameras",
                                                   "VARNO Digital Camera v3.1");
        app_.Id = 7;
        std::strcpy(app_.ProductName, "Tester");
    }
    ~SourceFixture() override {
        dispatcher_.reset();
        session_.reset();
        lock_.reset();
    }

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return dispatcher_->Entry(&app_, dg, dat, msg, data);
    }
    // Reads and clears the condition code.
    TW_UINT16 Status() {
        TW_STATUS status{0xEEEE, 0xEEEE};
        EXPECT_EQ(Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        EXPECT_EQ(status.Reserved, 0);
        return status.ConditionCode;
    }
    TW_UINT16 Open() {
        TW_IDENTITY mine = session_->ownIdentity;
        mine.Id = 42;
        return Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &mine);
    }
    TW_UINT16 Enable(TW_BOOL showUI) {
        TW_USERINTERFACE ui{showUI, TWFALSE, &parent_};
        return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }
    TW_UINT16 Disable(TW_BOOL showUI) {
        TW_USERINTERFACE ui{showUI, TWFALSE, &parent_};
        return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    }
    TW_UINT16 Close() {
        TW_IDENTITY unused{};
        return Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused);
    }
    int32_t State() const { return session_->state; }

    ScopedTempDir temp_;
    std::string dir_ = temp_.Dir();
    std::string lockPath_ = temp_.Path("session.lock");
    int parent_ = 0;
    TW_IDENTITY app_{};
    RecordingHost host_;
    NPDataSource source_{host_};
    std::unique_ptr<SessionLock> lock_;
    std::unique_ptr<TwainSession> session_;
    std::unique_ptr<TwainDispatcher> dispatcher_;
};
