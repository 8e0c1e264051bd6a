/*
 * Drives read_json_file and write_json_file on real files in a Scratch folder and checks both the
 * result and what is left on disk. A read accepts nothing but a JSON object, and a missing file
 * counts as an empty one. A write goes through a temporary file renamed over the target, so the
 * tests of failed writes also look for the old content or stray files. Replaced content is
 * released in the background, so a test that lists the folder after a replacement calls
 * core::settle_releases first.
 */
#include "storage/json_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/file_release.h"
#include "scratch.h"

namespace fw::storage {
namespace {

using test::Scratch;

TEST(ReadJsonFile, MissingFileReadsAsEmptyObject) {
    Scratch dir;
    auto value = read_json_file(dir / "nope" / "settings.json");
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(*value, json::object());
}

TEST(ReadJsonFile, DamagedOrNonObjectFilesFailWithTheirPath) {
    // An empty file is damaged, unlike a missing one, and so is a complete object with more text
    // after it.
    for (const char* text : {"[1,2]", "null", "\"text\"", "42", "{\"a\":", "", "{} trailing"}) {
        SCOPED_TRACE(text);
        Scratch dir;
        auto path = dir.write("config/x.json", text);
        auto value = read_json_file(path);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error(), "配置文件损坏：" + path.string());
    }
}

TEST(ReadJsonFile, UnreadableEntryGivesTheSystemText) {
    Scratch dir;
    // A folder in the file's place is a system error and not damaged content, so the message is
    // the plain text of EISDIR without the path.
    auto value = read_json_file(dir.mkdir("a-folder.json"));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), std::error_code(EISDIR, std::generic_category()).message());
}

TEST(WriteJsonFile, WritesCompactSortedJsonAndCreatesFolders) {
    Scratch dir;
    auto path = dir / "deep/er/file.json";
    json value = json::parse(R"({"b": [1, {"z": null, "a": "猫"}], "a": true})");
    ASSERT_TRUE(write_json_file(path, value));
    EXPECT_EQ(test::read_text(path), R"({"a":true,"b":[1,{"a":"猫","z":null}]})");
    EXPECT_EQ(test::entry_names(path.parent_path()), std::vector<std::string>{"file.json"});
    auto back = read_json_file(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
}

TEST(WriteJsonFile, ReplacesAnExistingFile) {
    Scratch dir;
    // The old text is longer than the new one, so writing over it without truncation would leave
    // its tail behind the new object.
    auto path = dir.write("f.json", R"({"old":1,"padding":"a longer previous content"})");
    ASSERT_TRUE(write_json_file(path, json{{"new", 2}}));
    EXPECT_EQ(test::read_text(path), R"({"new":2})");
}

// The replaced content keeps a second name through the rename, removed in the
// background: once the removals have run, only the target is left, holding the
// last content, and a name someone else gave the old file still reads it.
TEST(WriteJsonFile, ReplacedContentIsReleasedAndOtherNamesOfItAreKept) {
    Scratch dir;
    auto path = dir.write("config/f.json", R"({"old":1})");
    // This hard link keeps the first content reachable. Each write must put a new file in place by
    // rename, since writing into the old one would change the backup too.
    ASSERT_EQ(::link(path.c_str(), (dir / "config/backup.json").c_str()), 0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(write_json_file(path, json{{"n", i}}));
        EXPECT_EQ(test::read_text(path), "{\"n\":" + std::to_string(i) + "}");
    }
    core::settle_releases();
    EXPECT_EQ(test::entry_names(dir / "config"), (std::vector<std::string>{"backup.json", "f.json"}));
    EXPECT_EQ(test::read_text(dir / "config/backup.json"), R"({"old":1})");
}

TEST(WriteJsonFile, TargetReplacedByAFolderFailsCleanly) {
    Scratch dir;
    auto target = dir.mkdir("config/settings.json");
    dir.write("config/settings.json/inside.txt", "keep me");
    // A file cannot be renamed over a folder, so this fails at the last step, when the temporary
    // file already exists and has to be removed again.
    auto written = write_json_file(target, json{{"a", 1}});
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().starts_with("failed to persist temporary file: ")) << written.error();
    // Nothing left behind: the folder is intact and no temporary file remains.
    EXPECT_EQ(test::entry_names(dir / "config"), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(test::read_text(target / "inside.txt"), "keep me");
}

TEST(WriteJsonFile, ParentThatIsAFileFailsWithoutWriting) {
    Scratch dir;
    dir.write("config", "a file where the folder should be");
    auto written = write_json_file(dir / "config" / "x.json", json::object());
    ASSERT_FALSE(written);
    EXPECT_EQ(test::read_text(dir / "config"), "a file where the folder should be");
}

TEST(WriteJsonFile, InvalidTextFailsWithTheWritersMessageAndKeepsTheTarget) {
    Scratch dir;
    auto path = dir.write("f.json", R"({"old":1})");
    // The bytes ff and fe never occur in UTF-8, so turning the value into text fails before the
    // target is replaced.
    auto written = write_json_file(path, json{{"bad", std::string("\xff\xfe")}});
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("UTF-8"), std::string::npos) << written.error();
    EXPECT_EQ(test::read_text(path), R"({"old":1})");
    EXPECT_EQ(test::entry_names(dir.root()), std::vector<std::string>{"f.json"});
}

}  // namespace
}  // namespace fw::storage
