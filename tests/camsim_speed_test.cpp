// Line speed switching and retries against the camera simulator pacing its bytes at the line
// speed, with the link's pauses and time-outs at their real length.
#include <gtest/gtest.h>

#include "tests/camsim_link.h"

namespace {

struct SpeedCase {
    const char* name;
    const char* model;
    const char* highestBaud;
    int speedSetting;
    std::vector<std::string> events;  // what the camera accepted, ignored and switched to
};

std::vector<std::string> Repeat(const std::string& line, int times) {
    return std::vector<std::string>(std::size_t(times), line);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(CamsimSpeedTest, DataMovesAtTheRaisedSpeedThenTheLineFallsBackTo9600) {
    const std::vector<std::string> back = {"accepted MG", "accepted cb 02", "speed 9600"};
    const SpeedCase cases[] = {
        {"fastest of cb", "0x95", "115200", 0, Join({{"accepted cb 08", "speed 115200"}, back})},
        {"fastest of CB",
         "0x80",
         "115200",
         0,
         {"accepted CB 07", "speed 57600", "accepted MG", "accepted CB 2E", "speed 9600"}},
        // Each speed the camera ignores costs three unanswered sendings before the next.
        {"camera up to 38400", "0x95", "38400", 0,
         Join({Repeat("ignored cb 08", 3),
               Repeat("ignored cb 07", 3),
               {"accepted cb 06", "speed 38400"},
               back})},
        {"set speed within reach", "0x95", "38400", 3,
         Join({{"accepted cb 06", "speed 38400"}, back})},
        // A set speed out of reach leaves the line at 9600 and the data still comes.
        {"set speed out of reach", "0x95", "38400", 5, Join({Repeat("ignored cb 08", 3), back})},
    };
    std::vector<uint8_t> data = RandomBytes(3000);
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CamsimProcess camera;
        CameraLink link;
        ASSERT_NO_FATAL_FAILURE(StartIdentifiedLink(
            &camera, &link, {"--model", c.model, "--max-baud", c.highestBaud}, data, true));
        link.SetSpeedSetting(c.speedSetting);
        std::vector<uint8_t> got;
        EXPECT_EQ(FetchData(link, &got), kSourceOk);
        EXPECT_EQ(got, data);
        // Both ends are back at 9600 baud: the camera understands the next command.
        EXPECT_EQ(Identify(link), kSourceOk);
        camera.Stop();
        std::vector<std::string> events = camera.Lines({"accepted", "ignored", "speed"});
        // Drop the two identifications around the transfer.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.front(), "accepted SU");
        EXPECT_EQ(events.back(), "accepted SU");
        EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.end() - 1), c.events);
    }
}

TEST(CamsimSpeedTest, BusyCameraAndWrongEchoAreRiddenOut) {
    CamsimProcess camera;
    CameraLink link;
    ASSERT_NO_FATAL_FAILURE(
        StartLink(&camera, &link,
                  {"--model", "0xB0", "--fault", "enq-rej=2", "--fault", "echo-wrong"}, {}, true));
    EXPECT_EQ(Identify(link), kSourceOk);
    EXPECT_EQ(link.Model(), 0xB0);
    camera.Stop();
    EXPECT_EQ(camera.Count("enquiry answered REJ"), 2);
    EXPECT_EQ(camera.Count("echo wrong"), 1);
    EXPECT_EQ(camera.Count("accepted SU"), 1);
}

}  // namespace
