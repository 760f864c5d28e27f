#pragma once
// What the simulated camera is and holds, apart from how it talks: its identity and model,
// its play mode switch, its folders of pictures and which picture its last command chose.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/camsim/picture_store.h"

struct SimFolder {
    std::string name;
    std::vector<SimPicture> pictures;
};

struct CameraContent {
    uint8_t identity[4] = {0x00, 0x95, 0x00, 0x00};  // byte 1 is the model byte
    uint8_t facts[8] = {0x01, 0x40, 0x00, 0xF0, 0x00, 0x78, 0x02, 0x80};
    unsigned highestBaud = 115200;  // speed commands above it are ignored
    bool playMode = true;
    std::vector<SimFolder> folders = {{"DCIM", {}}};  // never empty
    std::size_t currentFolder = 0;
    std::set<std::string> ignored;  // two-letter commands the camera does not take
    std::size_t listCut = 0;        // bytes missing from the end of every name list it sends

    // Chosen by the select commands; the camera starts on its first picture.
    int selectedPicture = 0;
    int selectedThumbnail = 0;

    uint8_t Model() const { return identity[1]; }
    SimFolder& Current() { return folders[currentFolder]; }
    // The picture at a zero-based index of the current folder, or null.
    const SimPicture* Picture(int index) {
        auto& pictures = Current().pictures;
        return index >= 0 && std::size_t(index) < pictures.size() ? &pictures[std::size_t(index)]
                                                                   : nullptr;
    }
};
