#pragma once
// The link under test and the simulator behind it, started together.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/camsim_process.h"
#include "tests/link_exchanges.h"

inline std::vector<uint8_t> RandomBytes(std::size_t count, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    return bytes;
}

// Starts the camera unpaced unless asked otherwise and opens COM1 to it.
inline void StartLink(CamsimProcess* camera, CameraLink* link, std::vector<std::string> options,
                      const std::vector<uint8_t>& data = {}, bool paced = false) {
    if (!paced) options.push_back("--no-pace");
    ASSERT_TRUE(camera->Start(options, data));
    setenv("DORVELT_COM1", camera->DevicePath().c_str(), 1);
    ASSERT_EQ(link->Port().Open(1), kPortOk);
}

// As StartLink, then learns the camera's model and keeps data at 9600 baud.
inline void StartIdentifiedLink(CamsimProcess* camera, CameraLink* link,
                                std::vector<std::string> options,
                                const std::vector<uint8_t>& data = {}, bool paced = false) {
    ASSERT_NO_FATAL_FAILURE(StartLink(camera, link, options, data, paced));
    ASSERT_EQ(Identify(*link), kSourceOk);
    link->SetSpeedSetting(1);
}
