/*
 * Nested progress reporting through scopes registered with a CProgressFunction. Each ProgressScope
 * takes the span of its parent's next step as its own span and maps its values into it, so reports
 * from inner work move the overall position and every enclosing level's percentage. The callback's
 * base methods do nothing. SimpleProgress records what it is told and can cancel after a set
 * number of queries.
 */
#include "common/progress.h"

#include <algorithm>

void CProgressFunction::SetRange(int, int) {}
void CProgressFunction::SetPosition(int) {}
bool CProgressFunction::IsCancelled() { return false; }
void CProgressFunction::LevelText(int, const std::string&) {}
void CProgressFunction::LevelValue(int, int) {}
void CProgressFunction::LevelPosition(int, int) {}
void CProgressFunction::TotalPosition(int) {}
void CProgressFunction::BeginLevel(int) {}
void CProgressFunction::EndLevel(int) {}

// Null for an index outside the registered scopes, so the first scope finds no parent at index -1.
ProgressScope* CProgressFunction::GetScope(int index) const {
    return index >= 0 && index < ScopeCount() ? scopes_[index] : nullptr;
}

void CProgressFunction::RemoveScope(ProgressScope* scope) {
    auto it = std::find(scopes_.begin(), scopes_.end(), scope);
    if (it != scopes_.end()) scopes_.erase(it);
}

namespace {

// Rounded division of non-negative numerators by positive denominators.
long long RoundedDiv(long long num, long long den) { return (num + den / 2) / den; }

}  // namespace

ProgressScope::ProgressScope(CProgressFunction* callback) : callback_(callback) {
    if (!callback_) return;
    parent_ = callback_->GetScope(callback_->ScopeCount() - 1);
    callback_->AddScope(this);
    level_ = callback_->ScopeCount();
    // The newest scope registered before this one is the parent. The child's span runs from where
    // the parent stands to where one more step of step_ would take it, and its level is the scope
    // count, so the first scope is level 1.
    if (parent_) {
        start_ = parent_->current_;
        end_ = parent_->Absolute(parent_->value_ + parent_->step_);
    }
    current_ = start_;
    callback_->BeginLevel(level_);
    callback_->LevelPosition(level_, 0);
    callback_->LevelText(level_, std::string());
}

ProgressScope::~ProgressScope() {
    if (!callback_) return;
    callback_->EndLevel(level_);
    callback_->RemoveScope(this);
}

void ProgressScope::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

void ProgressScope::SetText(const std::string& text) {
    if (callback_) callback_->LevelText(level_, text);
}

int ProgressScope::Absolute(int value) const {
    // An empty or inverted range maps every value to the span's start. Otherwise, with start 0,
    // end 10000 and range 0 to 4, value 1 gives 10000 x 1 / 4 = 2500, rounded to the nearest.
    if (maximum_ <= minimum_) return start_;
    value = std::clamp(value, minimum_, maximum_);
    return start_ + static_cast<int>(RoundedDiv(
                        static_cast<long long>(end_ - start_) * (value - minimum_), maximum_ - minimum_));
}

int ProgressScope::LevelPercent(int absolute) const {
    if (end_ <= start_) return 0;
    // Computed in ten-thousandths, then rounded to a percent: for span 2500 to 5000, absolute 3125
    // gives 2500, which is 25 percent.
    long long tenThousandths = RoundedDiv(10000LL * (absolute - start_), end_ - start_);
    return static_cast<int>((tenThousandths + 50) / 100);
}

void ProgressScope::Report(int value) {
    if (!callback_) return;
    // The upper bound is raised to at least the minimum, so std::clamp never gets its bounds in
    // the wrong order.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    current_ = Absolute(value_);
    // The absolute position divided by 100 with rounding, so 2550 gives 26.
    callback_->TotalPosition((current_ + 50) / 100);
    // Each level from this scope out to the outermost gets the new position as a percentage of its
    // own span.
    for (const ProgressScope* s = this; s; s = s->parent_)
        callback_->LevelPosition(s->level_, s->LevelPercent(current_));
}

bool ProgressScope::ShouldStop() const { return callback_ && callback_->IsCancelled(); }

void SimpleProgress::SetRange(int lo, int hi) {
    low = lo;
    high = hi;
}

void SimpleProgress::SetPosition(int value) {
    position = value;
    positions.push_back(value);
}

bool SimpleProgress::IsCancelled() {
    ++cancelQueries;
    // A negative threshold never cancels; a threshold of 2 lets the first two queries pass and
    // cancels from the third.
    return cancelAfterQueries >= 0 && cancelQueries > cancelAfterQueries;
}

void SimpleProgress::LevelPosition(int level, int percent) {
    if (level < 1) return;
    // Levels count from 1 and grow the vector as needed; level 0 and below are ignored.
    if (static_cast<int>(levelPositions.size()) < level) levelPositions.resize(level);
    levelPositions[level - 1] = percent;
}

void SimpleProgress::TotalPosition(int percent) { total = percent; }
