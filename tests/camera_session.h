#pragma once
// The camera photo source against the simulator: starting the camera on a port, reading the
// files the source hands out, and what the simulator says it did.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "docfile/npx_file.h"
#include "tests/camsim_process.h"
#include "camera/camera_photo_source.h"

// Starts the camera unpaced and maps "COM<port>" to it. With `data` it holds only that.
inline void StartCamera(CamsimProcess* camera, std::vector<std::string> options, int port = 1,
                        const std::optional<std::vector<uint8_t>>& data = std::nullopt) {
    options.push_back("--no-pace");
    ASSERT_TRUE(camera->Start(options, data));
    setenv(("DORVELT_COM" + std::to_string(port)).c_str(), camera->DevicePath().c_str(), 1);
}

// Starts the camera on COM1 and connects the source to it there.
inline void StartAndConnect(CamsimProcess* camera, CameraPhotoSource* source,
                            std::vector<std::string> options,
                            const std::optional<std::vector<uint8_t>>& data = std::nullopt) {
    ASSERT_NO_FATAL_FAILURE(StartCamera(camera, options, 1, data));
    CameraSettings settings{1, 0};
    ASSERT_EQ(source->SetConnection(&settings, sizeof settings), kSourceOk);
    ASSERT_EQ(source->Connect(), kSourceOk) << source->Link().Error();
}

inline std::vector<uint8_t> FileBytes(NPXFile& file) {
    std::vector<uint8_t> bytes(file.GetSize());
    EXPECT_EQ(file.Open(modeRead), 1);
    EXPECT_EQ(file.Read(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    file.Close();
    return bytes;
}

// The commands the camera took, in order, without the speed changes around data.
inline std::vector<std::string> AcceptedCommands(const CamsimProcess& camera) {
    std::vector<std::string> commands;
    for (const std::string& line : camera.Lines({"accepted "})) {
        std::string command = line.substr(9);
        if (command.rfind("cb ", 0) != 0 && command.rfind("CB ", 0) != 0)
            commands.push_back(command);
    }
    return commands;
}
