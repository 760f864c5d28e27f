/*
 * Writes one formatted line per call and flushes it at once, or nothing without a file.
 */
#include "tools/camsim/event_log.h"

#include <cstdarg>

void EventLog::Note(const char* format, ...) {
    if (!file_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    std::fputc('\n', file_);
    std::fflush(file_);
}
