/*
 * Plays the camera's side of the serial link as a state machine fed one byte at a time by
 * ServeArrived. An ENQ answered with ACK opens command collection, and a complete command goes to
 * its table handler and is echoed with a checksum. The host's ACK carries out the pending
 * response; data waits for a start byte and then goes out in blocks, one per acknowledgement.
 * Faults counters and the seeded generator inject errors along the way.
 */
#include "tools/camsim/camera_protocol.h"

#include <algorithm>
#include <cstdio>

namespace {

// The camera's control bytes. REJ is 0x0F on this link, not ASCII NAK.
constexpr uint8_t kEnq = 0x05, kAck = 0x06, kRej = 0x0F, kStart = 0x12, kCan = 0x18;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kNeitherAckNorRej = 0x3F;
// Most data bytes per block; an empty block ends each transfer.
constexpr std::size_t kBlockData = 128;
constexpr std::size_t kLongestText = 255;

// One's complement of a sum's low byte, used for echoes and block checksums: a sum of 0x1A3 gives
// 0x5C.
uint8_t Complement(unsigned sum) {
    return static_cast<uint8_t>(0xFF - (sum & 0xFF));
}

// Uses up one occurrence of a fault: a count of 2 fires twice, and counts of zero or less never
// fire.
bool Take(int& count) {
    if (count <= 0) return false;
    --count;
    return true;
}

}  // namespace

// Letters print as characters and other bytes as hex, except printable bytes of a text parameter:
// "CD" with DCIM and its 0 logs as "CD DCIM 00".
std::string CameraProtocol::CommandText() const {
    std::string text;
    for (std::size_t i = 0; i < command_.size(); ++i) {
        char part[4];
        bool letter = i < 2 || (spec_ && spec_->parameterCount == kTextParameter &&
                                command_[i] >= 0x20 && command_[i] < 0x7F);
        if (letter) {
            text += char(command_[i]);
        } else {
            std::snprintf(part, sizeof part, " %02X", command_[i]);
            text += part;
        }
        if (i == 1 && spec_ && spec_->parameterCount == kTextParameter) text += ' ';
    }
    return text;
}

bool CameraProtocol::ServeArrived() {
    uint8_t buffer[4096];
    long n = line_.Receive(buffer, sizeof buffer);
    // Negative is a line failure; zero only means nothing has arrived.
    if (n <= 0) return n == 0;
    // A camera hears nothing valid from a host at another speed.
    if (unsigned host = line_.HostBaud(); host != line_.Baud()) {
        log_.Note("unseen %ld bytes: host at %u, camera at %u baud", n, host, line_.Baud());
        return true;
    }
    for (long i = 0; i < n; ++i) OnByte(buffer[i]);
    return true;
}

void CameraProtocol::OnByte(uint8_t byte) {
    switch (state_) {
        case State::kIdle:
            if (byte == kEnq) AnswerEnquiry();
            return;
        case State::kCommand:
            if (command_.empty() && byte == kEnq) {
                AnswerEnquiry();  // the host missed our answer and asks again
                return;
            }
            CollectCommand(byte);
            return;
        case State::kAwaitAccept:
            // Any byte but ACK, REJ or ENQ drops the pending response.
            state_ = State::kIdle;
            if (byte == kAck) {
                Accept();
            } else if (byte == kRej) {
                log_.Note("echo rejected by host");
            } else if (byte == kEnq) {
                AnswerEnquiry();
            }
            return;
        case State::kAwaitStart:
            state_ = State::kIdle;
            // Counters restart for each transfer, and one endless fault is taken here for the
            // whole transfer.
            if (byte == kStart) {
                nextOffset_ = 0;
                transferred_ = 0;
                blockNumber_ = 0;
                endless_ = Take(faults_.endless);
                log_.Note("data %zu bytes%s", pending_.bytes.size(), endless_ ? ", endless" : "");
                SendBlock();
            } else if (byte == kEnq) {
                AnswerEnquiry();
            }
            return;
        case State::kSending:
            Acknowledged(byte);
            return;
    }
}

// Faults are tried in order: silence, then REJ, then a wrong byte. Only an ACK lets the following
// bytes be collected as a command.
void CameraProtocol::AnswerEnquiry() {
    uint8_t answer;
    if (Take(faults_.enquirySilent)) {
        log_.Note("enquiry unanswered");
        state_ = State::kIdle;
        return;
    }
    if (Take(faults_.enquiryRejected)) {
        answer = kRej;
    } else if (Take(faults_.enquiryWrong)) {
        answer = kNeitherAckNorRej;
    } else {
        answer = kAck;
    }
    log_.Note("enquiry answered %s", answer == kAck ? "ACK" : answer == kRej ? "REJ" : "wrongly");
    line_.Send(&answer, 1);
    command_.clear();
    spec_ = nullptr;
    state_ = answer == kAck ? State::kCommand : State::kIdle;
}

void CameraProtocol::CollectCommand(uint8_t byte) {
    command_.push_back(byte);
    if (command_.size() < 2) return;
    if (command_.size() == 2) {
        spec_ = FindCommand(command_[0], command_[1]);
        // An unknown pair is dropped without an echo.
        if (!spec_) {
            log_.Note("unknown command %s", CommandText().c_str());
            state_ = State::kIdle;
            return;
        }
    }
    std::size_t parameters = command_.size() - 2;
    // A text command ends at its first 0 after at least one parameter byte, and after 255 bytes
    // without one it is dropped. Other commands end at exactly their count.
    bool complete = spec_->parameterCount == kTextParameter
                        ? parameters > 0 && command_.back() == 0
                        : parameters == std::size_t(spec_->parameterCount);
    if (spec_->parameterCount == kTextParameter && !complete && parameters > kLongestText) {
        log_.Note("overlong command %.2s", reinterpret_cast<const char*>(command_.data()));
        state_ = State::kIdle;
        return;
    }
    if (!complete) return;

    log_.Note("command %s", CommandText().c_str());
    std::vector<uint8_t> params(command_.begin() + 2, command_.end());
    std::string letters(command_.begin(), command_.begin() + 2);
    // The handler runs before the echo and before acceptance, so its selection or folder change
    // sticks even if the echo is withheld or rejected. An ignored command gets no handler and no
    // echo.
    pending_ = content_.ignored.count(letters) ? Response{Response::Kind::kIgnore, {}, 0}
                                               : spec_->handle(content_, params);
    state_ = State::kIdle;
    if (pending_.kind == Response::Kind::kIgnore) {
        log_.Note("ignored %s", CommandText().c_str());
        return;
    }
    // One draw per command: 1 withholds the echo, 2 spoils it by one.
    const int randomFault = RandomFault(2);
    if (Take(faults_.echoSilent) || randomFault == 1) {
        log_.Note("echo withheld");
        return;
    }
    // The echo sums the letters and the parameters: "SU" sums to 0xA8 and echoes 0x57.
    unsigned sum = 0;
    for (uint8_t b : command_) sum += b;
    uint8_t echo = Complement(sum);
    if (Take(faults_.echoWrong) || randomFault == 2) {
        log_.Note("echo wrong");
        echo = static_cast<uint8_t>(echo + 1);
    }
    line_.Send(&echo, 1);
    state_ = State::kAwaitAccept;
}

void CameraProtocol::Accept() {
    log_.Note("accepted %s", CommandText().c_str());
    // The speed changes on acceptance, before anything further is sent.
    if (pending_.newBaud != 0) {
        line_.SetBaud(pending_.newBaud);
        log_.Note("speed %u", pending_.newBaud);
    }
    switch (pending_.kind) {
        case Response::Kind::kReply:
            line_.Send(pending_.bytes.data(), pending_.bytes.size());
            break;
        case Response::Kind::kData:
            state_ = State::kAwaitStart;
            break;
        default:
            break;
    }
}

// A block is the start byte, a big-endian length, the data, trailer_ and a checksum over all but
// the start byte. 300 bytes go out as 128, 128, 44 and then an end block of length 0; empty data
// sends only the end block.
void CameraProtocol::SendBlock() {
    const std::vector<uint8_t>& data = pending_.bytes;
    blockLength_ = std::min(kBlockData, data.size() - nextOffset_);
    bool first = blockNumber_ == 0;
    std::size_t claimed = blockLength_;
    std::vector<uint8_t> block;
    // The first-block faults are ACK in place of STX, a claimed length of 129 padded with 0x55,
    // and a checksum XORed with 0x5A. blockLength_ keeps the true length.
    block.push_back(first && Take(faults_.blockStart) ? kAck : kStx);
    std::vector<uint8_t> body(data.begin() + long(nextOffset_),
                              data.begin() + long(nextOffset_ + blockLength_));
    if (first && Take(faults_.blockLength)) {
        claimed = kBlockData + 1;
        body.resize(claimed, 0x55);
    }
    block.push_back(uint8_t(claimed >> 8));
    block.push_back(uint8_t(claimed));
    block.insert(block.end(), body.begin(), body.end());
    block.push_back(trailer_);
    unsigned sum = 0;
    for (std::size_t i = 1; i < block.size(); ++i) sum += block[i];
    uint8_t checksum = Complement(sum);
    if (first && Take(faults_.blockChecksum)) checksum = static_cast<uint8_t>(checksum ^ 0x5A);
    block.push_back(checksum);

    // 1 spoils the checksum; 2 deletes one to three bytes and sends the rest; 3 sends nothing yet
    // waits for an answer; 4 sends a random prefix and gives up.
    switch (RandomFault(4)) {
        case 1:
            log_.Note("random fault: checksum");
            block.back() = static_cast<uint8_t>(block.back() ^ 0x5A);
            break;
        case 2: {
            std::size_t at = random_() % block.size();
            std::size_t lost = std::min<std::size_t>(1 + random_() % 3, block.size() - at);
            log_.Note("random fault: %zu bytes lost", lost);
            block.erase(block.begin() + long(at), block.begin() + long(at + lost));
            break;
        }
        case 3:
            log_.Note("random fault: silence");
            state_ = State::kSending;
            return;
        case 4: {
            std::size_t part = random_() % block.size();
            log_.Note("random fault: cut off after %zu of %zu bytes", part, block.size());
            line_.Send(block.data(), part);
            state_ = State::kIdle;
            return;
        }
        default:
            break;
    }

    // Counts bytes since this transfer's start and fires once: with 133-byte blocks and a limit of
    // 200, only 67 bytes of the second block go out.
    if (faults_.cutOffAfter >= 0 &&
        transferred_ + block.size() > std::size_t(faults_.cutOffAfter)) {
        std::size_t part = std::size_t(faults_.cutOffAfter) - transferred_;
        line_.Send(block.data(), part);
        log_.Note("cut off after %ld bytes", faults_.cutOffAfter);
        faults_.cutOffAfter = -1;
        state_ = State::kIdle;
        return;
    }
    line_.Send(block.data(), block.size());
    transferred_ += block.size();
    state_ = State::kSending;
}

int CameraProtocol::RandomFault(int kinds) {
    // Off while randomSeed is negative; otherwise about one call in randomEvery fires.
    if (faults_.randomSeed < 0 || random_() % unsigned(faults_.randomEvery) != 0) return 0;
    return 1 + int(random_() % unsigned(kinds));
}

// An ACK of the end block completes the transfer and any other ACK moves on; endless transfers
// wrap to offset 0 and never reach an end block. REJ resends the same block, and anything else
// stops, with an ENQ answered at once.
void CameraProtocol::Acknowledged(uint8_t byte) {
    state_ = State::kIdle;
    switch (byte) {
        case kAck:
            if (blockLength_ == 0) {
                log_.Note("data complete");
                return;
            }
            nextOffset_ += blockLength_;
            if (endless_ && nextOffset_ == pending_.bytes.size()) nextOffset_ = 0;
            ++blockNumber_;
            SendBlock();
            return;
        case kRej:
            log_.Note("block %d repeated", blockNumber_);
            SendBlock();
            return;
        case kCan:
            log_.Note("cancelled");
            return;
        default:
            log_.Note("transfer abandoned");
            if (byte == kEnq) AnswerEnquiry();
            return;
    }
}
