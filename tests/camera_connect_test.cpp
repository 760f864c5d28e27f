// Finding the camera and opening the link, against the camera simulator and pseudo-terminals
// with nothing or something else behind them. Runs with the link clock sped up.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/name_list.h"
#include "platform/pseudo_terminal.h"
#include "platform/scoped_temp_dir.h"
#include "tests/camera_session.h"
#include "tools/camsim/camera_protocol.h"
#include "tools/camsim/sim_options.h"

namespace {

// The far end of a line that is no camera: silent, or sending back whatever it hears. It
// takes in what the host sends at once, before a purge on the host's side could drop it.
class OtherDevice {
public:
    // The thread starts in the constructor body, after every member exists, and reads the pty's
    // master side, the end a device would hold.
    OtherDevice(const PseudoTerminal& pty, bool echo) : fd_(pty.master) {
        thread_ = std::thread([this, echo] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                // Twenty-millisecond polls let the loop see stop_ soon after the destructor sets
                // it.
                if (poll(&p, 1, 20) <= 0) continue;
                uint8_t buffer[64];
                ssize_t n = read(fd_, buffer, sizeof buffer);
                if (n <= 0) continue;
                {
                    std::lock_guard lock(mutex_);
                    // heard_ is shared with the test thread, so both this append and the copy in
                    // Heard hold mutex_.
                    heard_.insert(heard_.end(), buffer, buffer + n);
                }
                // Echo sends back exactly what was read; a short or failed write ends the thread.
                if (echo && write(fd_, buffer, size_t(n)) != n) return;
            }
        });
    }
    // Joining before the members are destroyed keeps the thread from touching a destroyed mutex or
    // vector.
    ~OtherDevice() {
        stop_ = true;
        thread_.join();
    }
    // Returns a copy so the caller can compare without holding the lock.
    std::vector<uint8_t> Heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<uint8_t> heard_;
    std::thread thread_;
};

// A simulated camera that this process plays on a pseudo-terminal of its own: no other
// program has its line open, as none has a USB adapter with a camera behind it.
class CameraInThisProcess {
public:
    // argv[0] is the program name, and pacing is always switched off. A non-negative parse result
    // or a line that will not open leaves the thread unstarted, so Playing reports false.
    explicit CameraInThisProcess(std::vector<std::string> args) {
        args.insert(args.begin(), "camsim");
        args.push_back("--no-pace");
        std::vector<char*> argv;
        // These pointers refer into args, which lives until the constructor returns, past the
        // parse.
        for (std::string& a : args) argv.push_back(a.data());
        if (ParseSimOptions(int(argv.size()), argv.data(), &options_) >= 0 || line_.Open() != 0)
            return;
        line_.SetPacing(options_.pacing);
        // The protocol is built only once the line is open, so protocol_ stays empty when setup
        // fails.
        protocol_.emplace(options_.content, options_.faults, line_, log_, options_.trailer);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{line_.Descriptor(), POLLIN, 0};
                // Requests are served as they arrive, and ServeArrived returning false ends the
                // thread.
                if (poll(&p, 1, 20) > 0 && !protocol_->ServeArrived()) return;
            }
        });
    }
    ~CameraInThisProcess() {
        stop_ = true;
        // The thread may never have started, hence the joinable check.
        if (thread_.joinable()) thread_.join();
    }
    bool Playing() const { return thread_.joinable(); }
    const std::string& DevicePath() const { return line_.DevicePath(); }

private:
    SimOptions options_;
    SimLine line_;
    EventLog log_{nullptr};
    std::optional<CameraProtocol> protocol_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void SetPort(int port, const std::string& device) {
    // Points COM<port> at the device, replacing any earlier setting; for example, port 3 sets the
    // variable ending in COM3.
    setenv(("DORVELT_COM" + std::to_string(port)).c_str(), device.c_str(), 1);
}

SourceResult ConnectOn(CameraPhotoSource* source, int port) {
    // Port 0 makes Connect search for the camera, as the auto-detect tests use it; any other port
    // is used as given.
    CameraSettings settings{port, 0};
    // EXPECT rather than ASSERT, so Connect still runs and its result reaches the caller.
    EXPECT_EQ(source->SetConnection(&settings, sizeof settings), kSourceOk);
    return source->Connect();
}

TEST(CameraConnectTest, AutoDetectPassesLinesWithoutACameraAndStopsAtTheCamera) {
    PseudoTerminal silent, other, spare;
    ASSERT_EQ(OpenPseudoTerminal(&silent), 0);
    ASSERT_EQ(OpenPseudoTerminal(&other), 0);
    ASSERT_EQ(OpenPseudoTerminal(&spare), 0);
    // COM1, COM2 and COM4 are pseudo-terminals and the camera goes on COM3, so the search must
    // pass two wrong lines first.
    SetPort(1, silent.slavePath);
    SetPort(2, other.slavePath);
    SetPort(4, spare.slavePath);
    CamsimProcess camera;
    ASSERT_NO_FATAL_FAILURE(StartCamera(&camera, {"--pictures", "0"}, 3));
    {
        OtherDevice nothing(silent, false), echo(other, true), unused(spare, false);
        CameraPhotoSource source;
        EXPECT_EQ(ConnectOn(&source, 0), kSourceOk);
        EXPECT_EQ(source.Link().Port().PortNumber(), 3);
        EXPECT_TRUE(source.LinkOpened());
        // The silent line was asked three times; the echo's answer was wrong at once.
        EXPECT_EQ(nothing.Heard(), std::vector<uint8_t>(3, 0x05));
        EXPECT_EQ(echo.Heard(), std::vector<uint8_t>(1, 0x05));
        // The search stops at COM3, so COM4 is never written to.
        EXPECT_TRUE(unused.Heard().empty());
        EXPECT_EQ(source.Disconnect(), kSourceOk);
        EXPECT_FALSE(source.Link().Port().IsOpen());
    }
    camera.Stop();
    // The accepted commands are the older open sequence followed by QR.
    EXPECT_EQ(AcceptedCommands(camera), (std::vector<std::string>{"SU", "DS 02", "DO", "QR"}));
    // The pseudo-terminals close only after the block has joined the OtherDevice threads that read
    // them.
    for (PseudoTerminal* pty : {&silent, &other, &spare}) ClosePseudoTerminal(pty);
}

// After COM1 to COM4 the search goes through the USB serial adapters in number order,
// leaving alone one whose UUCP lock file names a live process: that line is never opened.
TEST(CameraConnectTest, AutoDetectFindsTheCameraOnAUsbAdapterAndSkipsALockedOne) {
    // COM1 to COM4 name paths that cannot open, so the search moves on to the adapters.
    for (int port = 1; port <= 4; ++port) SetPort(port, "/nonexistent/ttyS" + std::to_string(port));
    PseudoTerminal locked;
    ASSERT_EQ(OpenPseudoTerminal(&locked), 0);
    CameraInThisProcess camera({"--pictures", "0"});
    ASSERT_TRUE(camera.Playing());
    ScopedTempDir devices, locks;
    const std::string first = devices.Path("ttyUSB0"), second = devices.Path("ttyUSB1");
    ASSERT_EQ(symlink(locked.slavePath.c_str(), first.c_str()), 0);
    // ttyUSB0 leads to the echoing line and ttyUSB1 to the camera, so an opened ttyUSB0 is passed
    // over and the search reaches ttyUSB1.
    ASSERT_EQ(symlink(camera.DevicePath().c_str(), second.c_str()), 0);
    struct Case { const char* what; bool lockFile; std::vector<std::string> usbTried; };
    const Case cases[] = {
        {"locked", true, {second}},
        {"free", false, {first, second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lock file's usual form: the owner's process id as ten characters and a newline.
        const std::string lockFile = locks.Path("LCK..ttyUSB0");
        if (c.lockFile)
            std::ofstream(lockFile) << std::setw(10) << getpid() << '\n';
        else
            std::remove(lockFile.c_str());
        // Made afresh for each case, so Heard covers this case only.
        OtherDevice other(locked, true);
        CameraPhotoSource source;
        // The device folder and the lock folders both point into the temporary directories.
        source.SetSearchPlaces({.deviceFolder = devices.Dir(), .lockFolders = {locks.Dir()}});
        EXPECT_EQ(ConnectOn(&source, 0), kSourceOk);
        EXPECT_EQ(source.ConnectedDevice(), second);
        std::vector<std::string> tried = {"/nonexistent/ttyS1", "/nonexistent/ttyS2",
                                          "/nonexistent/ttyS3", "/nonexistent/ttyS4"};
        tried.insert(tried.end(), c.usbTried.begin(), c.usbTried.end());
        EXPECT_EQ(source.TriedDevices(), tried);
        // The echo line hears something exactly when ttyUSB0 was opened, which the lock file
        // prevents.
        EXPECT_EQ(other.Heard().empty(), c.lockFile);
        EXPECT_EQ(source.Disconnect(), kSourceOk);
    }
    ClosePseudoTerminal(&locked);
}

TEST(CameraConnectTest, FixedPortWithoutACameraFailsAndClosesThePort) {
    PseudoTerminal silent;
    ASSERT_EQ(OpenPseudoTerminal(&silent), 0);
    // A silent line and a path that does not exist must end the same way: kCameraNotFound and a
    // closed port.
    for (std::string device : {silent.slavePath, std::string("/nonexistent/tty")}) {
        SCOPED_TRACE(device);
        SetPort(2, device);
        CameraPhotoSource source;
        EXPECT_EQ(ConnectOn(&source, 2), kSourceFailed);
        EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraNotFound));
        EXPECT_FALSE(source.Link().Port().IsOpen());
    }
    ClosePseudoTerminal(&silent);
}

TEST(CameraConnectTest, DisconnectWithoutALinkReportsNoCamera) {
    CameraPhotoSource source;
    EXPECT_EQ(source.Disconnect(), kSourceFailed);
    EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraNotFound));
}

TEST(CameraConnectTest, CameraNotInPlayModeIsToldToCloseAndRefused) {
    // One model from the older open sequence and one from the newer, as listed in
    // EachModelRangeHasItsOpenSequence.
    for (const char* model : {"0x95", "0xA0"}) {
        SCOPED_TRACE(model);
        CamsimProcess camera;
        ASSERT_NO_FATAL_FAILURE(
            StartCamera(&camera, {"--model", model, "--not-in-play-mode", "--pictures", "0"}));
        CameraPhotoSource source;
        // The port's own sequence knows why; Connect reports only that no camera answered.
        EXPECT_EQ(source.OpenSequence(1), kSourceFailed);
        EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraNotInPlayMode));
        EXPECT_EQ(ConnectOn(&source, 1), kSourceFailed);
        EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraNotFound));
        EXPECT_FALSE(source.Link().Port().IsOpen());
        camera.Stop();
        // The port closes right after the camera's echo, perhaps before the acceptance arrives.
        EXPECT_EQ(camera.Count("command QR"), 2);
        EXPECT_EQ(camera.Count("command DO"), 0);
    }
}

// commands is the accepted open sequence; facts, folders and names say which parts of CameraInfo
// that sequence fills.
struct OpenCase {
    const char* model;
    std::vector<std::string> commands;
    bool facts;
    bool folders;
    bool names;
};

TEST(CameraConnectTest, EachModelRangeHasItsOpenSequence) {
    const std::vector<std::string> older = {"SU", "DS 02", "DO"};
    const std::vector<std::string> newer = {"SU", "CX", "FT", "NP 01", "DO"};
    // Models 0x80 and 0x95 take the older sequence and fill nothing; 0xA1 and 0xB0 take the newer
    // one and get facts only; 0xB1 adds CH, CI and CG and gets folders; 0xA0 also adds CE and gets
    // names.
    const OpenCase cases[] = {
        {"0x80", older, false, false, false},
        {"0x95", older, false, false, false},
        {"0xA0",
         {"SU", "CX", "FT", "NP 01", "CH", "CI", "CG", "CE", "DO"},
         true, true, true},
        {"0xA1", newer, true, false, false},
        {"0xB0", newer, true, false, false},
        {"0xB1", {"SU", "CX", "FT", "NP 01", "CH", "CI", "CG", "DO"}, true, true, false},
    };
    const uint8_t facts[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.model);
        CamsimProcess camera;
        CameraPhotoSource source;
        ASSERT_NO_FATAL_FAILURE(StartAndConnect(
            &camera, &source,
            {"--model", c.model, "--facts", "1122334455667788", "--folder", "100VARNO",
             "--folder", "101VARNO", "--pictures", "1", "--form", "cam"}));
        EXPECT_TRUE(source.LinkOpened());
        CameraInfo info;
        ASSERT_EQ(source.GetInfo(info), kSourceOk);
        // std::stoul with base 16 accepts the 0x prefix, so identity byte 1 must equal the model
        // number; for example, 0xA0 gives 160.
        EXPECT_EQ(info.identity[1], uint8_t(std::stoul(c.model, nullptr, 16)));
        // Facts are the --facts digits read as eight bytes in order, or zeros where the sequence
        // does not read them.
        EXPECT_EQ(std::vector<uint8_t>(info.facts, info.facts + 8),
                  c.facts ? std::vector<uint8_t>(facts, facts + 8) : std::vector<uint8_t>(8, 0));
        // folderName holds the first folder, while informationBlock lists every folder.
        EXPECT_EQ(std::string(info.folderName), c.folders ? "100VARNO" : "");
        using Names = std::vector<std::string>;
        EXPECT_EQ(NameListOf(info.informationBlock),
                  (c.folders ? Names{"100VARNO", "101VARNO"} : Names{}));
        EXPECT_EQ(NameListOf(info.nameList),
                  (c.names ? Names{"DSC00001.JPG"} : Names{}));
        EXPECT_EQ(source.Disconnect(), kSourceOk);
        camera.Stop();
        std::vector<std::string> expected = c.commands;
        // Each full open is followed by QR by the time the camera stops.
        expected.push_back("QR");
        EXPECT_EQ(AcceptedCommands(camera), expected);
    }
}

TEST(CameraConnectTest, CameraWithoutFolderCountOpensWithoutTheRestOfTheSequence) {
    for (const char* model : {"0xA0", "0xB1"}) {
        SCOPED_TRACE(model);
        CamsimProcess camera;
        CameraPhotoSource source;
        // With CH ignored, the open stops after NP 01, so the link is not marked opened and both
        // lists stay null.
        ASSERT_NO_FATAL_FAILURE(StartAndConnect(
            &camera, &source, {"--model", model, "--ignore", "CH", "--pictures", "1"}));
        EXPECT_FALSE(source.LinkOpened());
        CameraInfo info;
        source.GetInfo(info);
        EXPECT_EQ(info.informationBlock, nullptr);
        EXPECT_EQ(info.nameList, nullptr);
        // The link works all the same, and closes without "QR".
        uint16_t count = 0;
        EXPECT_EQ(source.GetPictureCount(count), kSourceOk);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(source.Disconnect(), kSourceOk);
        EXPECT_FALSE(source.Link().Port().IsOpen());
        camera.Stop();
        std::vector<std::string> commands = AcceptedCommands(camera);
        // All accepted commands but the last must be the sequence up to NP 01.
        EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.end() - 1),
                  (std::vector<std::string>{"SU", "CX", "FT", "NP 01"}));
        EXPECT_EQ(camera.Count("accepted QR"), 0);
    }
}

struct RenumberCase {
    const char* names;
    std::vector<std::string> list;
};

TEST(CameraConnectTest, NameListOfTwelveCharacterNamesIsRenumbered) {
    const RenumberCase cases[] = {
        {"DSC00012.JPG,DSC00015.JPG,DSC00099.JPG",
         {"DSC00001.JPG", "DSC00002.JPG", "DSC00003.JPG"}},
        {"DSC00012.JPG,DSC0015.JPG,DSC00099.JPG",
         {"DSC00012.JPG", "DSC0015.JPG", "DSC00099.JPG"}},
    };
    for (const RenumberCase& c : cases) {
        SCOPED_TRACE(c.names);
        CamsimProcess camera;
        CameraPhotoSource source;
        ASSERT_NO_FATAL_FAILURE(StartAndConnect(
            &camera, &source,
            {"--model", "0xA0", "--pictures", "3", "--form", "cam", "--names", c.names}));
        CameraInfo info;
        source.GetInfo(info);
        EXPECT_EQ(NameListOf(info.nameList), c.list);
    }
}

TEST(CameraConnectTest, ListsAndFolderNamesStayWithinTheirBounds) {
    const std::string longFolder(40, 'F');
    // Both --cut-lists values must give the same lists.
    for (const char* cut : {"1", "2"}) {
        SCOPED_TRACE(cut);
        CamsimProcess camera;
        CameraPhotoSource source;
        ASSERT_NO_FATAL_FAILURE(StartAndConnect(
            &camera, &source,
            {"--model", "0xA0", "--folder", longFolder, "--folder", "B", "--cut-lists", cut,
             "--pictures", "2", "--form", "cam", "--names", "DSC00007.JPG,DSC00009.JPG"}));
        CameraInfo info;
        source.GetInfo(info);
        // folderName keeps only the first 31 characters of the long folder, while informationBlock
        // carries the name whole.
        EXPECT_EQ(std::string(info.folderName), longFolder.substr(0, 31));
        EXPECT_EQ(NameListOf(info.informationBlock),
                  (std::vector<std::string>{longFolder, "B"}));
        // The twelve-character picture names come back renumbered, as in the renumbering test.
        EXPECT_EQ(NameListOf(info.nameList),
                  (std::vector<std::string>{"DSC00001.JPG", "DSC00002.JPG"}));
    }
}

}  // namespace
