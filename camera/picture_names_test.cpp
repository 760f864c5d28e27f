#include "camera/picture_names.h"

#include <gtest/gtest.h>

#include <string>

#include "common/name_list.h"

namespace {

using namespace std::string_literals;

struct RenumberCase {
    const char* name;
    std::string list;
    std::string renumbered;
};

TEST(RenumberNameListTest, RewritesNumbersOnlyWhenEveryNameHasTwelveCharacters) {
    const RenumberCase cases[] = {
        {"all twelve", "DSC00012.JPG\0DSC00015.JPG\0DSC00099.JPG\0\0"s,
         "DSC00001.JPG\0DSC00002.JPG\0DSC00003.JPG\0\0"s},
        {"one of eleven", "DSC00012.JPG\0DSC0015.JPG\0DSC00099.JPG\0\0"s,
         "DSC00012.JPG\0DSC0015.JPG\0DSC00099.JPG\0\0"s},
        {"empty list", "\0"s, "\0"s},
        {"list without its empty name", "DSC00012.JPG\0DSC00015.JPG\0"s,
         "DSC00001.JPG\0DSC00002.JPG\0"s},
        // The last name ends with the block; rewriting it stays inside.
        {"last name unterminated", "DSC00012.JPG\0DSC00015.JPG"s, "DSC00001.JPG\0DSC00002.JPG"s},
    };
    for (const RenumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string list = c.list;
        RenumberNameList(list.data(), list.size());
        EXPECT_EQ(list, c.renumbered);
    }
}

TEST(RenumberNameListTest, CountsPastNine) {
    std::string list;
    for (int i = 0; i < 120; ++i) list += "IMGA0000.JPG"s + '\0';
    RenumberNameList(list.data(), list.size());
    auto names = SplitNameList(list.data(), list.size());
    ASSERT_EQ(names.size(), 120u);
    EXPECT_EQ(names[0], "IMGA0001.JPG");
    EXPECT_EQ(names[9], "IMGA0010.JPG");
    EXPECT_EQ(names[119], "IMGA0120.JPG");
}

struct NumberCase {
    std::string name;
    int32_t number;
};

TEST(PictureStatusNumberTest, ReadsTheDigitsFromCharacterFive) {
    const NumberCase cases[] = {
        {"DSC00001.JPG", 0},
        {"DSC00012.JPG", 11},
        {"DSC00120.JPG", 119},
        {"DSC00000.JPG", 0},  // not below 0
        {"DSCAB-12.JPG", 0},  // no digits where the number stands
        {"PICTURE.JPG", 0},
        {"DSC01", 0},     // the name ends before character 5
        {"DSC0", 0},
        {"", 0},
        {"DSC0007", 6},  // a short name's digits run to its end
        {"DSC00" + std::string(40, '9'), 9999998},  // held, not overflowing
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the name's own characters: no terminator to stop a runaway read.
        std::string bytes = c.name;
        EXPECT_EQ(PictureStatusNumber(std::string_view(bytes.data(), bytes.size())), c.number);
    }
}

}  // namespace
