#pragma once
// The shared object through which the acquisition window shows the progress of batch
// operations. Each operation registers a reporter; while any is registered the window's
// progress strip shows the operation's text and the percentage of the outermost range, and
// a press of Cancel makes every later is-cancelled query of that operation answer yes.
// Everything here runs on the window's thread, except the picture reads run aside, which only
// ask whether the operation was cancelled.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/progress.h"

// The window's progress strip. Every call also lets the window handle its pending events,
// so the strip and its Cancel button stay responsive inside a batch loop.
class ProgressStrip {
public:
    virtual ~ProgressStrip() = default;
    // Shows the strip (disabling the rest of the window); false when it cannot be shown, and
    // the operation then runs without a display.
    virtual bool Create() = 0;
    virtual void SetText(const std::string& text) = 0;
    // Moves the bar and shows the percent field (" 42% "); only called with a new value.
    virtual void SetPercent(int percent) = 0;
    virtual void PumpEvents() = 0;
    virtual void Destroy() = 0;
    // Runs `work` on a thread of its own while the window goes on handling its events, and
    // returns its result: the camera's pauses and reads then never hold the window up.
    virtual int RunAside(const std::function<int()>& work) = 0;
};

class ProgressHub;

// One operation's reporter; it stays registered with its hub until destroyed.
class OperationProgress : public CProgressFunction {
public:
    explicit OperationProgress(ProgressHub& hub);
    ~OperationProgress() override;
    OperationProgress(const OperationProgress&) = delete;
    OperationProgress& operator=(const OperationProgress&) = delete;

    void SetRange(int low, int high) override;
    void SetPosition(int value) override;
    bool IsCancelled() override;
    // The operation's text ("Saving photo 1 of 3...").
    void SetText(const std::string& text);

private:
    ProgressHub& hub_;
    int low_ = 0;
    int high_ = 0;
};

class ProgressHub {
public:
    ProgressHub();
    ~ProgressHub();
    ProgressHub(const ProgressHub&) = delete;
    ProgressHub& operator=(const ProgressHub&) = delete;

    // The window's strip (not owned); nullptr runs operations without a display.
    void SetStrip(ProgressStrip* strip);
    // A new reporter for an operation, registered until it is destroyed.
    std::unique_ptr<OperationProgress> Begin();
    // The reporter handed to picture fetches inside an operation: it answers is-cancelled
    // for the operation and keeps the window responsive; its ranges do not move the strip.
    CProgressFunction& Inner();
    // The strip's Cancel button.
    void PressCancel();
    // Runs a picture read of the operation with the window kept responsive (through the strip
    // when it is shown); the read reports only through Inner().
    int RunAside(const std::function<int()>& work);

    bool Active() const { return !reporters_.empty(); }
    bool Cancelled() const { return cancelled_; }
    const std::string& Text() const { return text_; }
    int Percent() const { return percent_; }  // -1 before the first

private:
    friend class OperationProgress;
    class InnerProgress;

    void Register(OperationProgress* reporter);
    void Unregister(OperationProgress* reporter);
    bool IsOutermost(const OperationProgress* reporter) const;
    void ShowPercent(int percent);
    void ShowText(const std::string& text);
    bool QueryCancel();

    ProgressStrip* strip_ = nullptr;
    bool stripShown_ = false;
    std::vector<OperationProgress*> reporters_;  // outermost first
    std::unique_ptr<InnerProgress> inner_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> aside_{false};  // a read runs on another thread, which must not pump
    int percent_ = -1;
    std::string text_;
};
