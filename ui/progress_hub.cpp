/*
 * Carries out the progress hub. A reporter registers when it is built and unregisters when it is
 * destroyed. The first registration clears the cancel flag, the percentage and the text, and tries
 * to show the strip. The last unregistration takes the strip down and clears the cancel flag
 * again. Only the outermost reporter's position moves the percentage, but text from any reporter
 * is shown. Asking whether the operation was cancelled lets the strip pump the window's events,
 * which is how a Cancel press gets in, except while a read runs aside on another thread.
 */
#include "ui/progress_hub.h"

#include <algorithm>

#include "resources/string_table.h"

namespace {

// Past this percentage a cancel press leaves the operation's text: it is nearly done anyway.
constexpr int kLastPercentForCancelText = 90;

}  // namespace

// Picture fetches inside an operation report their blocks here; only the operation's own
// range moves the strip.
class ProgressHub::InnerProgress : public CProgressFunction {
public:
    explicit InnerProgress(ProgressHub& hub) : hub_(hub) {}
    // This is its only override; its answer is the operation's cancel flag.
    bool IsCancelled() override { return hub_.QueryCancel(); }

private:
    ProgressHub& hub_;
};

OperationProgress::OperationProgress(ProgressHub& hub) : hub_(hub) {
    hub_.Register(this);
}

OperationProgress::~OperationProgress() {
    hub_.Unregister(this);
}

void OperationProgress::SetRange(int low, int high) {
    low_ = low;
    high_ = high;
}

void OperationProgress::SetPosition(int value) {
    // Positions from nested reporters are dropped.
    if (!hub_.IsOutermost(this)) return;
    int span = high_ - low_;
    // The product is taken in 64 bits so that large positions times 100 fit. Range 0..4 at
    // position 1 gives 25; an empty or reversed range shows 100.
    int percent = span > 0 ? int((int64_t(value) - low_) * 100 / span) : 100;
    hub_.ShowPercent(std::clamp(percent, 0, 100));
}

bool OperationProgress::IsCancelled() {
    return hub_.QueryCancel();
}

void OperationProgress::SetText(const std::string& text) {
    hub_.ShowText(text);
}

ProgressHub::ProgressHub() : inner_(std::make_unique<InnerProgress>(*this)) {}

ProgressHub::~ProgressHub() = default;

void ProgressHub::SetStrip(ProgressStrip* strip) {
    // A strip that is already shown is taken down before another one replaces it.
    if (stripShown_ && strip_) strip_->Destroy();
    stripShown_ = false;
    strip_ = strip;
}

std::unique_ptr<OperationProgress> ProgressHub::Begin() {
    return std::make_unique<OperationProgress>(*this);
}

CProgressFunction& ProgressHub::Inner() {
    return *inner_;
}

void ProgressHub::PressCancel() {
    if (!Active()) return;
    cancelled_ = true;
    // At 90% or less the text becomes the canceling message; at 95% the operation's text stays.
    if (percent_ <= kLastPercentForCancelText)
        ShowText(std::string(LoadResourceString(kIdsProgressCanceling)));
}

void ProgressHub::Register(OperationProgress* reporter) {
    if (reporters_.empty()) {
        cancelled_ = false;
        // With -1 stored, the first ShowPercent(0) counts as a new value and reaches the strip.
        percent_ = -1;
        text_.clear();
        stripShown_ = strip_ && strip_->Create();
        if (stripShown_) ShowPercent(0);
    }
    reporters_.push_back(reporter);
}

void ProgressHub::Unregister(OperationProgress* reporter) {
    std::erase(reporters_, reporter);
    // A nested reporter leaving keeps the strip up while an outer one remains.
    if (!reporters_.empty()) return;
    if (stripShown_) strip_->Destroy();
    stripShown_ = false;
    cancelled_ = false;
}

bool ProgressHub::IsOutermost(const OperationProgress* reporter) const {
    return !reporters_.empty() && reporters_.front() == reporter;
}

void ProgressHub::ShowPercent(int percent) {
    // The strip pumps even when the percentage has not changed, so a busy loop still lets events
    // in.
    if (stripShown_) strip_->PumpEvents();
    if (percent == percent_) return;
    percent_ = percent;
    if (stripShown_) strip_->SetPercent(percent);
}

void ProgressHub::ShowText(const std::string& text) {
    text_ = text;
    if (stripShown_) strip_->SetText(text);
}

bool ProgressHub::QueryCancel() {
    // No pumping while a read runs aside. The flags are atomic, so the read's thread can ask for
    // cancel.
    if (stripShown_ && !aside_) strip_->PumpEvents();
    return cancelled_;
}

int ProgressHub::RunAside(const std::function<int()>& work) {
    // With no strip shown, or from inside a read that already runs aside, the work runs right
    // here.
    if (!stripShown_ || aside_) return work();
    aside_ = true;
    int result = strip_->RunAside(work);
    aside_ = false;
    return result;
}
