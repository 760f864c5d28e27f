/*
 * Each fake keeps what it is handed in public vectors and counters that a test reads afterwards,
 * and answers from public fields set beforehand. FakePage's cell geometry is the one
 * FakeControls::ControlRect returns, so positions computed from either agree. RecordingHost routes
 * the source's prompts through the real MessageBox into its RecordingPrompts. FakePrinter forwards
 * its drawing to a RecordingSurface. Among FakePage's records, only `invalidated` is read and
 * written under a lock, and FakeControls counts invalidations atomically.
 */
#pragma once
// Test aids: a page, a window host, a drawing surface and a printer that record what the
// page controller asks of them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "twain/np_ds_window_host.h"
#include "ui/message_prompts.h"
#include "ui/page_messages.h"
#include "ui/page_window.h"
#include "ui/printer_device.h"

// Twenty cells of 60 x 50 pixels, five a row, 10 pixels apart, from (10, 10).
class FakePage : public PageWindow {
public:
    // The defaulted equality lets tests compare recorded messages with expected ones directly.
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        friend bool operator==(const Message&, const Message&) = default;
    };

    // k % 5 is the column and k / 5 the row, with a pitch of 70 across and 60 down. For k = 7 that
    // is column 2, row 1, giving (150, 70) to (210, 120).
    static Rect Cell(int k) {
        int x = 10 + (k % 5) * 70, y = 10 + (k / 5) * 60;
        return Rect{int16_t(x), int16_t(y), int16_t(x + 60), int16_t(y + 50)};
    }
    // Integer centres: cell 7 gives (180, 95).
    static int CentreX(int k) { return (Cell(k).x0 + Cell(k).x1) / 2; }
    static int CentreY(int k) { return (Cell(k).y0 + Cell(k).y1) / 2; }

    // Records every message. Only kPagePrint acts: it calls the PrinterDevice passed in lParam,
    // and any wParam other than start ends the page.
    intptr_t SendPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        messages.push_back({message, wParam, lParam});
        if (message == kPagePrint) {
            auto* printer = reinterpret_cast<PrinterDevice*>(lParam);
            return wParam == kPrintStartPage ? printer->StartPage() : printer->EndPage();
        }
        return 0;
    }
    void InvalidateRect(const Rect& rect) override {
        std::lock_guard lock(invalidatedLock);
        invalidated.push_back(rect);
    }
    Rect CellRect(int cell) override { return Cell(cell); }

    // Keeps the recorded order.
    std::vector<Message> MessagesOf(uint32_t message) const {
        std::vector<Message> found;
        for (const Message& m : messages)
            if (m.message == message) found.push_back(m);
        return found;
    }
    // Returns a copy taken under the lock, so the caller's vector does not change afterwards.
    std::vector<Rect> Invalidated() {
        std::lock_guard lock(invalidatedLock);
        return invalidated;
    }
    // Only `invalidated` is cleared under the lock; `messages` is cleared without it.
    void Forget() {
        messages.clear();
        std::lock_guard lock(invalidatedLock);
        invalidated.clear();
    }

    std::vector<Message> messages;
    std::mutex invalidatedLock;
    std::vector<Rect> invalidated;
};

// Records the message dialogs it is asked to show and answers each with `answer`.
struct RecordingPrompts : PromptService {
    void ShowNotice(std::string_view, std::string_view) override {}
    int ShowMessage(const MessageDialogRecord& record) override {
        shown.push_back(record);
        return answer;
    }
    std::vector<MessageDialogRecord> shown;
    // Tests set Yes, No or Cancel here before the prompt is shown.
    int answer = kAnswerOk;
};

// A window host that answers the source's prompts through MessageBox and records them.
class RecordingHost : public NPDSWindowHost {
public:
    struct Report {
        int result, error, operation, number;
        friend bool operator==(const Report&, const Report&) = default;
    };
    bool Create(void*, bool) override { return true; }
    void Destroy() override {}
    void Show(bool) override {}
    // Without a loader every load answers 1.
    int LoadForTransfer(DibRaster* image) override {
        return loader ? loader(image) : 1;
    }
    void FinishTransfer() override {
        ++finished;
        if (finisher) finisher();
    }
    // Records the report, then calls the free MessageBox, which the member's name hides without
    // "::". The dialog lands in `prompts` and the return follows its answer.
    int MessageBox(int result, int error, int operation, int number) override {
        reports.push_back({result, error, operation, number});
        return ::MessageBox(prompts, result, error, operation, number);
    }
    std::string OperationTitle(int, int) override { return {}; }
    std::string ProgressText(int, int) override { return {}; }
    NPDSFrameWnd* Frame() override { return nullptr; }

    RecordingPrompts prompts;
    std::vector<Report> reports;
    int finished = 0;
    std::function<int(DibRaster*)> loader;
    std::function<void()> finisher;
};

// Records fills and frames by colour and the rows it gets.
class RecordingSurface : public DrawingDevice {
public:
    void DrawLine(int, int, int, int) override {}
    void FillSolid(const Rect& rect, SystemColour colour) override {
        fills.push_back({rect, colour});
    }
    void PutBgrRow(int x, int y, int width, const uint8_t* bgr) override {
        // Only the first pixel's three bytes are copied, so `bgr` needs at least three.
        rows.push_back({x, y, width, {bgr[0], bgr[1], bgr[2]}});
    }
    struct Fill {
        Rect rect;
        SystemColour colour;
    };
    struct Row {
        int x, y, width;
        std::vector<uint8_t> firstPixel;  // blue, green, red
    };
    std::vector<Fill> fills;
    std::vector<Row> rows;
};

class FakePrinter : public PrinterDevice {
public:
    FakePrinter(int width, int height, int ppiX, int ppiY)
        : width_(width), height_(height), ppiX_(ppiX), ppiY_(ppiY) {}
    void DrawLine(int, int, int, int) override {}
    void FillSolid(const Rect& rect, SystemColour colour) override {
        // Both drawing calls go to `surface`, so printed fills and rows are checked the same way
        // as on screen.
        surface.FillSolid(rect, colour);
    }
    void PutBgrRow(int x, int y, int width, const uint8_t* bgr) override {
        surface.PutBgrRow(x, y, width, bgr);
    }
    int PageWidth() const override { return width_; }
    int PageHeight() const override { return height_; }
    int PixelsPerInchX() const override { return ppiX_; }
    int PixelsPerInchY() const override { return ppiY_; }
    int StartPage() override {
        ++pagesStarted;
        // The page message treats an answer above 0 as "go on", so 0 here makes printing stop.
        return startAnswer;
    }
    int EndPage() override {
        ++pagesEnded;
        return 1;
    }
    void StretchRgb(const Rect& target, int width, int height, const uint8_t* rows,
                    int) override {
        // Only the first three bytes of `rows` are kept; the last argument is ignored.
        stretched.push_back({target, width, height, {rows[0], rows[1], rows[2]}});
    }
    struct Stretch {
        Rect target;
        int width, height;
        std::vector<uint8_t> firstPixel;  // red, green, blue
    };
    std::vector<Stretch> stretched;
    RecordingSurface surface;
    int pagesStarted = 0, pagesEnded = 0, startAnswer = 1;

private:
    int width_, height_, ppiX_, ppiY_;
};

#include <map>

#include "ui/page_controls.h"

// The page's controls as plain state: shown, enabled, texts, lists, focus and posted messages.
class FakeControls : public PageControls {
public:
    void ShowControl(int id, bool shown) override { this->shown[id] = shown; }
    void EnableControl(int id, bool enabled) override { this->enabled[id] = enabled; }
    // A control never set counts as enabled.
    bool IsControlEnabled(int id) override {
        auto at = enabled.find(id);
        return at == enabled.end() || at->second;
    }
    void SetControlText(int id, const std::string& text) override { texts[id] = text; }
    void SetFocus(int id) override { focus = id; }
    bool FocusInsidePage() override { return focusInside; }
    void ClearList(int id) override {
        lists[id].clear();
        // Clearing also drops the selection to -1, so SelectedListEntry then gives empty.
        listSelection[id] = -1;
    }
    void AddListEntry(int id, const std::string& text) override { lists[id].push_back(text); }
    void SelectListEntry(int id, int index) override { listSelection[id] = index; }
    std::string SelectedListEntry(int id) override {
        // count() avoids inserting a selection, but lists[id] does insert an empty list for an
        // unknown id.
        int at = listSelection.count(id) ? listSelection[id] : -1;
        // A negative or out-of-range selection gives the empty text.
        return at >= 0 && at < int(lists[id].size()) ? lists[id][size_t(at)] : std::string();
    }
    void SetScrollRange(int maxRow) override { scrollRange = maxRow; }
    void SetScrollPosition(int row) override { scrollPosition = row; }
    void EnableScrollArrows(int arrows) override { scrollArrows = arrows; }
    void PostPageMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        posted.push_back({message, wParam, lParam});
    }
    void SetWaitCursor(bool waiting) override { waitCursor = waiting; }
    void InvalidateRect(const Rect&) override { ++invalidations; }
    Rect ControlRect(int id) override {
        // Ids 1174 to 1193 map to the cells, so id 1181 is cell 7; any other id gets an empty
        // Rect.
        int k = id - kIdFirstCell;
        return k >= 0 && k < 20 ? FakePage::Cell(k) : Rect{};
    }
    bool ChooseFile(const FileChoiceRequest& request, std::string& path) override {
        lastRequest = request;
        path = chosenFile;
        return !chosenFile.empty();
    }

    // Unlike IsControlEnabled, a control never set counts as hidden.
    bool Shown(int id) const {
        auto at = shown.find(id);
        return at != shown.end() && at->second;
    }

    std::map<int, bool> shown, enabled;
    std::map<int, std::string> texts;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> listSelection;
    int focus = 0;
    bool focusInside = false;
    // -1 means the page model never set the value.
    int scrollRange = -1, scrollPosition = -1, scrollArrows = -1;
    std::vector<FakePage::Message> posted;
    bool waitCursor = false;
    // Atomic, unlike every other field.
    std::atomic<int> invalidations{0};
    FileChoiceRequest lastRequest;
    std::string chosenFile;  // empty: the user cancels
};
