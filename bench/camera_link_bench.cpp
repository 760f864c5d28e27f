// A 256 KiB data transfer at 115200 baud from the camera simulator, which paces its bytes at
// the line speed. Each block carries 128 data bytes in 133 bytes from the camera plus the
// host's 1-byte acknowledgement, 10 bits a byte on the line, so the framing's limit is
// 128 / (134 * 10 / 115200) data bytes a second. The peer is the plainest possible host: bare
// blocking reads and writes on the same kind of line, with no time-outs, checks or priority.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/camsim_process.h"
#include "tests/link_exchanges.h"

namespace {

constexpr std::size_t kPayload = 256 * 1024;
constexpr double kBaud = 115200;
constexpr double kLimit = 128.0 / (134 * 10 / kBaud);  // data bytes per second

std::vector<uint8_t> Payload() {
    std::vector<uint8_t> data(kPayload);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + (i >> 9));
    return data;
}

bool StartCamera(CamsimProcess* camera, benchmark::State& state) {
    if (camera->Start({"--model", "0x95"}, Payload())) return true;
    state.SkipWithError("the camera simulator did not start");
    return false;
}

// The camera and the link to it at 9600 baud, its model known.
bool ConnectLink(CamsimProcess* camera, CameraLink* link, benchmark::State& state) {
    if (!StartCamera(camera, state)) return false;
    setenv("DORVELT_COM1", camera->DevicePath().c_str(), 1);
    if (link->Port().Open(1) == kPortOk && Identify(*link) == kSourceOk) return true;
    state.SkipWithError("no link to the camera");
    return false;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double seconds, std::size_t bytes) {
    state.SetIterationTime(seconds);
    state.counters["payload_Bps"] = double(bytes) / seconds;
    state.counters["of_limit"] = double(bytes) / seconds / kLimit;
}

// The whole data command: speed raised, data, speed back to 9600.
void TransferCommand115200(benchmark::State& state) {
    CamsimProcess camera;
    CameraLink link;
    if (!ConnectLink(&camera, &link, state)) return;
    link.SetSpeedSetting(5);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::vector<uint8_t> got;
        SourceResult r = FetchData(link, &got);
        double seconds = SecondsSince(start);
        if (r != kSourceOk || got.size() != kPayload) state.SkipWithError("transfer failed");
        Report(state, seconds, got.size());
    }
}
BENCHMARK(TransferCommand115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The data blocks alone, the line already at 115200 baud.
void DataBlocks115200(benchmark::State& state) {
    CamsimProcess camera;
    CameraLink link;
    if (!ConnectLink(&camera, &link, state)) return;
    if (link.SetLinkSpeed(5) != kSourceOk) state.SkipWithError("no 115200 baud");
    static const uint8_t kCommand[] = {'M', 'G'};
    static const uint8_t kStart = 0x12;
    for (auto _ : state) {
        link.SendCommand(kCommand, 2);
        auto start = std::chrono::steady_clock::now();
        link.Port().WriteBlock(&kStart, 1);
        UniqueBlock block;
        SourceResult r = link.ReceiveData(&block, 5000, nullptr);
        double seconds = SecondsSince(start);
        if (r != kSourceOk || BlockSize(block.get()) != kPayload)
            state.SkipWithError("transfer failed");
        Report(state, seconds, kPayload);
    }
}
BENCHMARK(DataBlocks115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

bool ReadExactly(int fd, uint8_t* buffer, std::size_t count) {
    for (std::size_t got = 0; got < count;) {
        ssize_t n = read(fd, buffer + got, count - got);
        if (n <= 0) return false;
        got += std::size_t(n);
    }
    return true;
}

// Sends a command and accepts its echo unchecked.
bool Command(int fd, const std::vector<uint8_t>& command) {
    uint8_t answer;
    const uint8_t enq = 0x05, ack = 0x06;
    return write(fd, &enq, 1) == 1 && ReadExactly(fd, &answer, 1) &&
           write(fd, command.data(), command.size()) == ssize_t(command.size()) &&
           ReadExactly(fd, &answer, 1) && write(fd, &ack, 1) == 1;
}

void SetLine(int fd, speed_t speed) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetspeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
}

// The peer: the same data blocks taken by bare blocking reads.
void DataBlocks115200Peer(benchmark::State& state) {
    CamsimProcess camera;
    if (!StartCamera(&camera, state)) return;
    int fd = open(camera.DevicePath().c_str(), O_RDWR | O_NOCTTY);
    SetLine(fd, B9600);
    Command(fd, {'c', 'b', 0x08});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SetLine(fd, B115200);
    for (auto _ : state) {
        Command(fd, {'M', 'G'});
        auto start = std::chrono::steady_clock::now();
        const uint8_t startByte = 0x12, ack = 0x06;
        bool ok = write(fd, &startByte, 1) == 1;
        std::size_t total = 0;
        for (std::size_t n = 1; ok && n > 0; total += n) {
            uint8_t block[3 + 128 + 2];
            ok = ReadExactly(fd, block, 3);
            n = std::size_t(block[1] << 8 | block[2]);
            ok = ok && n <= 128 && ReadExactly(fd, block + 3, n + 2) && write(fd, &ack, 1) == 1;
        }
        double seconds = SecondsSince(start);
        if (!ok || total != kPayload) state.SkipWithError("transfer failed");
        Report(state, seconds, total);
    }
    close(fd);
}
BENCHMARK(DataBlocks115200Peer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
