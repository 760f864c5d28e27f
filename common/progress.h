#pragma once
// The progress and cancel callback that long operations report to, and the scopes through
// which nested operations share one overall range.
#include <string>
#include <vector>

class ProgressScope;

class CProgressFunction {
public:
    virtual ~CProgressFunction() = default;
    virtual void SetRange(int low, int high);
    virtual void SetPosition(int value);
    virtual bool IsCancelled();
    virtual void LevelText(int level, const std::string& text);
    virtual void LevelValue(int level, int value);
    virtual void LevelPosition(int level, int percent);
    virtual void TotalPosition(int percent);
    virtual void BeginLevel(int level);
    virtual void EndLevel(int level);

    // Open scopes, outermost first; the count is the innermost scope's nesting level.
    void AddScope(ProgressScope* scope) { scopes_.push_back(scope); }
    int ScopeCount() const { return static_cast<int>(scopes_.size()); }
    ProgressScope* GetScope(int index) const;
    void RemoveScope(ProgressScope* scope);

private:
    std::vector<ProgressScope*> scopes_;
};

// One nesting level of progress. A scope at level 1 spans 0..10000 of the total; a deeper
// scope spans the parent's next step. Without a callback every call does nothing.
class ProgressScope {
public:
    explicit ProgressScope(CProgressFunction* callback);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    void SetRange(int minimum, int maximum);
    void SetStep(int step) { step_ = step; }
    void SetText(const std::string& text);
    // Reports a local value, clamped to the local range.
    void Report(int value);
    bool ShouldStop() const;

    int Level() const { return level_; }

private:
    int Absolute(int value) const;
    int LevelPercent(int absolute) const;

    CProgressFunction* callback_;
    ProgressScope* parent_ = nullptr;
    int level_ = 0;
    int start_ = 0;
    int end_ = 10000;
    int current_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 0;
    int step_ = 1;
};

// A callback that remembers what it was told and cancels on request; for tests and for
// callers without a display.
class SimpleProgress : public CProgressFunction {
public:
    void SetRange(int low, int high) override;
    void SetPosition(int value) override;
    bool IsCancelled() override;
    void LevelPosition(int level, int percent) override;
    void TotalPosition(int percent) override;

    int low = 0;
    int high = 0;
    int position = 0;
    int total = 0;
    std::vector<int> positions;       // every SetPosition value in order
    std::vector<int> levelPositions;  // last percent per level, index 0 for level 1
    int cancelQueries = 0;
    int cancelAfterQueries = -1;  // queries answered no before the answers turn yes; -1 never
};
