#pragma once
// The camera's side of the framing: enquiries, commands with their checksum echo, the
// host's acceptance, replies, and data in checksummed blocks the host acknowledges one by
// one. What a command means is the command table's business.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/camsim/camera_content.h"
#include "tools/camsim/command_table.h"
#include "tools/camsim/event_log.h"
#include "tools/camsim/faults.h"
#include "tools/camsim/sim_line.h"

class CameraProtocol {
public:
    CameraProtocol(CameraContent& content, Faults& faults, SimLine& line, EventLog& log,
                   uint8_t trailer)
        : content_(content), faults_(faults), line_(line), log_(log), trailer_(trailer),
          random_(static_cast<std::mt19937::result_type>(faults.randomSeed)) {}

    void OnByte(uint8_t byte);
    // Plays what the host has sent so far, without waiting; false when the line has failed.
    bool ServeArrived();

private:
    enum class State { kIdle, kCommand, kAwaitAccept, kAwaitStart, kSending };

    void AnswerEnquiry();
    void CollectCommand(uint8_t byte);
    void Accept();
    void SendBlock();
    void Acknowledged(uint8_t byte);
    // With random faults on: whether this block or echo goes wrong, and which of `kinds` way.
    int RandomFault(int kinds);
    std::string CommandText() const;

    CameraContent& content_;
    Faults& faults_;
    SimLine& line_;
    EventLog& log_;
    uint8_t trailer_;

    State state_ = State::kIdle;
    std::vector<uint8_t> command_;
    const CommandTableEntry* spec_ = nullptr;
    Response pending_;
    std::size_t nextOffset_ = 0;   // data offset of the block being sent
    std::size_t blockLength_ = 0;  // its data length, 0 for the end block
    std::size_t transferred_ = 0;  // bytes of this transfer sent so far
    int blockNumber_ = 0;
    bool endless_ = false;  // this transfer starts its data over instead of ending
    std::mt19937 random_;
};
