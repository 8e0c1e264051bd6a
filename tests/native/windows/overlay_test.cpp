/*
 * Checks the "overlay" and "playback" commands that the pet, widget, skin and snow windows send,
 * after "display" from the main window has set those windows up. The pet's options carry a
 * startupRevision that grows with each show, and the page quotes it in "show", "ready" and
 * "failed" so that answers about older options can be told apart. A pet is either live or warm; a
 * warm one has a window but takes part in little more than loading. What the pet does is passed on
 * to the main window or the snow layer as events.
 */
#include "windows/overlay_fixture.h"

using namespace fw;
using test::error_of;

namespace {

// Showing the pet here uses up revision 1, so a test that shows it again works with revision 2.
struct Overlay : test::OverlayFixture {
    void SetUp() override { ASSERT_TRUE(show_pet({{"petType", "cat"}})); }
};

TEST_F(Overlay, LabelByActionTable) {
    ASSERT_TRUE(display({{"kind", "widget"}, {"enabled", true}, {"options", {{"w", 1}}}}));
    // Set directly, without opening a skin window: "init" for skin and for snow both read these
    // same options.
    overlays->skin_options.set({{"s", 1}});
    struct Case {
        const char* label;
        const char* action;
        const char* error;  // nullptr: succeeds
    };
    const Case cases[] = {
        {"main", "init", "不支持的窗口"},
        {"food", "init", "不支持的窗口"},
        {"preview-1", "init", "不支持的窗口"},
        {"skin", "init", nullptr},
        {"snow", "init", nullptr},
        {"skin", "rendered", nullptr},
        {"snow", "rendered", "不支持的窗口"},
        {"skin", "show", "不支持的窗口"},
        {"pet", "init", nullptr},
        {"widget", "init", nullptr},
        {"widget", "move", "未知窗口操作"},
        {"pet", "widget-pointer", "未知窗口操作"},
        {"pet", "jump", "未知窗口操作"},
        {"widget", "show", nullptr},
        {"pet", "release", nullptr},
    };
    for (auto& c : cases) {
        auto r = overlay(c.label, c.action);
        if (c.error)
            EXPECT_EQ(error_of(r), c.error) << c.label << " " << c.action;
        else
            EXPECT_TRUE(r) << c.label << " " << c.action << ": " << error_of(r);
    }
    EXPECT_EQ(*overlay("skin", "init"), (json{{"s", 1}}));
    EXPECT_EQ(*overlay("snow", "init"), (json{{"s", 1}}));
    EXPECT_EQ((*overlay("pet", "init"))["startupRevision"], 1);
    EXPECT_EQ(*overlay("widget", "init"), (json{{"w", 1}}));
    ASSERT_TRUE(overlay("skin", "rendered", {{"n", 2}}));
    // Two events, because the table above already sent "rendered" from skin once without a value.
    // The one with the payload is the second.
    auto rendered = events("stickers-rendered");
    ASSERT_EQ(rendered.size(), 2u);
    EXPECT_EQ(rendered[1].label, "main");
    EXPECT_EQ(rendered[1].payload, (json{{"n", 2}}));
}

TEST_F(Overlay, ShowHandshakeShowsOnlyTheCurrentRevisionOfALivePet) {
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));  // revision 2
    auto pet = shell.window("pet");
    EXPECT_EQ(*overlay("pet", "show", 1), nullptr) << "stale revision";
    EXPECT_FALSE(pet->visible);
    // The string "2" is not equal to the number 2. A refused show is no error: it gives null,
    // while a real one gives true.
    EXPECT_EQ(*overlay("pet", "show", "2"), nullptr) << "only JSON equality counts";
    EXPECT_EQ(*overlay("pet", "show", 2), true);
    EXPECT_TRUE(pet->visible);

    // Warm (not live): the current revision is not shown.
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"warm", true}, {"options", {{"petType", "cat"}}}}));
    EXPECT_FALSE(pet->visible);
    // revision() supplies the current number, so the refusal can only come from the pet not being
    // live.
    EXPECT_EQ(*overlay("pet", "show", revision()), nullptr);
    EXPECT_FALSE(pet->visible);
}

TEST_F(Overlay, ShowBeforeThePageIsReadyAndAStaleReadyResendsTheOptions) {
    // "show" may come before "ready": it shows all the same.
    EXPECT_EQ(*overlay("pet", "show", 1), true);
    // Moves the current revision on to 2. The page still reports 1 below, so it has to be sent the
    // new options; when it reports 2, nothing is resent.
    ASSERT_TRUE(show_pet({{"petType", "cat"}, {"x", 1}}));  // revision 2 while the page prepared 1
    shell.clear_operations();
    ASSERT_TRUE(overlay("pet", "ready", 1));
    auto sent = events("options");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload["startupRevision"], 2);
    EXPECT_EQ(sent[0].payload["x"], 1);
    // "ready" also tells the page whether it snows on the pet, which is false here because no skin
    // has been set.
    EXPECT_EQ(events("snow-enabled").size(), 1u);
    EXPECT_EQ(events("snow-enabled")[0].payload, false);

    shell.clear_operations();
    ASSERT_TRUE(overlay("pet", "ready", 2));
    EXPECT_TRUE(events("options").empty());
}

TEST_F(Overlay, ReadyTellsThePetAboutBuddySnow) {
    // Both parts are set for the answer to be true: the active skin is the snow one and its
    // buddySnow option is on.
    ASSERT_TRUE(display({{"kind", "skin"},
                         {"enabled", true},
                         {"options", {{"activeSkin", "christmas-snow"}, {"christmasSnow", {{"buddySnow", true}}}}}}));
    shell.clear_operations();
    ASSERT_TRUE(overlay("pet", "ready", 1));
    EXPECT_EQ(events("snow-enabled").at(0).payload, true);
}

TEST_F(Overlay, WarmPetOnlyAnswersInitReadyAndFailed) {
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"warm", true}, {"options", {{"petType", "cat"}}}}));
    shell.cursor = shell::PhysicalPosition{500, 500};
    shell.clear_operations();
    // "jump" is an unknown action, yet it gives null like the others and not an error. A pet that
    // is not live is turned away before the action is looked up.
    for (const char* action : {"show", "grab", "move", "hover", "idle", "activity", "snow-surface", "jump"})
        EXPECT_EQ(*overlay("pet", action, json{{"x", 1}}), nullptr) << action;
    EXPECT_TRUE(shell.emitted().empty());
    // The ignored "grab" must leave no offset behind, or a drag could start from it once the pet
    // is live.
    EXPECT_FALSE(overlays->grab_offset());
    EXPECT_EQ((*overlay("pet", "init"))["enabled"], false);
}

TEST_F(Overlay, FailureReportsByRevision) {
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));  // revision 2
    // Revision 1 is out of date, so this failure belongs to options that have been replaced and
    // must not close the current pet.
    ASSERT_TRUE(overlay("pet", "failed", {{"revision", 1}}));
    EXPECT_TRUE(shell.window("pet")) << "a stale report is ignored";
    EXPECT_TRUE(overlays->pet_alive);

    // A report without a revision counts as current. Without a message the main window gets the
    // general text.
    ASSERT_TRUE(overlay("pet", "failed", json::object()));
    EXPECT_FALSE(shell.window("pet"));
    EXPECT_FALSE(overlays->pet_alive);
    auto errors = events("overlay-error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].label, "main");
    EXPECT_EQ(errors[0].payload, "宠物加载失败，请检查 WebGL 支持");
}

TEST_F(Overlay, FailureWithAMessageAndFromAWarmWindow) {
    ASSERT_TRUE(overlay("pet", "failed", {{"message", "模型损坏"}, {"revision", 1}}));
    EXPECT_EQ(events("overlay-error").at(0).payload, "桌宠外观加载失败：模型损坏");

    // A warm window that fails is closed without an error for the brain.
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"warm", true}, {"options", {{"petType", "cat"}}}}));
    ASSERT_TRUE(shell.window("pet"));
    shell.clear_operations();
    // Uses the current revision, as a stale one would be ignored and the window would stay open.
    ASSERT_TRUE(overlay("pet", "failed", {{"revision", revision()}}));
    EXPECT_FALSE(shell.window("pet"));
    EXPECT_TRUE(events("overlay-error").empty());
}

TEST_F(Overlay, WidgetFailureIsToldApartFromThePets) {
    ASSERT_TRUE(display({{"kind", "widget"}, {"enabled", true}, {"options", json::object()}}));
    ASSERT_TRUE(overlay("widget", "failed", {{"message", "坏了"}}));
    EXPECT_FALSE(shell.window("widget"));
    EXPECT_TRUE(shell.window("pet"));
    EXPECT_TRUE(overlays->pet_alive) << "the widget's failure does not touch the pet";
    auto errors = events("overlay-error");
    ASSERT_EQ(errors.size(), 1u);
    // The widget's error is an object with a source, while the pet's is a plain string, so the
    // receiver has to handle both forms.
    EXPECT_EQ(errors[0].payload, (json{{"source", "widget"}, {"message", "桌宠外观加载失败：坏了"}}));
}

TEST_F(Overlay, DragMovesThePetWithTheCursor) {
    auto pet = shell.window("pet");
    // Grabbing at cursor (1100, 650) gives an offset of (100, 50). The cursor at (-50, 20) then
    // puts the pet at (-150, -30).
    pet->position = {1000, 600};
    shell.cursor = shell::PhysicalPosition{1100, 650};
    ASSERT_TRUE(overlay("pet", "move"));
    EXPECT_EQ(pet->position, (shell::PhysicalPosition{1000, 600})) << "no grab yet";

    ASSERT_TRUE(overlay("pet", "grab"));
    EXPECT_EQ(events("pet-grab").at(0).label, "main");
    shell.cursor = shell::PhysicalPosition{-50, 20};
    ASSERT_TRUE(overlay("pet", "move"));
    EXPECT_EQ(pet->position, (shell::PhysicalPosition{-150, -30})) << "negative positions are kept";

    // Drops the offset, so the next move has nothing to follow even though the cursor has jumped
    // to (0, 0).
    ASSERT_TRUE(overlay("pet", "release"));
    shell.cursor = shell::PhysicalPosition{0, 0};
    ASSERT_TRUE(overlay("pet", "move"));
    EXPECT_EQ(pet->position, (shell::PhysicalPosition{-150, -30}));
}

TEST_F(Overlay, HoverTakesTheCursorOnlyForTrue) {
    auto pet = shell.window("pet");
    // Each pair holds the value sent and whether the window then lets clicks through. Only JSON
    // true makes the pet take the cursor; 1 and "true" do not count.
    const std::pair<json, bool> cases[] = {{true, false}, {1, true}, {"true", true}, {false, true}, {nullptr, true}};
    for (auto& [value, click_through] : cases) {
        ASSERT_TRUE(overlay("pet", "hover", value.is_null() ? json(nullptr) : value));
        EXPECT_EQ(pet->options.ignore_cursor_events, click_through) << value.dump();
    }
}

TEST_F(Overlay, RelaysOfThePetToTheMainWindow) {
    ASSERT_TRUE(overlay("pet", "idle", {{"token", "t"}, {"id", "nap"}, {"seconds", 5}}));
    ASSERT_TRUE(overlay("pet", "activity", {{"happy", true}}));
    ASSERT_TRUE(overlay("pet", "playback", {{"plan", "p"}}));
    EXPECT_EQ(events("pet-idle").at(0).payload["id"], "nap");
    EXPECT_EQ(events("pet-idle").at(0).label, "main");
    EXPECT_EQ(events("activity").at(0).payload, (json{{"happy", true}}));
    // The pet's last playback report is stored as it came and can be read from other windows too,
    // here from a bowl.
    auto pb = *call("food", "playback");
    EXPECT_EQ(pb, (json{{"enabled", true}, {"status", {{"plan", "p"}}}}));
}

TEST_F(Overlay, SnowSurfaceGoesToTheSnowLayerAsBuddy) {
    // A value that is not an object is dropped without an error, since there is no place in it to
    // set the type.
    ASSERT_TRUE(overlay("pet", "snow-surface", 3));
    EXPECT_TRUE(events("skin-pointer").empty());
    ASSERT_TRUE(overlay("pet", "snow-surface", {{"x", 1}, {"type", "pet"}}));
    auto sent = events("skin-pointer");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].label, "snow");
    // The type is overwritten: the pet sent "pet", but the snow layer receives "buddy". The other
    // fields pass unchanged.
    EXPECT_EQ(sent[0].payload, (json{{"x", 1}, {"type", "buddy"}}));
}

TEST_F(Overlay, WidgetPointerFitsTheMonitorUnderTheCursor) {
    shell.monitor_list.push_back({"right", {{1920, 0}, {1280, 1024}}, {{1920, 0}, {1280, 1000}}, 1.0});
    ASSERT_TRUE(display({{"kind", "widget"}, {"enabled", true}, {"options", json::object()}}));
    // The result is the cursor's share of its monitor: u = (2560 - 1920) / 1280 = 0.5 and v = 256
    // / 1024 = 0.25. The height is the full 1024, not the work area's 1000, and the widget window
    // is moved to cover that same monitor.
    shell.cursor = shell::PhysicalPosition{1920 + 640, 256};
    auto r = overlay("widget", "widget-pointer");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, (json{{"u", 0.5}, {"v", 0.25}}));
    auto widget = shell.window("widget");
    EXPECT_EQ(widget->position, (shell::PhysicalPosition{1920, 0}));
    EXPECT_EQ(widget->size, (shell::PhysicalSize{1280, 1024}));

    // This point lies on neither monitor, and the call fails rather than falling back to the
    // primary one.
    shell.cursor = shell::PhysicalPosition{-10, -10};
    EXPECT_EQ(error_of(overlay("widget", "widget-pointer")), "无法定位光标所在屏幕");
}

TEST_F(Overlay, PlaybackBeforeAnyReportAndWithoutAPet) {
    // "enabled" follows the pet's state, while "status" stays null until the pet has reported
    // something.
    EXPECT_EQ(*call("pet", "playback"), (json{{"enabled", true}, {"status", nullptr}}));
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"options", {{"petType", "cat"}}}}));
    EXPECT_EQ(*call("main", "playback"), (json{{"enabled", false}, {"status", nullptr}}));
}

}  // namespace
