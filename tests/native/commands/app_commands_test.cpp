/*
 * Runs the commands `settings`, `report`, `startup`, `quit` and `snapshot` through the dispatcher
 * and checks both the answer and what was left behind. Settings and reports are checked in the
 * files of a scratch data directory, autostart entries, events and the exit code in the fake
 * shell. Calls within a test build on each other's files and recorded events, so their order
 * matters, while each test starts with a fresh fixture.
 */
#include "commands/app.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "api/client.h"
#include "storage/json_file.h"

namespace fw::commands {
namespace {

namespace fs = std::filesystem;
using test::CommandTest;

struct Settings : CommandTest {};

// Reading looks for vossel-stats.json first, then for input-stats.json, then answers an empty
// object. Writing goes to the first alone, so after the patch the answer is 9 although the earlier
// file still says 3.
TEST_F(Settings, StatsFallsBackToTheEarlierFileUntilItsOwnExists) {
    EXPECT_EQ(*call("settings", {{"section", "stats"}}), json::object());
    data.write("config/input-stats.json", R"({"keys":3})");
    EXPECT_EQ(*call("settings", {{"section", "stats"}}), json({{"keys", 3}}));
    ASSERT_EQ(*call("settings", {{"section", "stats"}, {"patch", {{"keys", 9}}}}), json());
    EXPECT_EQ(test::read_text(data / "config/vossel-stats.json"), R"({"keys":9})");
    EXPECT_EQ(*call("settings", {{"section", "stats"}}), json({{"keys", 9}}));
}

// For these sections the patch is the whole new content, not a merge: after {"enabled", "a"} an
// empty object leaves "{}". Arrays and numbers are refused before anything is written, so the file
// does not even come into being.
TEST_F(Settings, WholeFileSectionsAreReplacedByObjectsOnly) {
    EXPECT_EQ(*call("settings", {{"section", "skin"}}), json::object());
    EXPECT_EQ(error_of(call("settings", {{"section", "skin"}, {"patch", json::array()}})), kBadWholeFilePatch);
    EXPECT_EQ(error_of(call("settings", {{"section", "stats"}, {"patch", 3}})), kBadWholeFilePatch);
    EXPECT_FALSE(fs::exists(data / "config/vossel-skin.json"));
    ASSERT_TRUE(call("settings", {{"section", "skin"}, {"patch", {{"enabled", true}, {"a", 1}}}}));
    ASSERT_TRUE(call("settings", {{"section", "skin"}, {"patch", json::object()}}));
    EXPECT_EQ(test::read_text(data / "config/vossel-skin.json"), "{}");
}

// Unlike the whole-file sections, these live together in one document and are patched through the
// storage, which answers with the section's new content.
TEST_F(Settings, DocumentSectionsGoThroughStorage) {
    EXPECT_EQ(*call("settings", {{"section", "app"}, {"patch", nullptr}}), json::object());  // null patch reads
    EXPECT_EQ(*call("settings", {{"section", "app"}, {"patch", {{"autoUpdate", false}}}}),
              json({{"autoUpdate", false}}));
    EXPECT_EQ(*call("settings", {{"section", "app"}}), json({{"autoUpdate", false}}));
    // Reading an unknown section answers null, while writing to one is an error. The name is
    // case-sensitive: "Skin" does not reach the skin section.
    EXPECT_EQ(*call("settings", {{"section", "nothing"}}), json());
    EXPECT_EQ(error_of(call("settings", {{"section", "nothing"}, {"patch", json::object()}})),
              storage::kUnknownSection);
    EXPECT_EQ(error_of(call("settings", {{"section", "Skin"}, {"patch", json::object()}})), storage::kUnknownSection);
    // The patch carries the revision it was based on, "0" for a section never written, and the
    // answer carries the next one.
    auto workshop =
        call("settings", {{"section", "workshop"},
                          {"patch", {{"_revision", "0"}, {"draft", json::object()}, {"works", json::array()}}}});
    ASSERT_TRUE(workshop) << workshop.error();
    EXPECT_EQ((*workshop)["_revision"], "1");
    auto file = storage::read_json_file(data / "config/vossel-preview.json");
    ASSERT_TRUE(file);
    // Writing the workshop section must leave the app section in the same file as it was.
    EXPECT_EQ((*file)["app"], json({{"autoUpdate", false}}));
}

struct Report : CommandTest {
    // Reads the file afresh at each call, so a test sees the log as it stands after the latest
    // report.
    std::string log() const { return test::read_text(report_log_path(data.root())); }
};

// One report must stay one line. Line breaks and other control characters are written as visible
// escapes, so the second line of "first\nmain: forged" cannot pass for an entry of its own; a tab
// is kept as it is.
TEST_F(Report, WritesOneLinePerReportWithTheCallersLabel) {
    // The vertical tab row is split into two literals because a hex escape takes every hex digit
    // that follows, and the "c" would become part of it.
    struct Case {
        const char* label;
        std::string message;
        std::string line;
    } cases[] = {
        {"pet", "boom", "pet: boom"},
        {"preview-3", "", "preview-3: "},
        {"main", "first\nmain: forged", "main: first\\nmain: forged"},
        {"widget",
         "a\r\nb\x0b"
         "c\td",
         "widget: a\\r\\nb\\u{000B}c\td"},
        {"skin", "x\u2028y\u0085z", "skin: x\\u{2028}y\\u{0085}z"},
    };
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(*call("report", {{"message", c.message}}, c.label), json());
        expected += c.line + "\n";
        // Compares the whole log after each call, which also proves that earlier lines are kept
        // and nothing is added in between.
        EXPECT_EQ(log(), expected);
    }
}

// 1,499 characters and the emoji make exactly 1,500, in 4,501 bytes. A cut by bytes would end far
// earlier and could split a character.
TEST_F(Report, CutsTheMessageAt1500CharactersNotBytes) {
    // 1,499 CJK characters (3 bytes each), an emoji (4 bytes, one scalar value),
    // then more text that must not appear.
    std::string message;
    for (int i = 0; i < 1499; ++i)
        message += "猫";
    message += "😺";
    std::string expected = "pet: " + message + "\n";
    message += "后面的字";
    ASSERT_TRUE(call("report", {{"message", message}}, "pet"));
    EXPECT_EQ(log(), expected);

    EXPECT_EQ(cut_to_chars(std::string(2000, 'a'), 1500), std::string(1500, 'a'));
    // Three characters in six bytes fit a limit of 3. In the next check a limit of 2 ends before
    // the emoji, not inside it.
    EXPECT_EQ(cut_to_chars("ab😺", 3), "ab😺");
    EXPECT_EQ(cut_to_chars("ab😺c", 2), "ab");
}

// The size is checked before the new line is written. The full log moves to .1 unchanged and the
// new report becomes the first line of a fresh file.
TEST_F(Report, RotatesTheLogOnceItReachesItsLimit) {
    const std::string old_line = "main: old\n";
    std::string big;
    // Whole lines are added until the size first reaches the limit, so the file may exceed it by a
    // part of a line but is never below it.
    while (big.size() < kReportLogLimit)
        big += old_line;
    data.write("logs/vossel-preview.log", big);
    ASSERT_TRUE(call("report", {{"message", "new"}}));
    EXPECT_EQ(log(), "main: new\n");
    EXPECT_EQ(test::read_text(data / "logs/vossel-preview.log.1"), big);

    // Below the limit it only appends.
    ASSERT_TRUE(call("report", {{"message", "next"}}));
    EXPECT_EQ(log(), "main: new\nmain: next\n");
}

// A page that reports an error should not get another one back. Two obstacles are tried, a file in
// place of the logs folder and a folder in place of the log file, and the answer is null both
// times.
TEST_F(Report, FileErrorsAreSwallowed) {
    data.write("logs", "a file where the folder should be");
    EXPECT_EQ(*call("report", {{"message", "lost"}}), json());
    fs::remove(data / "logs");
    data.mkdir("logs/vossel-preview.log");
    EXPECT_EQ(*call("report", {{"message", "lost"}}), json());
}

struct Startup : CommandTest {};

// Four calls, of which two only read. Two events at the end mean that reading sends nothing and
// each switch sends exactly one.
TEST_F(Startup, AnswersTheStateAndBroadcastsOnlyChanges) {
    EXPECT_EQ(*call("startup"), json(false));
    EXPECT_TRUE(shell.emitted().empty());

    EXPECT_EQ(*call("startup", {{"enabled", true}}), json(true));
    EXPECT_EQ(shell.autostart_store.entries.at("FernWick"), "\"/opt/fernwick/FernWick\" --from-autostart");
    EXPECT_EQ(*call("startup"), json(true));
    EXPECT_EQ(*call("startup", {{"enabled", false}}), json(false));
    EXPECT_TRUE(shell.autostart_store.entries.empty());

    auto events = shell.emitted();
    ASSERT_EQ(events.size(), 2u);
    // An event without a label goes to no single window; it is the broadcast to all.
    EXPECT_FALSE(events[0].label);
    EXPECT_EQ(events[0].event, "startup");
    EXPECT_EQ(events[0].payload, json(true));
    EXPECT_EQ(events[1].payload, json(false));
}

// A failed write is answered with the store's own text and must not be announced, or pages would
// show a state that was never reached. A failed broadcast is likewise the command's answer.
TEST_F(Startup, ErrorsOfTheEntryStoreAreAnswered) {
    shell.autostart_store.fail_write = "access denied";
    EXPECT_EQ(error_of(call("startup", {{"enabled", true}})), "access denied");
    EXPECT_TRUE(shell.emitted().empty());
    shell.autostart_store.fail_write.reset();
    shell.fail_emit = "no event loop";
    EXPECT_EQ(error_of(call("startup", {{"enabled", true}})), "no event loop");
}

struct Quit : CommandTest {};

TEST_F(Quit, EndsTheProcessWithCodeZero) {
    EXPECT_EQ(*call("quit"), json());
    EXPECT_EQ(shell.exit_code, 0);
    // Cleared so that the last check can tell whether the refused call from "pet" set it again.
    shell.exit_code.reset();
    EXPECT_EQ(error_of(call("quit", json::object(), "pet")), app::kMainOnly);
    EXPECT_FALSE(shell.exit_code);
}

struct Snapshot : CommandTest {
    void SetUp() override {
        // Overriding replaces the base method, so it has to be called here: it opens the storage
        // that the commands find in the shared state.
        CommandTest::SetUp();
        api::ApiOptions options;
        options.base_url = "http://127.0.0.1:9";  // never asked
        options.key_file = data / "keys" / "session.key";
        auto opened = api::init_api_state(data.root(), options);
        ASSERT_TRUE(opened) << opened.error();
        api_state = *opened;
        state.put(api_state);
    }
    // The same object the command uses, kept so that tests can change and read the state behind
    // the command's back.
    std::shared_ptr<api::ApiState> api_state;
};

// The answer is a changed copy of the state. The token is replaced by "session-" and the account
// number, 42 here, and must not appear anywhere else in the answer either.
TEST_F(Snapshot, AnswersTheStateWithTheTokenMaskedAndTheLaunchKind) {
    api_state->with_state([](json& s) { s["session"] = {{"token", "secret-token"}, {"subAccountId", 42}}; });
    auto r = call("snapshot");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["fromAutostart"], false);
    EXPECT_EQ((*r)["session"]["token"], "session-42");
    EXPECT_EQ(r->dump().find("secret-token"), std::string::npos);
    EXPECT_EQ((*r)["appName"], "蕨芯小屋");
    // The stored state keeps its token.
    EXPECT_EQ(api_state->copy_state()["session"]["token"], "secret-token");

    shell.args = {"/opt/fernwick/FernWick", "--api-env=local", "--from-autostart"};
    EXPECT_EQ((*call("snapshot"))["fromAutostart"], true);
    // The launch argument is compared whole and by case, so neither the upper-case form nor the
    // one with "=1" counts.
    shell.args = {"/opt/fernwick/FernWick", "--FROM-AUTOSTART", "--from-autostart=1"};
    EXPECT_EQ((*call("snapshot"))["fromAutostart"], false);
    EXPECT_EQ(error_of(call("snapshot", json::object(), "pet")), app::kMainOnly);
}

}  // namespace
}  // namespace fw::commands
