/*
 * Sends commands through the dispatcher as a window would and checks what decides the answer. The
 * name must match exactly, then the arguments are checked, and then the window label decides
 * whether the body may run. Further tests look at the thread a reply comes from and at the runtime
 * that carries the asynchronous commands.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/command_bodies.h"
#include "app/dispatcher.h"
#include "support/fake_shell.h"

using namespace fw;
using app::CommandCall;

namespace {

// The dispatcher is built from the other three members, so it must stay declared after them;
// members are created in order of declaration and destroyed in reverse.
struct Dispatch : ::testing::Test {
    test::FakeShell shell;
    app::SharedState state;
    app::AsyncRuntime runtime{4};
    app::Dispatcher dispatcher{&shell, state, runtime};

    // Waits for the reply, so tests can treat synchronous and asynchronous commands alike.
    app::CommandResult call(std::string label, std::string command, json args = json::object()) {
        return app::dispatch_and_wait(dispatcher, {std::move(label), std::move(command), std::move(args)});
    }
};

// A success becomes the text "<ok>", so an unexpected success fails a comparison with a readable
// message and error() is never read from a result that has none.
std::string error_of(const app::CommandResult& r) { return r ? std::string("<ok>") : r.error(); }

}  // namespace

TEST(CommandTable, HasTheTwentyTwoCommandsTwelveOfThemSync) {
    const auto& table = app::command_table();
    ASSERT_EQ(table.size(), 22u);
    std::set<std::string_view> sync, names;
    for (auto& c : table) {
        names.insert(c.name);
        if (c.kind == app::CommandKind::Sync) sync.insert(c.name);
    }
    // As many distinct names as table rows means that no command is listed twice.
    EXPECT_EQ(names.size(), 22u);
    EXPECT_EQ(sync, (std::set<std::string_view>{"pet_control", "playback", "overlay", "utensil", "surfaces",
                                                "workshop_changed", "mcp_reply", "preview", "quit", "startup", "report",
                                                "snapshot"}));
}

TEST_F(Dispatch, UnknownNamesAreNotFoundMatchingIsExact) {
    // Wrong case, a missing letter, a trailing space, an empty name and an extra letter: none of
    // them may be trimmed or matched by prefix.
    for (std::string name : {"Settings", "setting", "settings ", "", "snapshotx"})
        EXPECT_EQ(error_of(call("main", name)), "Command " + name + " not found") << name;
}

// A caller can offer a name to the dispatcher and still answer it itself, so an unknown name must
// return false without calling the reply or moving it away.
TEST_F(Dispatch, AnUnknownNameIsNotHandledAndLeavesTheReplyUnused) {
    bool answered = false;
    app::CommandReply reply = [&](app::CommandResult) { answered = true; };
    CommandCall unknown{"main", "Snapshot"};
    EXPECT_FALSE(dispatcher.invoke_handler(unknown, reply));
    EXPECT_FALSE(answered);
    ASSERT_TRUE(reply) << "the reply is still the caller's";
    CommandCall known{"main", "snapshot"};
    EXPECT_TRUE(dispatcher.invoke_handler(known, reply));
    EXPECT_TRUE(answered) << "a synchronous command answers before invoke_handler returns";
}

// The text has to name both the key and the command, because a page sees nothing but this string.
TEST_F(Dispatch, MissingRequiredKeyNamesTheKeyAndTheCommand) {
    auto r = call("main", "settings", json::object());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("`section`"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("`settings`"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("missing required key section"), std::string::npos) << r.error();
}

// An id must be a whole number that is not negative: -1, 3.5 and "3" fail, while
// 18446744073709551615, the largest 64-bit unsigned value, passes. Optional keys such as patch,
// warm and key may be null or left out, but a value of the wrong type is still refused. A required
// text such as section may not be null.
TEST_F(Dispatch, ArgumentRulesTable) {
    struct Case {
        const char* command;
        json args;
        const char* bad_key;  // nullptr: the arguments pass (the body's stub answers)
    };
    const Case cases[] = {
        {"mcp_reply", {{"id", -1}, {"result", 1}}, "id"},
        {"mcp_reply", {{"id", 3.5}, {"result", 1}}, "id"},
        {"mcp_reply", {{"id", "3"}, {"result", 1}}, "id"},
        {"mcp_reply", {{"id", 3}}, "result"},
        {"mcp_reply", {{"id", 3}, {"result", nullptr}}, nullptr},  // a value key may hold null
        {"mcp_reply", {{"id", 18446744073709551615ull}, {"result", 1}}, nullptr},
        {"settings", {{"section", 5}}, "section"},
        {"settings", {{"section", nullptr}}, "section"},
        {"settings", {{"section", "app"}, {"patch", nullptr}}, nullptr},
        {"display", {{"kind", "pet"}, {"enabled", "yes"}, {"options", {}}}, "enabled"},
        {"display", {{"kind", "pet"}, {"enabled", true}, {"warm", 1}, {"options", {}}}, "warm"},
        {"display", {{"kind", "pet"}, {"enabled", true}, {"warm", nullptr}, {"options", {}}}, nullptr},
        {"desktop_input", {{"count", true}, {"pet", false}, {"key", 7}}, "key"},
        {"desktop_input", {{"count", true}, {"pet", false}}, nullptr},
        {"table", {{"action", "x"}}, "data"},
        {"report", json::object(), "message"},
    };
    for (auto& c : cases) {
        auto r = call("main", c.command, c.args);
        ASSERT_FALSE(r) << c.command << " " << c.args.dump();  // stubs fail too
        // Each row ends in an error, so the prefix is what separates refused arguments from a body
        // that ran and failed.
        bool invalid = r.error().starts_with("invalid args");
        if (c.bad_key) {
            EXPECT_TRUE(invalid) << c.command << " " << c.args.dump() << ": " << r.error();
            // The backquotes matter: a bare "id" would already be found inside the word "invalid".
            EXPECT_NE(r.error().find(std::string("`") + c.bad_key + "`"), std::string::npos) << r.error();
        } else {
            EXPECT_FALSE(invalid) << c.command << " " << c.args.dump() << ": " << r.error();
        }
    }
}

// Labels are compared exactly, so "Main" is refused like any other window. The checks for
// inequality only show that the label was let through; the body may still fail for reasons of its
// own.
TEST_F(Dispatch, MainOnlyCommandsRefuseOtherLabelsAfterTheirArguments) {
    EXPECT_EQ(error_of(call("pet", "quit")), app::kMainOnly);
    EXPECT_EQ(error_of(call("preview-0", "snapshot")), app::kMainOnly);
    EXPECT_EQ(error_of(call("Main", "settings", {{"section", "app"}})), app::kMainOnly);
    // Argument errors come first, as the body never runs.
    EXPECT_TRUE(error_of(call("pet", "settings")).starts_with("invalid args"));
    // Every window may report; the accessory command takes main and pet.
    EXPECT_NE(error_of(call("pet", "report", {{"message", "x"}})), app::kMainOnly);
    EXPECT_NE(error_of(call("pet", "accessory", {{"code", "c"}, {"options", {}}})), app::kMainOnly);
    EXPECT_EQ(error_of(call("food", "accessory", {{"code", "c"}, {"options", {}}})), app::kMainOnly);
    // A web view without a window label is refused.
    EXPECT_EQ(error_of(call("", "report", {{"message", "x"}})), "current webview is not a WebviewWindow");
}

// "settings" is not in the synchronous set, so its reply must come from another thread, while
// "snapshot" must answer on the calling one.
TEST_F(Dispatch, AsyncCommandsAnswerFromAnotherThreadSyncOnTheCaller) {
    std::thread::id replied;
    std::promise<void> done;
    dispatcher.dispatch({"main", "settings", {{"section", "app"}}}, [&](app::CommandResult) {
        replied = std::this_thread::get_id();
        done.set_value();
    });
    // Besides waiting, this makes the thread id written by the callback visible here and keeps the
    // captured locals alive until it has run.
    done.get_future().wait();
    EXPECT_TRUE(replied != std::this_thread::get_id());

    bool answered = false;
    dispatcher.dispatch({"main", "snapshot"}, [&](app::CommandResult) {
        answered = true;
        replied = std::this_thread::get_id();
    });
    // There is no wait before this check, so it fails if the answer comes after dispatch returns.
    EXPECT_TRUE(answered);
    EXPECT_TRUE(replied == std::this_thread::get_id());
}

// With a single pool thread, a blocking job run on that thread would hold up everything spawned
// later. The second job can finish only if the blocking one was given a thread elsewhere.
TEST(AsyncRuntime, BlockingJobsDoNotStarveThePool) {
    app::AsyncRuntime runtime(1);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> blocking_started, pooled_ran;
    runtime.spawn_blocking([&, released] {
        blocking_started.set_value();
        released.wait();
    });
    // Makes sure that the blocking job is already running and holding its thread before the pooled
    // one is queued.
    blocking_started.get_future().wait();
    runtime.spawn([&] { pooled_ran.set_value(); });
    // A non-fatal check with a time limit: after a failure the test still goes on to release the
    // blocking job, which would otherwise wait forever.
    EXPECT_EQ(pooled_ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    release.set_value();
}
