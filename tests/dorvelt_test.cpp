// The dorvelt program end to end: the real program in its own process against the camera
// simulator on a pseudo-terminal, its files checked with Pillow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "codec/picture_codec.h"
#include "codec/test_support.h"
#include "codec/tone_tables.h"
#include "docfile/test_peers.h"
#include "platform/scoped_config_home.h"
#include "platform/scoped_temp_dir.h"
#include "platform/serial_device.h"
#include "platform/settings_store.h"
#include "tests/camsim_process.h"
#include "codec/cam_file_builder.h"
#include "ui/settings.h"

// The spawned program inherits this environment as it stands at each Start.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The exact text the program prints after "dorvelt: " when the camera does not answer. The tests
// compare whole stderr lines against it.
const std::string kNotResponding =
    "Camera not responding.  Please make sure that it is powered on, set in play mode, "
    "connected to the computer and try again.";

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so Err()
// before the program has written anything finds nothing.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the program, its output kept in files.
class ProgramRun {
public:
    // Every ProgramRun made on the same directory uses the same two files. Start truncates them,
    // so Out and Err show only the latest run.
    explicit ProgramRun(const ScopedTempDir& dir)
        : out_(dir.Path("stdout")), err_(dir.Path("stderr")) {}

    void Start(std::vector<std::string> args) {
        // The program path becomes argv[0]. posix_spawn does not search PATH, so this must be a
        // usable path.
        args.insert(args.begin(), DORVELT_PROGRAM);
        std::vector<char*> argv;
        // argv points into the strings of args, which stay alive until posix_spawn has copied
        // them.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output and standard error go to files, opened with O_TRUNC so nothing from an
        // earlier run remains.
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits until standard error shows `text`; false when the program ended first.
    bool WaitForError(const std::string& text) {
        // 6000 polls 10 ms apart give about 60 seconds at most. On a timeout it returns false with
        // pid_ still set, so Wait can still reap the program.
        for (int i = 0; i < 6000; ++i) {
            if (Err().find(text) != std::string::npos) return true;
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // A death by signal is reported as 128 plus the signal number, as a shell does.
                // For example SIGINT (2) gives 130 and SIGTERM (15) gives 143, which the cancel
                // test compares against.
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Signal(int signal) { kill(pid_, signal); }

    // If WaitForError already reaped the program, this only returns the stored code. It returns -1
    // when no program was ever started.
    int Wait() {
        if (pid_ > 0) {
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exitCode_;
    }

    std::string Out() const { return FileText(out_); }
    std::string Err() const { return FileText(err_); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// The members are built in order: the config home, then the work directory, then out_, which is
// taken from work_ and so must be declared after it.
class DorveltTest : public testing::Test {
protected:
    // Runs the program to its end.
    int Dorvelt(const std::vector<std::string>& args) {
        // Each call replaces run_, so run_->Out() and run_->Err() always describe the latest run.
        run_ = std::make_unique<ProgramRun>(work_);
        run_->Start(args);
        return run_->Wait();
    }

    void StartCamera(std::vector<std::string> options) {
        ASSERT_TRUE(camera_.Start(std::move(options)));
    }

    // Every entry of the output folder, hidden ones included.
    std::vector<std::string> Saved() const {
        std::vector<std::string> names;
        // A missing output folder gives an empty list, which the cancel and fault tests read as
        // "nothing saved".
        if (!fs::exists(out_)) return names;
        for (const auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename());
        // directory_iterator gives no fixed order, so the names are sorted before comparison.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Width and height as Pillow reads the file.
    std::pair<int, int> PictureSize(const std::string& name) const {
        RgbPicture picture;
        // A failed read is recorded but not fatal, and the size then comes from a default
        // RgbPicture.
        EXPECT_TRUE(PillowRead(out_ + "/" + name, &picture)) << name;
        return {picture.width, picture.height};
    }

    ScopedConfigHome home_;
    ScopedTempDir work_{"dorvelt_run"};
    std::string out_ = work_.Path("out");
    CamsimProcess camera_;
    std::unique_ptr<ProgramRun> run_;
};

struct DialectCase {
    const char* model;
    const char* description;
    bool folders;
};

TEST_F(DorveltTest, EachDialectFromInfoToPictures) {
    const DialectCase cases[] = {
        {"0x95", "0x95 (plain dialect)", false},
        {"0xA0", "0xA0 (named dialect)", true},
        {"0xB1", "0xB1 (X dialect)", true},
    };
    for (const DialectCase& c : cases) {
        SCOPED_TRACE(c.model);
        // Each dialect gets its own simulator, because the model is fixed when the simulator
        // starts.
        CamsimProcess camera;
        ASSERT_TRUE(camera.Start({"--model", c.model, "--pictures", "2", "--no-pace", "--folder",
                                  "DCIM", "--folder", "TRIP"}));
        const std::string port = camera.DevicePath();
        // Emptying the folder makes file numbering start again at 00001 for every dialect.
        fs::remove_all(out_);

        ASSERT_EQ(Dorvelt({"info", "--port", port}), 0) << run_->Err();
        EXPECT_NE(run_->Out().find("Model byte:      " + std::string(c.description)),
                  std::string::npos)
            << run_->Out();
        EXPECT_NE(run_->Out().find("Pictures:        2\n"), std::string::npos);
        EXPECT_NE(run_->Out().find("Port:            " + port + "\n"), std::string::npos);
        if (c.folders) {
            EXPECT_NE(run_->Out().find("Current folder:  DCIM\n"), std::string::npos);
            EXPECT_NE(run_->Out().find("Folders:         DCIM, TRIP\n"), std::string::npos)
                << run_->Out();
        }

        ASSERT_EQ(Dorvelt({"list", "--port", port}), 0) << run_->Err();
        std::string list = run_->Out();
        EXPECT_NE(list.find("      1   320 x 240"), std::string::npos) << list;
        EXPECT_NE(list.find("      2   640 x 480"), std::string::npos) << list;

        ASSERT_EQ(Dorvelt({"get", "--port", port, "--out", out_}), 0) << run_->Err();
        // Numbered in the camera's order, whatever kind of file each picture is.
        EXPECT_EQ(Saved(), (std::vector<std::string>{"ZTC00001.bmp", "ZTC00002.jpg"}));
        EXPECT_EQ(PictureSize("ZTC00001.bmp"), std::make_pair(320, 240)) << "the camera's own";
        EXPECT_EQ(PictureSize("ZTC00002.jpg"), std::make_pair(640, 480)) << "a scan";
        EXPECT_NE(run_->Out().find("picture 2 -> " + out_ + "/ZTC00002.jpg\n"), std::string::npos);

        // The thumbnail of picture 2 takes the first free thumbnail number, 00001. Its size is
        // fixed at 52 x 36, whatever the picture's own size.
        ASSERT_EQ(Dorvelt({"thumbnails", "2", "--port", port, "--out", out_}), 0) << run_->Err();
        EXPECT_EQ(PictureSize("THM00001.bmp"), std::make_pair(52, 36));

        // Only cameras with folders change them.
        int status = Dorvelt({"folder", "TRIP", "--port", port});
        // Asking the plain dialect to change folder ends with status 1 and the not-responding
        // message.
        if (c.folders) {
            EXPECT_EQ(status, 0) << run_->Err();
            EXPECT_EQ(run_->Out(), "Current folder:  TRIP\n");
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(run_->Err(), "dorvelt: " + kNotResponding + "\n");
        }
    }
}

TEST_F(DorveltTest, ConvertsAndNeverReplacesAFile) {
    StartCamera({"--pictures", "2", "--no-pace"});
    const std::string port = camera_.DevicePath();
    fs::create_directories(out_);
    // A file the user already has takes number 00001. The two fetched pictures must therefore move
    // on to 00002 and 00003 and leave this file's text untouched.
    std::ofstream(out_ + "/ZTC00001.jpg") << "mine";
    ASSERT_EQ(Dorvelt({"get", "1-2", "--format", "jpg", "--port", port, "--out", out_}), 0)
        << run_->Err();
    EXPECT_EQ(Saved(), (std::vector<std::string>{"ZTC00001.jpg", "ZTC00002.jpg", "ZTC00003.jpg"}));
    EXPECT_EQ(FileText(out_ + "/ZTC00001.jpg"), "mine");
    EXPECT_EQ(PictureSize("ZTC00002.jpg"), std::make_pair(320, 240));
    EXPECT_EQ(PictureSize("ZTC00003.jpg"), std::make_pair(640, 480));
    // Numbering is counted per extension: no .bmp exists yet, so picture 2 becomes ZTC00001.bmp.
    ASSERT_EQ(Dorvelt({"get", "2", "--format", "bmp", "--port", port, "--out", out_}), 0);
    EXPECT_EQ(PictureSize("ZTC00001.bmp"), std::make_pair(640, 480));
    // TIFF in each compression (the camera's own format, the quicker to fetch): the same
    // pixels each time, as independent readers see them.
    const char* compressions[] = {"none", "packbits", "lzw"};
    const char* shown[] = {"None", "PackBits", "LZW"};
    RgbPicture first;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Dorvelt({"get", "1", "--format", "tif", "--tiff-compression", compressions[i], "--port",
                           port, "--out", out_}),
                  0)
            << run_->Err();
        // Each earlier .tif is still there, so run i takes number i + 1: ZTC00001.tif, then
        // ZTC00002.tif, then ZTC00003.tif.
        std::string name = out_ + "/ZTC0000" + std::to_string(i + 1) + ".tif";
        RgbPicture tif;
        ASSERT_TRUE(PillowRead(name, &tif));
        EXPECT_EQ(std::make_pair(tif.width, tif.height), std::make_pair(320, 240));
        // The uncompressed file is the reference that the PackBits and LZW files must match pixel
        // for pixel.
        if (i == 0) first = tif;
        EXPECT_TRUE(tif.rgb == first.rgb) << compressions[i];
        // tiffinfo runs through the shell. The name is single-quoted, and grep -q turns a match
        // into success.
        EXPECT_TRUE(RunCommand("tiffinfo -D '" + name + "' 2>&1 | grep -q 'Compression Scheme: " +
                               shown[i] + "'"));
    }

    // A picture number beyond the camera's count ends with status 2, and the message gives the
    // count.
    EXPECT_EQ(Dorvelt({"get", "3", "--port", port, "--out", out_}), 2);
    EXPECT_EQ(run_->Err(), "dorvelt: there is no picture 3: the camera holds 2\n");
}

struct CancelCase {
    const char* model;
    bool toldToStop;  // cameras below 0xA0 are sent CAN; later ones finish the picture
    std::vector<int> signals;
};

TEST_F(DorveltTest, CtrlCCancelsThePictureAndLeavesNoFile) {
    const CancelCase cases[] = {
        {"0x95", true, {SIGINT}},
        {"0xA0", false, {SIGINT}},
        // Neither a second signal nor a terminate request leaves the camera at the fast speed.
        {"0xA0", false, {SIGINT, SIGINT}},
        {"0xA0", false, {SIGTERM}},
    };
    for (const CancelCase& c : cases) {
        // The trace names the model, the number of signals and the last signal, because the 0xA0
        // cases differ only in their signals.
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.signals.size()) + " " +
                     std::to_string(c.signals.back()));
        CamsimProcess camera;
        // Paced at the line's speed, so the picture takes long enough to be interrupted.
        ASSERT_TRUE(camera.Start({"--model", c.model, "--pictures", "2", "--form", "jpeg"}));
        fs::remove_all(out_);
        run_ = std::make_unique<ProgramRun>(work_);
        run_->Start({"get", "--port", camera.DevicePath(), "--out", out_});
        // The simulator is paced, so reaching 25% of the first picture means the transfer is well
        // under way when the signals go out.
        ASSERT_TRUE(run_->WaitForError("picture 1 (1 of 2): 25%")) << run_->Err();
        for (int signal : c.signals) run_->Signal(signal);
        // The exit status reflects the last signal sent, for example 130 after SIGINT and 143
        // after SIGTERM.
        EXPECT_EQ(run_->Wait(), 128 + c.signals.back());
        EXPECT_NE(run_->Err().find("dorvelt: cancelled\n"), std::string::npos) << run_->Err();
        EXPECT_TRUE(Saved().empty()) << "no partial or temporary file";
        camera.Stop();
        EXPECT_EQ(camera.Count("cancelled"), c.toldToStop ? 1 : 0);
        // The line went back to 9600 baud and the link was closed.
        auto ends = camera.Lines({"speed", "command QR"});
        ASSERT_GE(ends.size(), 2u);
        // Among the speed and QR lines, the return to 9600 baud must come just before the closing
        // QR, with nothing after it.
        EXPECT_EQ(ends[ends.size() - 2], "speed 9600");
        EXPECT_EQ(ends.back(), "command QR");
    }
}

TEST_F(DorveltTest, CameraThatStopsAnsweringMidPicture) {
    // The simulator stops answering partway through the only picture. The program must end with
    // status 1 and save nothing.
    StartCamera({"--pictures", "1", "--no-pace", "--fault", "cut-off=5000"});
    EXPECT_EQ(Dorvelt({"get", "--port", camera_.DevicePath(), "--out", out_}), 1);
    EXPECT_NE(run_->Err().find("dorvelt: " + kNotResponding + "\n"), std::string::npos)
        << run_->Err();
    EXPECT_TRUE(Saved().empty());
}

TEST_F(DorveltTest, NoCameraOnThePort) {
    // /dev/null opens without error but never answers, so the program reports the not-responding
    // message and then names the device it tried.
    EXPECT_EQ(Dorvelt({"info", "--port", "/dev/null"}), 1);
    // The failure names the device it tried.
    EXPECT_EQ(run_->Err(), "dorvelt: " + kNotResponding + "\ndorvelt: tried /dev/null\n");
    EXPECT_EQ(run_->Out(), "");
}

TEST_F(DorveltTest, StoredPortAndPortMappingAreUsed) {
    // A camera on COM1 that a search would find first, and the chosen one on COM3.
    CamsimProcess first;
    ASSERT_TRUE(first.Start({"--pictures", "2", "--no-pace"}));
    StartCamera({"--pictures", "1", "--no-pace"});
    SetupPageSettings setup;
    // Port position 3 selects COM3, which the mapping below ties to the chosen camera and not to
    // the one on COM1.
    setup.portPosition = 3;
    setup.speedPosition = 1;  // 9600 throughout
    WriteSetupPageSettings(setup);
    SettingsKey ports;
    ASSERT_TRUE(ports.Create(kSerialPortsKey));
    ASSERT_TRUE(ports.WriteText("COM1", first.DevicePath()));
    ASSERT_TRUE(ports.WriteText("COM3", camera_.DevicePath()));
    ASSERT_EQ(Dorvelt({"get", "--out", out_}), 0) << run_->Err();
    EXPECT_EQ(Saved(), std::vector<std::string>{"ZTC00001.bmp"});
    camera_.Stop();
    // With speed position 1, the simulator's log must show 9600 baud for every speed change.
    for (const std::string& line : camera_.Lines({"speed"})) EXPECT_EQ(line, "speed 9600");
}

TEST_F(DorveltTest, UsageAndHelp) {
    // A bad argument ends with status 2 and a pointer to help. Help goes to standard output with
    // status 0.
    EXPECT_EQ(Dorvelt({"get", "0"}), 2);
    EXPECT_NE(run_->Err().find("Try dorvelt --help."), std::string::npos);
    EXPECT_EQ(Dorvelt({"--help"}), 0);
    EXPECT_EQ(run_->Out().rfind("Usage: dorvelt COMMAND", 0), 0u);
    EXPECT_EQ(Dorvelt({"thumbnails", "--help"}), 0);
    EXPECT_EQ(run_->Out().rfind("Usage: dorvelt thumbnails", 0), 0u);
}

TEST_F(DorveltTest, DemoSavesEveryPictureOfTheSimulator) {
    // The demo needs no port. Every file it saves must appear in its output, be readable and have
    // a nonzero width.
    ASSERT_EQ(Dorvelt({"demo", "--out", out_}), 0) << run_->Err();
    std::vector<std::string> saved = Saved();
    ASSERT_FALSE(saved.empty());
    for (const std::string& name : saved) {
        EXPECT_NE(run_->Out().find(" -> " + out_ + "/" + name + "\n"), std::string::npos) << name;
        EXPECT_GT(PictureSize(name).first, 0) << name;
    }
    EXPECT_NE(run_->Out().find("Saved " + std::to_string(saved.size()) + " pictures in " + out_),
              std::string::npos)
        << run_->Out();
}

}  // namespace

namespace {

// A failed read is recorded but not fatal, and returns an empty RgbPicture.
RgbPicture ReadPicture(const std::string& path) {
    RgbPicture picture;
    EXPECT_TRUE(PillowRead(path, &picture)) << path;
    return picture;
}

// Maps each byte through PictureToneTable on its own, so each channel of each pixel is looked up
// independently.
std::vector<uint8_t> Corrected(std::vector<uint8_t> rgb) {
    for (uint8_t& b : rgb) b = PictureToneTable[b];
    return rgb;
}

void StoreCorrection(uint32_t value) {
    // Writes the colour correction setting into the settings under the current config home. A case
    // with nothing stored skips this call.
    SettingsKey key;
    ASSERT_TRUE(key.Create(kSettingsKeyUpperCase));
    ASSERT_TRUE(key.WriteNumber(kColorCorrectionValue, value));
}

}  // namespace

TEST_F(DorveltTest, ConvertReadsCameraFilesAndOtherPictures) {
    const std::string in = work_.Path("in");
    fs::create_directories(in);
    const std::vector<uint8_t> cam = CamPictureEntry(true);
    // The two camera files are built with BuildCamFile's flag set and cleared. Both must decode to
    // the same pixels as the library's own decoder gives.
    WriteBytes(in + "/mm3.cam", BuildCamFile({{2, ThumbnailEntry()}, {3, cam}}, true));
    WriteBytes(in + "/ii3.cam", BuildCamFile({{3, CamPictureEntry(false)}}, false));
    // A camera file whose picture entry holds a JPEG. Its output is checked only for the 640-pixel
    // width.
    WriteBytes(in + "/ii4.cam", BuildCamFile({{1, {7}}, {4, JpegPictureEntry()}}, false));
    ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                          "Image.new('RGB', (9, 7), (1, 2, 250)).save(sys.argv[1])\n",
                          in + "/plain.bmp"));
    ASSERT_EQ(Dorvelt({"convert", in + "/mm3.cam", in + "/ii3.cam", in + "/ii4.cam",
                       in + "/plain.bmp", "--format", "bmp", "--out", out_}),
              0)
        << run_->Err();
    // Each output is named after its input's stem with the new extension.
    EXPECT_EQ(Saved(), (std::vector<std::string>{"ii3.bmp", "ii4.bmp", "mm3.bmp", "plain.bmp"}));
    EXPECT_NE(run_->Out().find(in + "/mm3.cam -> " + out_ + "/mm3.bmp\n"), std::string::npos);

    // The camera file's picture is the decoder's, whatever the byte order.
    UniqueBlock data = MakeBlock(cam);
    // The reference is the library decoder's result for the same entry, written out as BMP and
    // read back through Pillow.
    UniqueBlock dib(DecodeCamPicture(data.get()));
    ASSERT_NE(dib, nullptr);
    ASSERT_TRUE(WritePackedDibAsBmp(work_.Path("decoded.bmp"), BlockBytes(dib.get())));
    const RgbPicture decoded = ReadPicture(work_.Path("decoded.bmp"));
    EXPECT_TRUE(ReadPicture(out_ + "/mm3.bmp").rgb == decoded.rgb);
    EXPECT_TRUE(ReadPicture(out_ + "/ii3.bmp").rgb == decoded.rgb);
    EXPECT_EQ(ReadPicture(out_ + "/ii4.bmp").width, 640);
    // Index 2 is the blue byte of the first pixel. The ordinary BMP keeps the 250 that Pillow
    // wrote.
    EXPECT_EQ(ReadPicture(out_ + "/plain.bmp").rgb[2], 250);

    // Beside the file, and never over an existing one: the program names it and says so.
    std::ofstream(in + "/mm3.jpg") << "mine";
    // Without --out, each result goes beside its input. mm3.jpg already exists, so the run ends
    // with status 1, yet ii4 is still converted.
    EXPECT_EQ(Dorvelt({"convert", in + "/mm3.cam", in + "/ii4.cam", "--format", "jpg"}), 1);
    EXPECT_EQ(run_->Err(), "dorvelt: " + in + "/mm3.jpg exists; it is not replaced\n");
    EXPECT_EQ(FileText(in + "/mm3.jpg"), "mine");
    EXPECT_EQ(ReadPicture(in + "/ii4.jpg").width, 640);

    // A file no format reads is an error naming it.
    std::ofstream(in + "/junk.cam") << "junk";
    EXPECT_EQ(Dorvelt({"convert", in + "/junk.cam", "--format", "bmp", "--out", out_}), 1);
    EXPECT_NE(run_->Err().find(in + "/junk.cam: "), std::string::npos);
    // The same file without --format ends with status 2, the usage status seen in UsageAndHelp.
    EXPECT_EQ(Dorvelt({"convert", in + "/junk.cam"}), 2);
}

TEST_F(DorveltTest, ColourCorrectionOfCameraPicturesOnly) {
    const std::string in = work_.Path("in");
    fs::create_directories(in);
    WriteBytes(in + "/a.cam", BuildCamFile({{3, CamPictureEntry(true)}}, true));
    ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                          "Image.new('RGB', (9, 7), (1, 2, 250)).save(sys.argv[1])\n",
                          in + "/b.bmp"));
    // The simulator serves its one picture in the camera's own form, so the get path also goes
    // through colour correction.
    StartCamera({"--pictures", "1", "--form", "cam", "--no-pace"});
    const std::string port = camera_.DevicePath();

    struct Case {
        const char* what;
        std::optional<uint32_t> stored;
        std::vector<std::string> option;
        bool corrected;
    } cases[] = {{"nothing stored", std::nullopt, {}, false},
                 {"stored off", 0, {}, false},
                 {"stored on", 1, {}, true},
                 {"stored on, overridden", 1, {"--correction", "off"}, false},
                 {"stored off, overridden", 0, {"--correction", "on"}, true}};
    std::vector<uint8_t> plainCam, plainCamera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh config home for each case keeps a value stored by an earlier case from leaking
        // into this one.
        ScopedConfigHome fresh;
        if (c.stored) StoreCorrection(*c.stored);
        fs::remove_all(out_);
        std::vector<std::string> convert = {"convert", in + "/a.cam", in + "/b.bmp", "--format",
                                            "bmp", "--out", out_};
        std::vector<std::string> get = {"get", "1", "--format", "bmp", "--port", port, "--out",
                                        out_};
        convert.insert(convert.end(), c.option.begin(), c.option.end());
        get.insert(get.end(), c.option.begin(), c.option.end());
        ASSERT_EQ(Dorvelt(convert), 0) << run_->Err();
        ASSERT_EQ(Dorvelt(get), 0) << run_->Err();
        const std::vector<uint8_t> cam = ReadPicture(out_ + "/a.bmp").rgb;
        const std::vector<uint8_t> camera = ReadPicture(out_ + "/ZTC00001.bmp").rgb;
        // The ordinary BMP is never corrected, whatever the setting or option.
        EXPECT_EQ(ReadPicture(out_ + "/b.bmp").rgb[2], 250);
        // The first case must be uncorrected, because its outputs become the plain references that
        // every later case is compared with.
        if (plainCam.empty()) {
            ASSERT_FALSE(c.corrected);
            plainCam = cam;
            plainCamera = camera;
        }
        // A corrected result must equal the plain reference with each byte mapped through the tone
        // table.
        EXPECT_TRUE(cam == (c.corrected ? Corrected(plainCam) : plainCam));
        EXPECT_TRUE(camera == (c.corrected ? Corrected(plainCamera) : plainCamera));
    }
}
