/*
 * Runs the link clock off the steady clock: ticks are real milliseconds divided by a scale read
 * once from the environment, and each sleep is multiplied by that same scale.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

double TimeScale() {
    static const double scale = [] {
        const char* text = std::getenv("DORVELT_TIME_SCALE");
        if (!text || !*text) return 1.0;
        char* end = nullptr;
        double value = std::strtod(text, &end);
        // Anything unreadable or absurd leaves real time alone.
        return (*end == '\0' && value >= 0.001 && value <= 1000.0) ? value : 1.0;
    }();
    return scale;
}

}  // namespace

uint32_t TickCount() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    double realMs = std::chrono::duration<double, std::milli>(since).count();
    // Going through uint64_t makes the narrowing wrap modulo 2^32 instead of overflowing; with
    // scale 0.5, 1000 real milliseconds give 2000 ticks.
    return static_cast<uint32_t>(static_cast<uint64_t>(realMs / TimeScale()));
}

void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms * TimeScale()));
}
