/*
 * Exercises the hub through a recording strip that counts creates, destroys, pumps and runs aside,
 * and records every text and percentage it is given. The strip can refuse to be created, or can
 * press Cancel from inside a pump, the way a click arrives while a batch loop lets events in. Its
 * RunAside runs the work on a new thread and joins it, so the hub's aside flag is set while the
 * work runs elsewhere.
 */
#include "ui/progress_hub.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingStrip : public ProgressStrip {
public:
    bool Create() override {
        ++created;
        return canCreate;
    }
    void SetText(const std::string& text) override { texts.push_back(text); }
    void SetPercent(int percent) override { percents.push_back(percent); }
    void PumpEvents() override {
        ++pumps;
        // The press happens only once: the flag is cleared before the hub is called.
        if (pressCancelOnPump) {
            pressCancelOnPump = false;
            hub->PressCancel();
        }
    }
    void Destroy() override { ++destroyed; }
    int RunAside(const std::function<int()>& work) override {
        ++asides;
        int result = 0;
        // Joining before the return lets the lambda capture `result` and `work` by reference.
        std::thread([&] { result = work(); }).join();
        return result;
    }

    ProgressHub* hub = nullptr;
    bool canCreate = true;
    bool pressCancelOnPump = false;
    int created = 0, destroyed = 0, pumps = 0, asides = 0;
    std::vector<std::string> texts;
    std::vector<int> percents;
};

}  // namespace

// The expected percentages are 0 from the strip's creation, 25 at position 1 of 4, and 100 at 4.
// The inner reporters' 90% and 50% never reach the strip, and the repeated 1 is not shown again.
TEST(ProgressHub, OutermostRangeDrivesThePercentage) {
    ProgressHub hub;
    RecordingStrip strip;
    hub.SetStrip(&strip);
    {
        auto outer = hub.Begin();
        EXPECT_EQ(strip.created, 1);
        outer->SetRange(0, 4);
        outer->SetText("Saving photo 1 of 4...");
        outer->SetPosition(1);
        {
            auto inner = hub.Begin();
            inner->SetRange(0, 10);
            inner->SetPosition(9);  // does not move the strip
            hub.Inner().SetRange(0, 100);
            hub.Inner().SetPosition(50);
        }
        // The inner reporter is gone, but the outer one is still registered, so the strip stays.
        EXPECT_EQ(strip.destroyed, 0);
        outer->SetPosition(1);  // the same value is not shown again
        outer->SetPosition(4);
        EXPECT_EQ(hub.Text(), "Saving photo 1 of 4...");
    }
    EXPECT_EQ(strip.percents, (std::vector<int>{0, 25, 100}));
    EXPECT_EQ(strip.texts, std::vector<std::string>{"Saving photo 1 of 4..."});
    EXPECT_EQ(strip.destroyed, 1);
    EXPECT_FALSE(hub.Active());
}

TEST(ProgressHub, CancelAnswersEveryLaterQueryOfTheOperation) {
    ProgressHub hub;
    RecordingStrip strip;
    strip.hub = &hub;
    hub.SetStrip(&strip);
    {
        auto operation = hub.Begin();
        operation->SetRange(0, 10);
        operation->SetPosition(5);
        EXPECT_FALSE(operation->IsCancelled());
        strip.pressCancelOnPump = true;  // the press arrives while the loop lets events in
        // This query pumps, the pump presses Cancel, and the same query then answers yes.
        EXPECT_TRUE(operation->IsCancelled());
        EXPECT_TRUE(hub.Inner().IsCancelled());
        EXPECT_TRUE(operation->IsCancelled());
        // The operation stood at 50%, which is at most 90%, so the canceling text replaced it.
        EXPECT_EQ(strip.texts.back(), "Canceling operation...");
    }
    // The previous operation unregistered and cleared the flag, so a new one starts uncancelled.
    auto next = hub.Begin();
    EXPECT_FALSE(next->IsCancelled());
}

TEST(ProgressHub, CancelNearTheEndKeepsTheText) {
    ProgressHub hub;
    RecordingStrip strip;
    hub.SetStrip(&strip);
    auto operation = hub.Begin();
    operation->SetRange(0, 100);
    operation->SetText("Printing photo 1 of 1...");
    // At 95%, past 90%, a cancel press keeps the operation's text.
    operation->SetPosition(95);
    hub.PressCancel();
    EXPECT_TRUE(operation->IsCancelled());
    EXPECT_EQ(hub.Text(), "Printing photo 1 of 1...");
}

TEST(ProgressHub, RunsWithoutAStripWhenItCannotBeShown) {
    ProgressHub hub;
    RecordingStrip strip;
    strip.canCreate = false;
    hub.SetStrip(&strip);
    {
        auto operation = hub.Begin();
        operation->SetRange(0, 2);
        operation->SetPosition(1);
        hub.PressCancel();
        EXPECT_TRUE(operation->IsCancelled());
    }
    // With the strip refused, nothing is shown or pumped, yet the hub still keeps the percentage
    // and the cancel flag.
    EXPECT_TRUE(strip.percents.empty());
    EXPECT_EQ(strip.pumps, 0);
    EXPECT_EQ(strip.destroyed, 0);
    EXPECT_EQ(hub.Percent(), 50);
}

TEST(ProgressHub, AReadRunAsideAsksForCancelWithoutPumpingTheWindowsEvents) {
    ProgressHub hub;
    RecordingStrip strip;
    strip.hub = &hub;
    hub.SetStrip(&strip);
    // Without an operation on the strip, the read runs where it is asked.
    EXPECT_EQ(hub.RunAside([] { return 5; }), 5);
    EXPECT_EQ(strip.asides, 0);

    auto operation = hub.Begin();
    // Cancel is pressed before the read, so the read should already see it.
    hub.PressCancel();
    int pumpsBefore = strip.pumps;
    bool cancelled = false;
    EXPECT_EQ(hub.RunAside([&] {
                  cancelled = hub.Inner().IsCancelled();
                  return 7;
              }),
              7);
    EXPECT_EQ(strip.asides, 1);
    EXPECT_TRUE(cancelled);
    // The read asked for cancel without pumping the window from its own thread.
    EXPECT_EQ(strip.pumps, pumpsBefore);
    // Back on the window's thread, asking pumps again.
    EXPECT_TRUE(hub.Inner().IsCancelled());
    EXPECT_EQ(strip.pumps, pumpsBefore + 1);
}
