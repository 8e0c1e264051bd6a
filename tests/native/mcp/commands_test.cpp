/*
 * Runs the MCP commands through the real dispatcher and a real storage directory, with a fake
 * shell recording the events that would go to windows. A command enters through call(), which
 * blocks until the dispatcher answers, and finds the store and the service in the shared state, so
 * both must be put there first. An HTTP request shows up as an `mcp-call` event and finishes when
 * the test sends `mcp_reply` with that event's id.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "app/dispatcher.h"
#include "mcp/raw_http.h"
#include "mcp/server.h"
#include "storage/storage.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace fw {
namespace {

using namespace std::chrono_literals;

struct McpCommands : ::testing::Test {
    test::TempDir dir;
    test::FakeShell shell;
    app::SharedState state;
    app::AsyncRuntime runtime{4};
    // The dispatcher is built from the shell, state and runtime, so it is declared after them and
    // destroyed before them.
    app::Dispatcher dispatcher{&shell, state, runtime};
    // Port 0 lets the system pick a free port; the real number comes from port() once the server
    // is on.
    std::shared_ptr<mcp::Service> service = std::make_shared<mcp::Service>(mcp::ServiceOptions{0});
    std::shared_ptr<storage::Storage> store;

    void SetUp() override {
        auto opened = storage::open_storage(dir.path());
        ASSERT_TRUE(opened) << opened.error();
        store = *opened;
        state.put(store);
        state.put(service);
    }
    // Switches off while the shell and store are still alive; harmless for a test that never
    // switched on.
    void TearDown() override { call("main", "mcp", {{"enabled", false}}); }

    app::CommandResult call(std::string label, std::string command, json args = json::object()) {
        return app::dispatch_and_wait(dispatcher, {std::move(label), std::move(command), std::move(args)});
    }
    std::vector<test::EmittedEvent> events_named(const std::string& name) {
        std::vector<test::EmittedEvent> out;
        for (auto& e : shell.emitted())
            if (e.event == name) out.push_back(e);
        return out;
    }
};

TEST_F(McpCommands, OnlyTheMainWindowMaySwitchAndReply) {
    // "Main" differs from the allowed label in case alone, so labels are compared exactly.
    for (const char* label : {"pet", "preview-0", "Main"}) {
        auto r = call(label, "mcp", {{"enabled", true}});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), app::kMainOnly);
        EXPECT_EQ(call(label, "mcp_reply", {{"id", 1}, {"result", 1}}).error(), app::kMainOnly);
        EXPECT_EQ(call(label, "workshop_changed").error(), app::kMainOnly);
    }
    EXPECT_FALSE(service->held());
}

TEST_F(McpCommands, SwitchingRemembersTheChoiceInTheAppSection) {
    auto on = call("main", "mcp", {{"enabled", true}});
    ASSERT_TRUE(on) << on.error();
    EXPECT_EQ(*on, json({{"enabled", true}, {"url", service->url()}, {"error", ""}}));
    EXPECT_EQ(store->read_section("app")["mcpEnabled"], true);
    auto stored = json::parse(std::ifstream(store->settings_path()));
    EXPECT_EQ(stored["app"]["mcpEnabled"], true);

    // A null `enabled` asks for the state without changing it.
    auto query = call("main", "mcp", {{"enabled", nullptr}});
    EXPECT_EQ((*query)["enabled"], true);

    auto off = call("main", "mcp", {{"enabled", false}});
    EXPECT_EQ((*off)["enabled"], false);
    EXPECT_EQ(store->read_section("app")["mcpEnabled"], false);
}

TEST_F(McpCommands, ACallTravelsAsAnEventAndComesBackThroughMcpReply) {
    ASSERT_TRUE(call("main", "mcp", {{"enabled", true}}));
    int port = service->port();
    // The request blocks until its reply comes, so it needs a thread of its own while this one
    // plays the window.
    auto answer = std::async(std::launch::async, [port] {
        return mcp::test::raw_request(
            port, "POST", "/mcp", {{"Host", "127.0.0.1:" + std::to_string(port)}, {"Content-Type", "application/json"}},
            R"({"jsonrpc":"2.0","id":11,"method":"tools/list"})");
    });
    std::vector<test::EmittedEvent> calls;
    // Polls for at most 500 × 5 ms, about 2.5 seconds, and leaves as soon as the event is there.
    for (int i = 0; i < 500 && calls.empty(); ++i) {
        std::this_thread::sleep_for(5ms);
        calls = events_named("mcp-call");
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].label, std::optional<std::string>("main"));
    EXPECT_EQ(calls[0].payload["method"], "tools/list");

    // The reply carries the id from the event, not the client's 11.
    auto replied = call("main", "mcp_reply", {{"id", calls[0].payload["id"]}, {"result", {{"tools", json::array()}}}});
    ASSERT_TRUE(replied);
    EXPECT_TRUE(replied->is_null());
    auto response = answer.get();
    EXPECT_EQ(json::parse(response.body)["result"], json({{"tools", json::array()}}));
    // an id nobody waits for is accepted and ignored
    EXPECT_TRUE(call("main", "mcp_reply", {{"id", 424242}, {"result", 1}}));
}

TEST_F(McpCommands, RestoreTurnsTheServerBackOnFromTheStoredChoice) {
    // Writes the choice to the store alone; the server is still off until `restore` reads it.
    ASSERT_TRUE(store->patch_section("app", {{"mcpEnabled", true}}));
    auto restored = call("main", "mcp", {{"restore", true}});
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ((*restored)["enabled"], true);
}

TEST_F(McpCommands, WorkshopChangedBroadcastsTheSection) {
    ASSERT_TRUE(store->patch_section(
        "workshop", {{"_revision", "0"}, {"version", 1}, {"draft", json::object()}, {"works", json::array()}}));
    ASSERT_TRUE(call("main", "workshop_changed"));
    auto sent = events_named("workshop");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].label.has_value());
    // The section was patched in with revision "0" and is sent with "1", so the payload is what
    // the store holds now.
    EXPECT_EQ(sent[0].payload["_revision"], "1");

    // From here emitting fails, and the shell's text must come back unchanged as the command's
    // error.
    shell.fail_emit = "webview gone";
    auto failed = call("main", "workshop_changed");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "webview gone");
}

}  // namespace
}  // namespace fw
