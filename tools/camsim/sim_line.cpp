#include "tools/camsim/sim_line.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

}  // namespace

SimLine::Clock::duration SimLine::ByteTime() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kBitsPerByte) / baud_));
}

long SimLine::Receive(uint8_t* buffer, std::size_t size) {
    ssize_t n = read(pty_.master, buffer, size);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    if (pacing_ && n > 0) {
        // They came at once through the pseudo-terminal; on a line they would still be arriving.
        lineFreeAt_ = std::max(lineFreeAt_, Clock::now() + ByteTime() * n);
    }
    return n;
}

void SimLine::Send(const uint8_t* bytes, std::size_t count) {
    if (!pacing_) {
        WriteAll(bytes, count);
        return;
    }
    // Each piece is written when its last byte would have arrived, in pieces of about a
    // millisecond, so the end of a block is on time to the byte.
    std::size_t piece = std::max<std::size_t>(1, baud_ / kBitsPerByte / 1000);
    Clock::time_point start = std::max(Clock::now(), lineFreeAt_);
    for (std::size_t sent = 0; sent < count;) {
        std::size_t n = std::min(piece, count - sent);
        std::this_thread::sleep_until(start + ByteTime() * (sent + n));
        WriteAll(bytes + sent, n);
        sent += n;
    }
    lineFreeAt_ = start + ByteTime() * count;
}

void SimLine::WriteAll(const uint8_t* bytes, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        ssize_t n = write(pty_.master, bytes + done, count - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{pty_.master, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return;  // the line is gone; the host will notice the silence
        }
    }
}
