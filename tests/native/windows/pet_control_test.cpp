/*
 * Sends `pet_control` and `preview` through the fixture and checks the answer together with the
 * events the shell recorded. A test first brings the pet into the state it needs, then calls the
 * command and looks events up by name, so a missing, doubled or misaddressed event shows.
 */
#include "windows/overlay_fixture.h"

using namespace fw;
using test::error_of;

namespace {

struct PetControl : test::OverlayFixture {
    app::CommandResult control(std::string action, json data = nullptr) {
        json args = {{"action", action}};
        // Null leaves the key out of the request, so a call with one argument tests absent data,
        // not an explicit null.
        if (!data.is_null()) args["data"] = data;
        return call("main", "pet_control", args);
    }
};

TEST_F(PetControl, ActionByPetAliveTable) {
    struct Case {
        const char* action;
        bool alive;
        const char* error;  // nullptr: null answer
        bool emitted;
    };
    // Without a live pet `input` and `window-pose` are dropped with a null answer, while `action`
    // is an error. Names match by case, so `Input` is unknown.
    const Case cases[] = {
        {"input", true, nullptr, true},         {"input", false, nullptr, false},
        {"action", true, nullptr, true},        {"action", false, "请先开启桌面宠物", false},
        {"idle-done", true, nullptr, true},     {"life-state", true, nullptr, true},
        {"window-pose", false, nullptr, false}, {"task-overlay", true, nullptr, true},
        {"dance", true, "未知宠物操作", false}, {"Input", true, "未知宠物操作", false},
    };
    for (auto& c : cases) {
        if (c.alive)
            ASSERT_TRUE(show_pet({{"petType", "cat"}}));
        else
            ASSERT_TRUE(
                display({{"kind", "pet"}, {"enabled", false}, {"warm", true}, {"options", {{"petType", "cat"}}}}));
        // Opening or warming the pet also goes through the shell; without this its events could be
        // counted as the command's.
        shell.clear_operations();
        auto r = control(c.action, {{"type", "tap"}});
        if (c.error)
            EXPECT_EQ(error_of(r), c.error) << c.action;
        else
            EXPECT_EQ(r ? *r : json("error"), nullptr) << c.action;
        auto sent = events(c.action);
        EXPECT_EQ(sent.size(), c.emitted ? 1u : 0u) << c.action << " alive " << c.alive;
        if (c.emitted) {
            EXPECT_EQ(sent[0].label, "pet") << c.action;
            EXPECT_EQ(sent[0].payload, (json{{"type", "tap"}}));
        }
    }
}

TEST_F(PetControl, KickReachesTheWidgetWithoutAPet) {
    auto r = control("kick");
    ASSERT_TRUE(r);
    // The action `kick` goes out under the event name `impact`, and no window was opened for it
    // first.
    auto sent = events("impact");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].label, "widget");
    EXPECT_EQ(sent[0].payload, (json{{"kick", true}}));
}

TEST_F(PetControl, AbsentDataIsNullAndEmitFailuresAreAnswered) {
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    ASSERT_TRUE(control("life-state"));
    EXPECT_EQ(events("life-state").at(0).payload, nullptr);
    // The failure stays set, so it meets both the pet's event and the widget's.
    shell.fail_emit = "channel closed";
    EXPECT_EQ(error_of(control("input", {{"type", "clear"}})), "channel closed");
    EXPECT_EQ(error_of(control("kick")), "channel closed");
}

TEST_F(PetControl, OnlyTheMainWindow) {
    EXPECT_EQ(error_of(call("pet", "pet_control", {{"action", "kick"}})), "仅主窗口可使用该功能");
    EXPECT_EQ(error_of(call("pet", "preview", {{"config", json::object()}})), "仅主窗口可使用该功能");
}

TEST_F(PetControl, PreviewWrapsTheConfigurationInAnArray) {
    json config = {{"id", "cat.headwear.crown"}, {"scale", 1.2}};
    ASSERT_TRUE(call("main", "preview", {{"config", config}}));
    auto sent = events("accessory-preview");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].label, "pet");
    EXPECT_EQ(sent[0].payload, json::array({config}));
}

}  // namespace
