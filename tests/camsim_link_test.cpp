// The link's framing against the camera simulator on a pseudo-terminal. Runs with the link
// clock sped up (DORVELT_TIME_SCALE), and at one line speed throughout.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/camsim_link.h"

namespace {

class CamsimLinkTest : public ::testing::Test {
protected:
    CamsimProcess camera_;
    CameraLink link_;
};

struct Outcome {
    SourceResult result;
    uint32_t error;  // checked only when the result is not kSourceOk
};

void ExpectOutcome(const CameraLink& link, SourceResult result, Outcome expected) {
    EXPECT_EQ(result, expected.result);
    if (expected.result != kSourceOk) {
        EXPECT_EQ(link.Error(), expected.error);
    }
}

struct EnquiryCase {
    const char* fault;
    Outcome outcome;
    int enquiries;
};

TEST_F(CamsimLinkTest, EnquiryIsRepeatedThreeTimesAtMost) {
    const EnquiryCase cases[] = {
        {"enq-rej=2", {kSourceOk, 0}, 3},
        {"enq-rej=3", {kSourceFailed, kCameraNoAnswer}, 3},
        {"enq-silent=2", {kSourceOk, 0}, 3},
        {"enq-silent=3", {kSourceFailed, kCameraNoAnswer}, 3},
        // Neither ACK nor REJ: no second try.
        {"enq-wrong", {kSourceFailed, kCameraProtocolError}, 1},
    };
    for (const EnquiryCase& c : cases) {
        SCOPED_TRACE(c.fault);
        CamsimProcess camera;
        CameraLink link;
        ASSERT_NO_FATAL_FAILURE(StartLink(&camera, &link, {"--fault", c.fault}));
        // A command of no bytes is the enquiry alone.
        ExpectOutcome(link, link.SendCommand(nullptr, 0), c.outcome);
        camera.Stop();
        EXPECT_EQ(camera.Count("enquiry"), c.enquiries);
        EXPECT_EQ(camera.Count("command"), 0);
    }
}

struct EchoCase {
    const char* fault;
    Outcome outcome;
    int sendings;
};

TEST_F(CamsimLinkTest, CommandIsSentAgainAfterAFreshEnquiry) {
    const EchoCase cases[] = {
        {"echo-wrong=1", {kSourceOk, 0}, 2},
        {"echo-wrong=2", {kSourceOk, 0}, 3},
        // Three wrong echoes: the camera never had the command right.
        {"echo-wrong=3", {kSourceFailed, kCameraProtocolError}, 3},
        {"echo-silent=2", {kSourceOk, 0}, 3},
        {"echo-silent=3", {kSourceFailed, kCameraNoAnswer}, 3},
    };
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(c.fault);
        CamsimProcess camera;
        CameraLink link;
        ASSERT_NO_FATAL_FAILURE(StartLink(&camera, &link, {"--model", "0x81", "--fault", c.fault}));
        ExpectOutcome(link, Identify(link), c.outcome);
        if (c.outcome.result == kSourceOk) {
            EXPECT_EQ(link.Model(), 0x81);
        }
        camera.Stop();
        EXPECT_EQ(camera.Count("enquiry answered ACK"), c.sendings);
        EXPECT_EQ(camera.Count("command SU"), c.sendings);
        EXPECT_EQ(camera.Count("accepted SU"), c.outcome.result == kSourceOk ? 1 : 0);
    }
}

TEST_F(CamsimLinkTest, StringReplyKeepsItsTerminatorAndFitsItsField) {
    static const uint8_t kFolder[] = {'C', 'G'};
    struct Case {
        std::string folder;
        Outcome outcome;
    } cases[] = {
        {"DCIM", {kSourceOk, 0}},
        {std::string(31, 'F'), {kSourceOk, 0}},
        {std::string(32, 'F'), {kSourceFailed, kCameraProtocolError}},
        {std::string(200, 'F'), {kSourceFailed, kCameraProtocolError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.size());
        CamsimProcess camera;
        CameraLink link;
        ASSERT_NO_FATAL_FAILURE(StartLink(&camera, &link, {"--folder", c.folder}));
        std::vector<uint8_t> field(32, 0xEE);  // exactly the link's field: ASan sees an overrun
        ExpectOutcome(link, link.CommandWithString(kFolder, 2, field.data(), field.size(), 2000),
                      c.outcome);
        if (c.outcome.result == kSourceOk) {
            std::string expected = c.folder + '\0';
            EXPECT_EQ(std::string(field.begin(), field.begin() + expected.size()), expected);
        }
    }
}

TEST_F(CamsimLinkTest, DataArrivesWholeWithEitherTrailer) {
    for (const char* trailer : {"etx", "etb"}) {
        for (std::size_t size : {0, 1, 127, 128, 129, 5000}) {
            SCOPED_TRACE(std::string(trailer) + " " + std::to_string(size));
            CamsimProcess camera;
            CameraLink link;
            std::vector<uint8_t> data = RandomBytes(size, unsigned(size));
            ASSERT_NO_FATAL_FAILURE(
                StartIdentifiedLink(&camera, &link, {"--trailer", trailer}, data));
            std::vector<uint8_t> got;
            bool handedOut = false;
            EXPECT_EQ(FetchData(link, &got, nullptr, &handedOut), kSourceOk);
            EXPECT_TRUE(handedOut);  // an empty transfer is still a block, of no bytes
            EXPECT_EQ(got, data);
            camera.Stop();
            EXPECT_EQ(camera.Count("data complete"), 1);
        }
    }
}

struct BlockFaultCase {
    const char* fault;
    Outcome outcome;
};

TEST_F(CamsimLinkTest, BadBlocksAreRepeatedOnceOrRefused) {
    const BlockFaultCase cases[] = {
        {"block-checksum=1", {kSourceOk, 0}},
        // A block whose second reception still fails is not taken as good.
        {"block-checksum=2", {kSourceFailed, kCameraProtocolError}},
        {"block-start", {kSourceFailed, kCameraProtocolError}},
        {"block-length", {kSourceFailed, kCameraProtocolError}},
        {"cut-off=300", {kSourceFailed, kCameraNoAnswer}},
    };
    std::vector<uint8_t> data = RandomBytes(1000);
    for (const BlockFaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        CamsimProcess camera;
        CameraLink link;
        ASSERT_NO_FATAL_FAILURE(StartIdentifiedLink(&camera, &link, {"--fault", c.fault}, data));
        std::vector<uint8_t> got;
        ExpectOutcome(link, FetchData(link, &got), c.outcome);
        if (c.outcome.result == kSourceOk) {
            EXPECT_EQ(got, data);  // the repeated block is taken once
        } else {
            EXPECT_TRUE(got.empty());
        }
    }
}

TEST_F(CamsimLinkTest, AFailedTransferAtSpeedStillEndsAt9600Baud) {
    // Once at the raised speed: a block refused twice, then the way back to 9600 baud.
    ASSERT_NO_FATAL_FAILURE(
        StartIdentifiedLink(&camera_, &link_, {"--fault", "block-checksum=2"}, RandomBytes(1000)));
    link_.SetSpeedSetting(5);
    std::vector<uint8_t> got;
    ExpectOutcome(link_, FetchData(link_, &got), {kSourceFailed, kCameraProtocolError});
    EXPECT_EQ(Identify(link_), kSourceOk);
    camera_.Stop();
    auto speeds = camera_.Lines({"speed"});
    ASSERT_FALSE(speeds.empty());
    EXPECT_EQ(speeds.back(), "speed 9600");
}

TEST_F(CamsimLinkTest, CollectionHoldsExactlyOneMebibyte) {
    std::vector<uint8_t> data = RandomBytes(CameraLink::kCollectionCapacity);
    ASSERT_NO_FATAL_FAILURE(StartIdentifiedLink(&camera_, &link_, {}, data));
    std::vector<uint8_t> got;
    EXPECT_EQ(FetchData(link_, &got), kSourceOk);
    EXPECT_EQ(got, data);
}

TEST_F(CamsimLinkTest, DataBeyondOneMebibyteIsDrainedThenRefused) {
    std::vector<uint8_t> data = RandomBytes(CameraLink::kCollectionCapacity + 1);
    ASSERT_NO_FATAL_FAILURE(StartIdentifiedLink(&camera_, &link_, {}, data));
    std::vector<uint8_t> got;
    bool handedOut = true;
    EXPECT_EQ(FetchData(link_, &got, nullptr, &handedOut), kSourceNoMemory);
    EXPECT_FALSE(handedOut);
    // Every block was taken to the end, so the camera is ready for the next exchange.
    EXPECT_EQ(Identify(link_), kSourceOk);
    camera_.Stop();
    EXPECT_EQ(camera_.Count("data complete"), 1);
}

TEST_F(CamsimLinkTest, ACameraThatNeverStopsSendingIsCutOff) {
    // A model that cannot cancel, and data that starts over instead of ending.
    ASSERT_NO_FATAL_FAILURE(StartIdentifiedLink(
        &camera_, &link_, {"--model", "0xA0", "--fault", "endless"}, RandomBytes(5000)));
    SimpleProgress progress;
    std::vector<uint8_t> got;
    bool handedOut = true;
    ExpectOutcome(link_, FetchData(link_, &got, &progress, &handedOut),
                  {kSourceFailed, kCameraProtocolError});
    EXPECT_FALSE(handedOut);
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_LE(progress.positions.back(), int(CameraLink::kDrainLimit / 100) + 2);
}

struct CancelCase {
    const char* model;
    bool stopsMidway;
    int cancelAfterQueries;
};

TEST_F(CamsimLinkTest, CancelStopsOnlyCamerasThatCanStop) {
    // Models from 0xA0 on are asked only once, when the transfer has ended.
    const CancelCase cases[] = {
        {"0x80", true, 3}, {"0x9F", true, 3}, {"0xA0", false, 0}, {"0xB1", false, 0}};
    std::vector<uint8_t> data = RandomBytes(5000);
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.model);
        CamsimProcess camera;
        CameraLink link;
        ASSERT_NO_FATAL_FAILURE(StartIdentifiedLink(&camera, &link, {"--model", c.model}, data));
        SimpleProgress progress;
        progress.cancelAfterQueries = c.cancelAfterQueries;
        std::vector<uint8_t> got;
        bool handedOut = false;
        EXPECT_EQ(FetchData(link, &got, &progress, &handedOut), kSourceCancelled);
        // The line is back at 9600 baud and the camera listens.
        EXPECT_EQ(Identify(link), kSourceOk);
        camera.Stop();
        EXPECT_EQ(camera.Count("cancelled"), c.stopsMidway ? 1 : 0);
        EXPECT_EQ(camera.Count("data complete"), c.stopsMidway ? 0 : 1);
        if (c.stopsMidway) {
            EXPECT_FALSE(handedOut);
        } else {
            EXPECT_TRUE(handedOut);  // the whole transfer, though cancelled
            EXPECT_EQ(got, data);
        }
        ASSERT_FALSE(progress.positions.empty());
        // Progress counts hundreds of bytes.
        EXPECT_EQ(progress.positions.back() < 50, c.stopsMidway);
    }
}

// Reports when the first block has arrived.
class FirstBlockSignal : public CProgressFunction {
public:
    void SetPosition(int) override { running = true; }
    std::atomic<bool> running{false};
};

TEST_F(CamsimLinkTest, CloseDuringATransferNeverCutsABlockOperation) {
    // Paced at 9600 baud, so the transfer takes long enough to be caught midway.
    std::vector<uint8_t> data = RandomBytes(2000);
    ASSERT_NO_FATAL_FAILURE(StartIdentifiedLink(&camera_, &link_, {}, data, true));
    FirstBlockSignal signal;
    SourceResult result = kSourceOk;
    std::vector<uint8_t> got;
    std::thread transfer([&] { result = FetchData(link_, &got, &signal); });
    while (!signal.running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(link_.Port().Close(), kPortOk);
    transfer.join();
    EXPECT_FALSE(link_.Port().IsOpen());
    // Close waits for each block operation, so the transfer either ran to its end or found
    // the port closed between two of them; never a read on a vanished device.
    if (result == kSourceOk) {
        EXPECT_EQ(got, data);
    } else {
        EXPECT_EQ(result, kSourceFailed);
        EXPECT_EQ(link_.Error(), kCameraNotFound);
    }
}

TEST_F(CamsimLinkTest, CameraAtAnotherSpeedHearsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartLink(&camera_, &link_, {}));
    ASSERT_EQ(link_.Port().SetSpeed(19200), kPortOk);
    EXPECT_EQ(link_.Enquire(), kSourceFailed);
    EXPECT_EQ(link_.Error(), kCameraNoAnswer);
    ASSERT_EQ(link_.Port().SetSpeed(9600), kPortOk);
    EXPECT_EQ(link_.Enquire(), kSourceOk);
    camera_.Stop();
    EXPECT_EQ(camera_.Count("unseen"), 3);
}

}  // namespace
