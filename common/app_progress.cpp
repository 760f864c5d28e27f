/*
 * Keeps the host's progress callback in one atomic pointer, loaded and stored without locks.
 */
#include "common/app_progress.h"

#include <atomic>

namespace {

std::atomic<CProgressFunction*> appProgress{nullptr};

}  // namespace

CProgressFunction* AppProgress() { return appProgress.load(); }

void SetAppProgress(CProgressFunction* progress) { appProgress.store(progress); }
