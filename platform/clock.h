#pragma once
// The millisecond clock that the camera link times its pauses and time-outs by.
// DORVELT_TIME_SCALE (a test-only factor, default 1) makes this clock run 1/scale times as
// fast as real time, so every pause and time-out measured with it shrinks or grows together.
#include <cstdint>

// Milliseconds on the link clock; wraps after about 49 days, so compare differences.
uint32_t TickCount();
// Sleeps for ms milliseconds of the link clock.
void SleepMs(uint32_t ms);
