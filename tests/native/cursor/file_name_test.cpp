/*
 * Feeds a table of names to check_file_name and expects either the same name back, unchanged, or
 * one fixed error text.
 */
#include <gtest/gtest.h>

#include "services/cursor/file_name.h"

namespace fw::services::cursor {
namespace {

TEST(CheckFileName, AcceptsAndRefuses) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The length limit lies between 180 and 181. The accepted names near the device names show how
    // exact the match is: CONSOLE merely starts with CON, and COM0 and COM10 fall outside COM1 to
    // COM9. "CON .cur" is refused although a space stands before the dot.
    const Case cases[] = {
        {"a", true},
        {std::string(180, 'x'), true},
        {"大图.png", true},
        {"Arrow.cur", true},
        {"CONSOLE.cur", true},
        {"COM0", true},
        {"COM10.cur", true},
        {"my con", true},
        {"", false},
        {std::string(181, 'x'), false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"ends.", false},
        {"ends ", false},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"a*b", false},
        {"a?b", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"tab\there", false},
        {"del\x7f", false},
        {"c1\xc2\x85", false},  // U+0085
        {"bad\xff", false},     // not UTF-8
        // Windows device names, alone or with an extension, any letter case
        {"CON", false},
        {"con", false},
        {"Prn.txt", false},
        {"AUX.tar.gz", false},
        {"nul", false},
        {"COM1", false},
        {"com9.cur", false},
        {"LPT1", false},
        {"lpt5.ani", false},
        {"CON .cur", false},
        {"COM\xc2\xb9", false},  // COM¹
    };
    for (const auto& c : cases) {
        auto checked = check_file_name(c.name);
        EXPECT_EQ(checked.has_value(), c.valid) << "name: " << c.name;
        // Branches on the actual result, not on c.valid, so a wrong answer is reported without
        // reading a value or an error that the result does not hold.
        if (checked)
            EXPECT_EQ(*checked, c.name);
        else
            EXPECT_EQ(checked.error(), "无效的文件名");
    }
}

}  // namespace
}  // namespace fw::services::cursor
