#pragma once
// Natural-looking pictures for the simulated camera to hold: sky, sun, hills, a lake and a few
// objects with soft edges and a little sensor noise, different for every seed.
#include <cstdint>
#include <vector>

// RGB pixels, rows top first.
std::vector<uint8_t> MakeScene(int width, int height, uint32_t seed);
