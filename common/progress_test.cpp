/*
 * Checks how a scope registers with its callback, maps local values onto the 0..100 total and onto
 * its own level's percent, nests inside a parent's next step, and passes stop queries on to the
 * callback.
 */
#include "common/progress.h"

#include <gtest/gtest.h>

namespace {

// Adds a record of BeginLevel and EndLevel calls to the SimpleProgress state, so a test can check
// the order in which scopes open and close.
struct Recorder : SimpleProgress {
    void BeginLevel(int level) override { events.push_back("begin " + std::to_string(level)); }
    void EndLevel(int level) override { events.push_back("end " + std::to_string(level)); }
    std::vector<std::string> events;
};

}  // namespace

TEST(ProgressScope, WithoutCallbackDoesNothing) {
    ProgressScope scope(nullptr);
    scope.Report(50);
    EXPECT_FALSE(scope.ShouldStop());
    EXPECT_EQ(scope.Level(), 0);
}

TEST(ProgressScope, OuterScopeMapsToTheTotal) {
    Recorder cb;
    {
        ProgressScope scope(&cb);
        EXPECT_EQ(scope.Level(), 1);
        EXPECT_EQ(cb.ScopeCount(), 1);
        // The default local range is 0..100, so 37 is 37 percent of both the level and the total.
        scope.Report(37);
        EXPECT_EQ(cb.total, 37);
        EXPECT_EQ(cb.levelPositions[0], 37);
        scope.SetRange(0, 480);
        scope.Report(240);
        EXPECT_EQ(cb.total, 50);
        scope.Report(1000);  // clamped to the range
        EXPECT_EQ(cb.total, 100);
    }
    EXPECT_EQ(cb.ScopeCount(), 0);
    EXPECT_EQ(cb.events, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST(ProgressScope, InnerScopeSpansTheParentsNextStep) {
    Recorder cb;
    ProgressScope outer(&cb);
    outer.SetRange(0, 4);  // four pictures, 2500 of 10000 each
    outer.Report(1);
    {
        ProgressScope inner(&cb);
        EXPECT_EQ(inner.Level(), 2);
        inner.Report(50);  // half of the second picture: 3750
        // 3750 of 10000 is 37.5 percent, reported rounded up to 38.
        EXPECT_EQ(cb.total, 38);
        EXPECT_EQ(cb.levelPositions[1], 50);
        EXPECT_EQ(cb.levelPositions[0], 38) << "the parent's own range sees 37.5 %";
        EXPECT_EQ(cb.GetScope(1), &inner);
    }
    EXPECT_EQ(cb.ScopeCount(), 1);
}

TEST(ProgressScope, StopQueryAsksTheCallback) {
    SimpleProgress cb;
    cb.cancelAfterQueries = 1;
    ProgressScope scope(&cb);
    EXPECT_FALSE(scope.ShouldStop());
    EXPECT_TRUE(scope.ShouldStop());
}
