// The camera's pictures through each command dialect, against the camera simulator: counts,
// status records, thumbnails and pictures, the folder commands, and a link that survives a
// cancelled or broken transfer. Runs with the link clock sped up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "codec/picture_codec.h"
#include "codec/thumbnail.h"
#include "common/name_list.h"
#include "common/progress.h"
#include "docfile/test_peers.h"
#include "tests/camera_session.h"
#include "codec/headed_jpeg_scan.h"
#include "tests/sim_pictures.h"
#include "tools/camsim/picture_store.h"
#include "codec/test_scene.h"

namespace {

using Commands = std::vector<std::string>;

// Returns true only when every wanted command appears somewhere in commands, whatever the order or
// repeats; an empty wanted list gives true. For example, wanted {"MK", "MG"} against {"MG", "DA
// 01", "MK"} is true.
bool Contains(const Commands& commands, const Commands& wanted) {
    for (const std::string& w : wanted)
        if (std::find(commands.begin(), commands.end(), w) == commands.end()) return false;
    return true;
}

// The thumbnail as the link must have made it: YCbCr planes converted, or ready samples
// through the tone curve.
std::vector<uint8_t> ExpectedThumbnail(const SimPicture& p, bool readySamples) {
    // The dialect test passes its named flag here, so only the named dialect is expected to
    // deliver tone-mapped ready samples. The copy keeps the simulator's picture unchanged.
    if (readySamples) {
        std::vector<uint8_t> rgb = p.thumbnailRgb;
        ToneMapReadyThumbnail(rgb.data(), rgb.size());
        return rgb;
    }
    // Every other dialect delivers the YCbCr planes, which the link converts. The converted
    // block's bytes are the RGB the received thumbnail must equal exactly.
    UniqueBlock ycc = MakeBlock(p.thumbnailYcc);
    UniqueBlock rgb(ThumbnailYccToRgb(ycc.get()));
    return BlockBytes(rgb.get());
}

// Writes the bytes under name in the temporary folder and reads them back with Pillow. A failed
// read is a non-fatal failure tagged with the name, and the default picture is returned. Names are
// reused, so each call overwrites the previous file.
RgbPicture PillowPicture(const TempDir& dir, const std::string& name,
                         const std::vector<uint8_t>& file) {
    WriteBytes(dir.Path(name), file);
    RgbPicture picture;
    EXPECT_TRUE(PillowRead(dir.Path(name), &picture)) << name;
    return picture;
}

// Decodes a JPEG with the djpeg tool into a PPM file and reads that file. Both the received file
// and the reference are decoded this way, so exact pixel equality between them is a fair test.
RgbPicture Djpeg(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& jpeg) {
    WriteBytes(dir.Path(name + ".jpg"), jpeg);
    RgbPicture picture;
    EXPECT_TRUE(RunCommand("djpeg -ppm -outfile " + dir.Path(name + ".ppm") + " " +
                           dir.Path(name + ".jpg")));
    EXPECT_TRUE(ReadPnm(dir.Path(name + ".ppm"), &picture));
    return picture;
}

// The named flag chooses the tone-mapped thumbnail. The wide flag keeps the whole status flag and
// the full picture size. The secondStatus flag expects the high nibble of the extra status byte.
struct DialectCase {
    const char* model;
    bool named;
    bool wide;
    bool secondStatus;
    Commands commands;  // what picture 1 takes in this dialect
};

// Each dialect gets a fresh simulator with two pictures. Picture 1 has its status set to flag 0x03
// and extra 0x5A. Both pictures are checked through count, status, thumbnail and picture, and the
// commands the camera accepted are checked afterwards.
TEST(CameraDialectTest, PicturesAndThumbnailsArriveThroughEachDialect) {
    const DialectCase cases[] = {
        {"0x95", false, false, false, {"DY 02 01", "DH 01", "MK", "DA 01", "MQ", "MG"}},
        {"0xA1", false, false, true, {"DY 02 01", "DY 05 01", "DH 01", "MK", "DA 01", "MG"}},
        {"0xA0",
         true,
         false,
         true,
         {"DY 02 01", "DY 05 01", "CP DSC00001.JPG 00", "EF", "EI DSC00001.JPG 00", "MQ", "MG"}},
        {"0xB0",
         false,
         true,
         true,
         {"EY 02 00 01", "EY 05 00 01", "XK 00 01", "XT 00 01", "XQ 00 01", "XA 00 01",
          "XG 00 01"}},
    };
    // One temporary folder serves every case, so the bitmap and JPEG files of one case overwrite
    // those of the case before.
    TempDir dir;
    for (const DialectCase& c : cases) {
        SCOPED_TRACE(c.model);
        CamsimProcess camera;
        CameraPhotoSource source;
        // Picture 1 in the camera's own format, picture 2 a JPEG scan.
        ASSERT_NO_FATAL_FAILURE(StartAndConnect(
            &camera, &source, {"--model", c.model, "--pictures", "2", "--status", "1=0x03,0x5A"}));
        // Count is read before any per-picture request, on a link that has only just been
        // connected.
        uint16_t count = 0;
        ASSERT_EQ(source.GetPictureCount(count), kSourceOk);
        EXPECT_EQ(count, 2);

        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            // These values mirror what the simulator serves. Picture 1 takes its status from the
            // --status option; picture 2 keeps its built-in defaults.
            SimPicture expected = BuiltInPicture(0, n, MixedForm(n));
            if (n == 1) {
                expected.flag = 0x03;
                expected.extra = 0x5A;
            }
            PictureStatus status;
            ASSERT_EQ(source.GetPictureStatus(status, n - 1), kSourceOk);
            // Narrow dialects report only the low bit of the flag, so 0x03 becomes 1. Dialects
            // with the second status keep only the high nibble of extra, so 0x5A becomes 0x50;
            // without it, extra is 0.
            EXPECT_EQ(status.flag, c.wide ? expected.flag : expected.flag & 1);
            EXPECT_EQ(status.extra, c.secondStatus ? expected.extra & 0xF0 : 0);
            // The kind follows the form MixedForm gives each picture: 3 for picture 1 in the
            // camera's own format and 4 for picture 2, the JPEG scan.
            EXPECT_EQ(status.kind, n == 1 ? 3 : 4);

            std::unique_ptr<NPXFile> thumbnail;
            // On failure the link's own error text is printed, since the result code alone does
            // not say which step failed.
            ASSERT_EQ(source.GetThumbnail(thumbnail, n - 1), kSourceOk) << source.Link().Error();
            RgbPicture small = PillowPicture(dir, "t.bmp", FileBytes(*thumbnail));
            EXPECT_EQ(small.width, 52);
            EXPECT_EQ(small.height, 36);
            EXPECT_EQ(small.rgb, ExpectedThumbnail(expected, c.named));

            SimpleProgress progress;
            std::unique_ptr<NPXFile> picture;
            ASSERT_EQ(source.GetPicture(picture, n - 1, &progress), kSourceOk) << source.Link().Error();
            // The size question of the narrow dialects has only 16 bits.
            std::size_t size = c.wide ? expected.data.size()
                                      : std::min<std::size_t>(expected.data.size(), 0xFFFF);
            // Progress runs in units of 100 bytes with integer division. A narrow dialect with
            // 70000 bytes of data counts 65535, so high and the last position must both be 655.
            // Matching the last position to high shows the progress reached its end.
            EXPECT_EQ(progress.high, int(size / 100));
            EXPECT_EQ(progress.positions.back(), int(size / 100));
            std::vector<uint8_t> file = FileBytes(*picture);
            if (n == 1) {
                // The camera's own format arrives as a bitmap of exactly the decoded picture.
                RgbPicture got = PillowPicture(dir, "p.bmp", file);
                EXPECT_EQ(got.width, 320);
                EXPECT_EQ(got.height, 240);
                // Exact equality: the bitmap must hold the decoded picture with no loss added on
                // the way.
                EXPECT_TRUE(got.rgb == DecodedRgb(expected.data));
            } else {
                // A JPEG scan arrives as a JPEG file of the camera's own compressed picture.
                RgbPicture got = Djpeg(dir, "got", file);
                // The reference is the simulator's picture compressed at quality 85, so after
                // decoding, the received scan must match it pixel for pixel.
                RgbPicture original = Djpeg(
                    dir, "original", CompressBaselineJpeg(expected.rgb.data(), 640, 480, 85));
                EXPECT_EQ(got.width, 640);
                EXPECT_EQ(got.height, 480);
                EXPECT_TRUE(got.rgb == original.rgb);
            }
        }
        // The simulator is stopped before its log is read, so every accepted command is in it.
        // Contains checks only that this dialect's commands for picture 1 appear, not their order.
        EXPECT_EQ(source.Disconnect(), kSourceOk);
        camera.Stop();
        EXPECT_TRUE(Contains(AcceptedCommands(camera), c.commands));
    }
}

TEST(CameraDialectTest, ImageFilesGivenToTheCameraAreItsPictures) {
    TempDir dir;
    const int width = 400, height = 300;
    // The scene is built from a fixed seed, so each run gives the camera the same picture.
    std::vector<uint8_t> scene = MakeScene(width, height, 77);
    WriteBytes(dir.Path("in.jpg"), CompressBaselineJpeg(scene.data(), width, height, 92));
    // Pillow converts the JPEG to a BMP, so the two files show the same picture in different file
    // types.
    ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                          "Image.open(sys.argv[1]).save(sys.argv[2])\n",
                          dir.Path("in.jpg") + " " + dir.Path("in.bmp")));
    // Mixed forms: the first file is served in the camera's own format, the second as a scan.
    const std::string files[2] = {dir.Path("in.jpg"), dir.Path("in.bmp")};
    CamsimProcess camera;
    CameraPhotoSource source;
    ASSERT_NO_FATAL_FAILURE(
        StartAndConnect(&camera, &source, {"--pictures", "0", files[0], files[1]}));
    uint16_t count = 0;
    ASSERT_EQ(source.GetPictureCount(count), kSourceOk);
    EXPECT_EQ(count, 2);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(files[n - 1]);
        PictureForm form = MixedForm(n);
        // Each form has its own picture size, and each file is scaled to the size of the form it
        // is served in.
        int w = PictureWidth(form), h = PictureHeight(form);
        // The file's picture at the form's size, close to how Pillow scales it.
        std::vector<uint8_t> rgb;
        std::string reason;
        // The test loader scales the file to w by h. Pillow's bilinear scaling of the same file
        // must be close to it, above 30 dB PSNR, and not equal, since the two scalers differ.
        ASSERT_TRUE(LoadImageRgb(files[n - 1], w, h, &rgb, &reason)) << reason;
        RgbPicture scaled;
        ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\nImage.open(sys.argv[1])"
                              ".resize((int(sys.argv[3]), int(sys.argv[4])), Image.BILINEAR)"
                              ".save(sys.argv[2])\n",
                              files[n - 1] + " " + dir.Path("scaled.bmp") + " " +
                                  std::to_string(w) + " " + std::to_string(h)));
        ASSERT_TRUE(PillowRead(dir.Path("scaled.bmp"), &scaled));
        EXPECT_GT(Psnr(scaled, RgbPicture{"RGB", w, h, rgb}), 30.0);

        // Built from the test loader's pixels, this is the picture the simulator is expected to
        // serve.
        SimPicture expected = MakeSimPicture(rgb, form);
        std::unique_ptr<NPXFile> picture;
        // A null progress is accepted.
        ASSERT_EQ(source.GetPicture(picture, n - 1, nullptr), kSourceOk);
        std::vector<uint8_t> file = FileBytes(*picture);
        if (form == PictureForm::kCam) {
            EXPECT_TRUE(PillowPicture(dir, "p.bmp", file).rgb == DecodedRgb(expected.data));
        } else {
            RgbPicture original = Djpeg(dir, "original",
                                        CompressBaselineJpeg(expected.rgb.data(), w, h, 85));
            EXPECT_TRUE(Djpeg(dir, "got", file).rgb == original.rgb);
        }
    }
}

struct SpellingCase {
    const char* identity;
    const char* command;
};

// For each identity, the picture command must be accepted exactly once and in the spelling listed.
// Different identities can share a spelling, as "01950000" and "02A00000" both expect "mg".
TEST(CameraDialectTest, IdentityPicksThePictureCommandsSpelling) {
    const SpellingCase cases[] = {
        {"00950000", "MG"}, {"01950000", "mg"}, {"01150000", "Mg"}, {"02A00000", "mg"}};
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.identity);
        CamsimProcess camera;
        CameraPhotoSource source;
        ASSERT_NO_FATAL_FAILURE(StartAndConnect(
            &camera, &source, {"--identity", c.identity, "--pictures", "1", "--form", "cam"}));
        std::unique_ptr<NPXFile> picture;
        EXPECT_EQ(source.GetPicture(picture, 0, nullptr), kSourceOk);
        // The request must also hand out a file, not just succeed.
        EXPECT_NE(picture, nullptr);
        camera.Stop();
        EXPECT_EQ(camera.Count(std::string("accepted ") + c.command), 1);
    }
}

struct NumberCase {
    const char* model;
    int index;
    const char* command;  // nullptr: refused before anything is sent
};

// Wide dialects send the picture number, index + 1, in two bytes: 299 becomes 300 = 0x012C, sent
// as "01 2C", and 0 becomes "00 01". In one byte, 254 becomes 255 = 0xFF. Index 255 would need
// 256, so like 299 it must be refused before sending.
TEST(CameraDialectTest, PictureNumbersAreSentInTheDialectsWidth) {
    const NumberCase cases[] = {
        {"0xB0", 299, "EY 02 01 2C"},
        {"0xB1", 0, "EY 02 00 01"},
        // One byte: 300 would lose its high bits and ask about picture 44.
        {"0x95", 299, nullptr},
        {"0x95", 255, nullptr},
        {"0x95", 254, "DY 02 FF"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.index));
        CamsimProcess camera;
        CameraPhotoSource source;
        // No picture is needed to be asked about one.
        ASSERT_NO_FATAL_FAILURE(
            StartAndConnect(&camera, &source, {"--model", c.model, "--pictures", "0"}));
        PictureStatus status;
        // The expected result follows the case: a command means the status request succeeds, and
        // nullptr means it fails.
        EXPECT_EQ(source.GetPictureStatus(status, c.index), c.command ? kSourceOk : kSourceFailed);
        camera.Stop();
        if (c.command) {
            EXPECT_EQ(camera.Count(std::string("accepted ") + c.command), 1);
        } else {
            // A refused number reports kCameraRefused, and the camera's log shows no DY command at
            // all, so nothing was sent.
            EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraRefused));
            EXPECT_EQ(camera.Count("command DY"), 0);
        }
    }
}

TEST(CameraDialectTest, KindCodesOfTheWideDialectBecomePictureKinds) {
    CamsimProcess camera;
    CameraPhotoSource source;
    // Each code is paired by position with the kind it must become. Both 0x01 and 0x44 become 11.
    const uint8_t codes[] = {0x01, 0x02, 0x10, 0x11, 0x12, 0x13, 0x44};
    const uint8_t kinds[] = {11, 7, 3, 4, 9, 10, 11};
    ASSERT_NO_FATAL_FAILURE(StartAndConnect(&camera, &source, {"--model", "0xB0", "--pictures",
                                                               "7", "--form", "cam",
                                                               "--status", "1=0,0,0x01",
                                                               "--status", "2=0,0,0x02",
                                                               "--status", "3=0,0,0x10",
                                                               "--status", "4=0,0,0x11",
                                                               "--status", "5=0,0,0x12",
                                                               "--status", "6=0,0,0x13",
                                                               "--status", "7=0,0,0x44"}));
    // Picture index i carries the status given to picture i + 1, whose third value is codes[i].
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(int(codes[i]));
        PictureStatus status;
        ASSERT_EQ(source.GetPictureStatus(status, i), kSourceOk);
        EXPECT_EQ(status.kind, kinds[i]);
    }
}

TEST(CameraDialectTest, NamedPicturesAreNumberedByTheirNames) {
    CamsimProcess camera;
    CameraPhotoSource source;
    // Names of other lengths than 12 keep the camera's own numbers.
    ASSERT_NO_FATAL_FAILURE(StartAndConnect(
        &camera, &source,
        {"--model", "0xA0", "--pictures", "3", "--form", "cam", "--names",
         "DSCAB.JPG,DSC00007.JPG,DSC0"}));
    // Each of the three status requests succeeds, whatever the length of its picture's name.
    for (int i = 0; i < 3; ++i) {
        PictureStatus status;
        EXPECT_EQ(source.GetPictureStatus(status, i), kSourceOk);
    }
    // Past the name list there is no picture to ask about.
    PictureStatus status;
    // Index 3 lies past the three names, and index -1 below them. The status, thumbnail and
    // picture requests for them all fail, and file stays null.
    EXPECT_EQ(source.GetPictureStatus(status, 3), kSourceFailed);
    EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraRefused));
    std::unique_ptr<NPXFile> file;
    EXPECT_EQ(source.GetThumbnail(file, 3), kSourceFailed);
    EXPECT_EQ(source.GetPicture(file, -1, nullptr), kSourceFailed);
    EXPECT_EQ(file, nullptr);
    camera.Stop();
    // Only three status commands reached the camera, in this order: numbers 01, 07 and 01. So the
    // failing requests sent nothing. Only DSC00007.JPG has the 12-character length, and its number
    // 07 is asked about.
    EXPECT_EQ(camera.Lines({"accepted DY 02"}),
              (Commands{"accepted DY 02 01", "accepted DY 02 07", "accepted DY 02 01"}));
    // No CP or EI command was received, so no thumbnail or picture request for the bad indices
    // reached the camera.
    EXPECT_EQ(camera.Count("command CP"), 0);
    EXPECT_EQ(camera.Count("command EI"), 0);
}

TEST(CameraDialectTest, RefusedThumbnailNameSendsNoDataCommand) {
    CamsimProcess camera;
    CameraPhotoSource source;
    // The link renumbers these names; the camera knows them only by its own.
    ASSERT_NO_FATAL_FAILURE(StartAndConnect(&camera, &source,
                                            {"--model", "0xA0", "--pictures", "2", "--form",
                                             "cam", "--names", "DSC00012.JPG,DSC00015.JPG"}));
    std::unique_ptr<NPXFile> thumbnail;
    // The link asks for index 1 under its renumbered name, DSC00002.JPG, which the camera refuses.
    // The failure is kCameraRefused, and no thumbnail is handed out.
    EXPECT_EQ(source.GetThumbnail(thumbnail, 1), kSourceFailed);
    EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraRefused));
    EXPECT_EQ(thumbnail, nullptr);
    camera.Stop();
    EXPECT_EQ(camera.Count("accepted CP DSC00002.JPG"), 1);
    // The refusal of CP stops the sequence before the data command EF is sent.
    EXPECT_EQ(camera.Count("command EF"), 0);
}

struct FolderCase {
    const char* model;
    std::string folder;
    SourceResult result;
    std::string folderName;  // afterwards
    int changes;             // "CD" commands the camera took
    int nameLists;           // "CE" transfers, the open sequence's included
};

// Every case starts with folders A and B. Models 0x95 and 0xB0 refuse any change. 0xB1 changes
// with CD alone. 0xA0 reads a name list with CE once when opening and once more after a change
// that succeeds. A refused folder keeps "A" as the current folder. The 32-character name is
// refused with no CD sent.
TEST(CameraDialectTest, OnlyCamerasWithFoldersChangeFolder) {
    const FolderCase cases[] = {
        {"0x95", "B", kSourceFailed, "", 0, 0},
        {"0xB0", "B", kSourceFailed, "", 0, 0},
        {"0xB1", "B", kSourceOk, "B", 1, 0},
        // A folder the camera refused is not taken as the current one.
        {"0xB1", "Z", kSourceFailed, "A", 1, 0},
        {"0xA0", "Z", kSourceFailed, "A", 1, 1},
        {"0xA0", "B", kSourceOk, "B", 1, 2},
        // No folder of the camera's has a name that long.
        {"0xA0", std::string(32, 'L'), kSourceFailed, "A", 0, 1},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.folder);
        CamsimProcess camera;
        CameraPhotoSource source;
        ASSERT_NO_FATAL_FAILURE(StartAndConnect(
            &camera, &source,
            {"--model", c.model, "--folder", "A", "--folder", "B", "--pictures", "0"}));
        EXPECT_EQ(source.ChangeFolder(c.folder.c_str()), c.result);
        if (c.result != kSourceOk) {
            // Every failing case reports kCameraRefused, whatever the reason for refusing.
            EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraRefused));
        }
        CameraInfo info;
        // The folder name read afterwards is empty for models that have no folders.
        source.GetInfo(info);
        EXPECT_EQ(std::string(info.folderName), c.folderName);
        camera.Stop();
        EXPECT_EQ(camera.Count("accepted CD"), c.changes);
        EXPECT_EQ(camera.Count("accepted CE"), c.nameLists);
    }
}

TEST(CameraDialectTest, NameListReadAfterAFolderChangeKeepsTheCamerasNumbers) {
    CamsimProcess camera;
    CameraPhotoSource source;
    ASSERT_NO_FATAL_FAILURE(StartAndConnect(
        &camera, &source,
        {"--model", "0xA0", "--folder", "A", "--folder", "B", "--pictures", "2", "--form", "cam",
         "--names", "DSC00012.JPG,DSC00015.JPG"}));
    // Right after opening, the name list shows the link's renumbered names, not the camera's own.
    CameraInfo info;
    source.GetInfo(info);
    EXPECT_EQ(NameListOf(info.nameList), (Commands{"DSC00001.JPG", "DSC00002.JPG"}));
    // Changing away and back makes the link read the name list again. It now holds the camera's
    // own names, so the thumbnail refused in the previous test is served.
    ASSERT_EQ(source.ChangeFolder("B"), kSourceOk);
    ASSERT_EQ(source.ChangeFolder("A"), kSourceOk);
    source.GetInfo(info);
    EXPECT_EQ(NameListOf(info.nameList), (Commands{"DSC00012.JPG", "DSC00015.JPG"}));
    // With the camera's own names the pictures can be had again.
    std::unique_ptr<NPXFile> thumbnail;
    EXPECT_EQ(source.GetThumbnail(thumbnail, 1), kSourceOk);
    uint16_t count = 0;
    EXPECT_EQ(source.GetPictureCount(count), kSourceOk);
    EXPECT_EQ(count, 2);
}

// The link after a transfer that did not end well: the next command is understood, so both
// ends are back at 9600 baud.
void ExpectLinkBackAt9600(CamsimProcess& camera, CameraPhotoSource& source) {
    // A count that succeeds and is correct shows that the command after the failed transfer was
    // understood.
    uint16_t count = 0;
    EXPECT_EQ(source.GetPictureCount(count), kSourceOk);
    EXPECT_EQ(count, 1);
    // The simulator must be stopped before its speed lines are read. ASSERT_FALSE returns from
    // this helper early when no speed line was logged.
    camera.Stop();
    std::vector<std::string> speeds = camera.Lines({"speed "});
    ASSERT_FALSE(speeds.empty());
    EXPECT_EQ(speeds.back(), "speed 9600");
}

TEST(CameraDialectTest, CancelledPictureLeavesNoFileAndAWorkingLink) {
    // Models from 0xA0 on cannot stop midway: the cancel is asked for once all the data is in.
    for (const char* model : {"0x95", "0xA0"}) {
        // Only 0x95 gets a cancel after two progress queries. For 0xA0 the cancel is set at 0, and
        // the camera logs no "cancelled" line. Either way the result is kSourceCancelled, no file
        // is handed out, and the link returns to 9600.
        bool stopsMidway = std::string(model) == "0x95";
        SCOPED_TRACE(model);
        CamsimProcess camera;
        CameraPhotoSource source;
        ASSERT_NO_FATAL_FAILURE(StartAndConnect(
            &camera, &source, {"--model", model, "--pictures", "1", "--form", "cam"}));
        SimpleProgress progress;
        progress.cancelAfterQueries = stopsMidway ? 2 : 0;
        std::unique_ptr<NPXFile> picture;
        EXPECT_EQ(source.GetPicture(picture, 0, &progress), kSourceCancelled);
        EXPECT_EQ(picture, nullptr);
        ExpectLinkBackAt9600(camera, source);
        EXPECT_EQ(camera.Count("cancelled"), stopsMidway ? 1 : 0);
    }
}

TEST(CameraDialectTest, BrokenOffPictureLeavesNoFileAndAWorkingLink) {
    CamsimProcess camera;
    CameraPhotoSource source;
    ASSERT_NO_FATAL_FAILURE(StartAndConnect(
        &camera, &source, {"--pictures", "1", "--form", "cam", "--fault", "cut-off=2000"}));
    std::unique_ptr<NPXFile> picture;
    EXPECT_EQ(source.GetPicture(picture, 0, nullptr), kSourceFailed);
    EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraNoAnswer));
    EXPECT_EQ(picture, nullptr);
    ExpectLinkBackAt9600(camera, source);
}

TEST(CameraDialectTest, PictureThatCannotBeWrittenIsNotHandedOut) {
    {
        SCOPED_TRACE("no memory for the bitmap");
        CamsimProcess camera;
        CameraPhotoSource source;
        ASSERT_NO_FATAL_FAILURE(
            StartAndConnect(&camera, &source, {"--pictures", "1", "--form", "cam"}));
        // The limit is lifted straight after the call, before any expectation, so nothing after
        // this is limited by it.
        SetBlockAllocationLimit(200000);  // the picture's data fits, its bitmap does not
        std::unique_ptr<NPXFile> picture;
        EXPECT_EQ(source.GetPicture(picture, 0, nullptr), kSourceNoMemory);
        SetBlockAllocationLimit(SIZE_MAX);
        EXPECT_EQ(picture, nullptr);
    }
    {
        SCOPED_TRACE("data of no known kind");
        CamsimProcess camera;
        CameraPhotoSource source;
        ASSERT_NO_FATAL_FAILURE(
            StartAndConnect(&camera, &source, {}, std::vector<uint8_t>(3000, 0x42)));
        std::unique_ptr<NPXFile> picture;
        EXPECT_EQ(source.GetPicture(picture, 0, nullptr), kSourceFailed);
        EXPECT_EQ(source.TakeLastError(), uint32_t(kCameraProtocolError));
        EXPECT_EQ(picture, nullptr);
    }
}

}  // namespace
