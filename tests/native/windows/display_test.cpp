/*
 * Sends "display" commands through the overlay fixture and checks what they do to a simulated
 * shell: which windows exist, which operations ran in which order, which events were sent, and
 * which options the shared overlay state keeps. Pet, widget and skin each have a path for a new
 * window, for an update of a living one and for disabling, and most tests go through two of these
 * in a row. State carries over between the calls of a test, so clear_operations() comes before the
 * call under test; it empties the recorded events along with the operations. Errors are provoked
 * by naming an operation in fail_ops or by taking the primary monitor away.
 */
#include "windows/overlay_fixture.h"
#include "windows/overlay/overlay_windows.h"

using namespace fw;
using test::error_of;

namespace {

struct Display : test::OverlayFixture {};

// The revision counts up from a stored whole number, so 41 gives 42. Missing, negative, fractional
// or text values start again at 1; -3 does not become -2.
TEST(StartupRevision, NextOfStoredOptions) {
    struct Case {
        json stored;
        json next;
    };
    const Case cases[] = {
        {nullptr, 1},
        {json::object(), 1},
        {{{"startupRevision", 0}}, 1},
        {{{"startupRevision", 41}}, 42},
        {{{"startupRevision", -3}}, 1},
        {{{"startupRevision", 2.5}}, 1},
        {{{"startupRevision", "7"}}, 1},
    };
    for (auto& c : cases) {
        auto next = windows::overlay::next_startup_revision(c.stored);
        EXPECT_EQ(next, c.next) << c.stored.dump();
        // Needed beside the comparison, because json treats 1 and 1.0 as equal.
        EXPECT_TRUE(next.is_number_integer()) << c.stored.dump();
    }
}

TEST_F(Display, ScaleClampGivesTheLogicalWindowSize) {
    struct Case {
        json scale;
        double width, height;
    };
    // The base size is 420 x 360 and the scale is held between 0.7 and 3: 5 gives 3 * 420 = 1260,
    // and 0.2 gives 0.7 * 420 = 294. The text "2" is not taken as a number and counts as 1, like a
    // missing scale.
    const Case cases[] = {{5, 1260, 1080}, {0.2, 294, 252}, {"2", 420, 360}, {1.5, 630, 540}, {nullptr, 420, 360}};
    for (auto& c : cases) {
        json options = {{"petType", "cat"}};
        // A null in the table means the key is left out altogether.
        if (!c.scale.is_null()) options["overallScale"] = c.scale;
        ASSERT_TRUE(show_pet(options)) << c.scale.dump();
        auto pet = shell.window("pet");
        ASSERT_TRUE(pet);
        EXPECT_DOUBLE_EQ(pet->options.width, c.width) << c.scale.dump();
        EXPECT_DOUBLE_EQ(pet->options.height, c.height) << c.scale.dump();
        // Closes the pet so that the next scale meets a new window and not a resize of the old
        // one.
        ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"options", options}}));
        EXPECT_FALSE(shell.window("pet"));
    }
}

TEST_F(Display, NewPetWindowIsAHiddenClickThroughOverlayAtTheBottomRight) {
    ASSERT_TRUE(show_pet({{"petType", "dog"}, {"showSantaHat", true}}));
    auto pet = shell.window("pet");
    ASSERT_TRUE(pet);
    const auto& o = pet->options;
    // A dog uses the cat page too; the type in the query tells them apart.
    EXPECT_EQ(o.url, "pages/pets/cat/desktop/cat-desktop.html?petType=dog");
    EXPECT_TRUE(o.transparent && o.always_on_top && o.skip_taskbar && o.visible_on_all_workspaces);
    EXPECT_FALSE(o.decorations || o.shadow || o.resizable || o.visible || o.focus || o.focusable);
    EXPECT_TRUE(o.ignore_cursor_events);
    EXPECT_FALSE(pet->visible);
    // 1920 - (420 + 16), 1040 - (360 + 16)
    EXPECT_EQ(pet->position, (shell::PhysicalPosition{1484, 664}));
    EXPECT_TRUE(overlays->pet_alive);
    auto stored = overlays->pet_options.get();
    EXPECT_EQ(stored["enabled"], true);
    // Stored under another key than the one sent: "showSantaHat" becomes "santaHat".
    EXPECT_EQ(stored["santaHat"], true);
    EXPECT_EQ(stored["startupRevision"], 1);
}

TEST_F(Display, PlacementSaturatesAtTheWorkAreaCorner) {
    // The area is smaller than the pet with its margin: 100 + 300 - 436 = -36 and 50 + 200 - 376 =
    // -126. Both lie before the area's corner, so the position stops at 100,50.
    shell.monitor_list[0].work_area = {{100, 50}, {300, 200}};
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    EXPECT_EQ(shell.window("pet")->position, (shell::PhysicalPosition{100, 50}));
}

TEST_F(Display, EachCallWritesTheNextRevisionEvenWhenConcurrent) {
    // The window must exist first: creating it writes revision 1 and sends no "options" event, so
    // the six events counted below come from the updates.
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    std::vector<std::future<app::CommandResult>> calls;
    for (int i = 0; i < 6; ++i)
        calls.push_back(std::async(std::launch::async, [&] { return show_pet({{"petType", "cat"}}); }));
    for (auto& c : calls)
        ASSERT_TRUE(c.get());
    // One creation and six updates; a lost update between two threads would leave a lower number.
    EXPECT_EQ(revision(), 7);
    // Every update of a living window broadcast the stored options.
    auto sent = events("options");
    ASSERT_EQ(sent.size(), 6u);
    // The events carry 2 to 7 in order, so writing a revision and sending it must not be
    // interleaved with another call.
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].payload["startupRevision"], i + 2);
}

TEST_F(Display, OnlyAWarmCatIsKept) {
    ASSERT_TRUE(show_pet({{"petType", "dog"}}));
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"warm", true}, {"options", {{"petType", "dog"}}}}));
    EXPECT_FALSE(shell.window("pet")) << "a warm dog is destroyed";

    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    // Sets leftovers of a drag and of playback, to see that hiding the warm cat clears them.
    overlays->set_grab_offset(std::pair{3.0, 4.0});
    overlays->playback_status.set({{"x", 1}});
    shell.clear_operations();
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"warm", true}, {"options", {{"petType", "cat"}}}}));
    auto pet = shell.window("pet");
    ASSERT_TRUE(pet) << "a warm cat stays";
    // The window stays, but counts as not alive while it is hidden.
    EXPECT_FALSE(overlays->pet_alive);
    EXPECT_FALSE(overlays->grab_offset());
    EXPECT_TRUE(overlays->playback_status.get().is_null());
    EXPECT_TRUE(did("pet.hide"));
    EXPECT_TRUE(did("pet.set_ignore_cursor_events true"));
    EXPECT_EQ(overlays->pet_options.get()["enabled"], false);
}

TEST_F(Display, DisablingWithoutWarmKeepsTheStoredOptions) {
    ASSERT_TRUE(show_pet({{"petType", "cat"}, {"a", 1}}));
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"options", {{"petType", "cat"}, {"a", 2}}}}));
    EXPECT_FALSE(shell.window("pet"));
    // The options sent with a plain disable are not stored: "a" stays 1 and does not become 2.
    EXPECT_EQ(overlays->pet_options.get()["a"], 1);
}

TEST_F(Display, ScaleChangeResizesWithoutHidingTypeChangeHidesAndReloads) {
    ASSERT_TRUE(show_pet({{"petType", "cat"}, {"overallScale", 1}}));
    auto pet = shell.window("pet");
    // The size is set in physical pixels, so the monitor's scale multiplies with the pet's: 420 *
    // 2 * 2 = 1680 and 360 * 2 * 2 = 1440.
    pet->scale = 2.0;
    shell.clear_operations();
    ASSERT_TRUE(show_pet({{"petType", "cat"}, {"overallScale", 2}}));
    EXPECT_TRUE(did("pet.set_size 1680x1440"));
    EXPECT_FALSE(did("pet.hide"));
    EXPECT_EQ(events("options").size(), 1u);

    shell.clear_operations();
    ASSERT_TRUE(show_pet({{"petType", "dog"}, {"overallScale", 2}}));
    EXPECT_TRUE(did("pet.hide"));
    EXPECT_TRUE(did("pet.navigate pages/pets/cat/desktop/cat-desktop.html?petType=dog"));
    // The page is loaded anew for the other type, so no event goes to it.
    EXPECT_TRUE(events("options").empty());
}

TEST_F(Display, OptionsMustBeAnObject) {
    EXPECT_EQ(error_of(show_pet(json::array())), "缺少窗口参数");
    EXPECT_EQ(error_of(display({{"kind", "widget"}, {"enabled", true}, {"options", 3}})), "缺少窗口参数");
    EXPECT_FALSE(shell.window("pet"));
}

TEST_F(Display, UnknownKindsAndOtherCallersAreRefused) {
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    shell.clear_operations();
    EXPECT_EQ(error_of(display({{"kind", "bowl"}, {"enabled", true}, {"options", json::object()}})), "未知窗口");
    // Kinds are matched with their case, as "Pet" shows.
    EXPECT_EQ(error_of(display({{"kind", "Pet"}, {"enabled", true}, {"options", json::object()}})), "未知窗口");
    // The first argument is the calling window's label; the pet's own window may not use this
    // command.
    EXPECT_EQ(error_of(call("pet", "display", {{"kind", "pet"}, {"enabled", true}, {"options", json::object()}})),
              "仅主窗口可使用该功能");
    EXPECT_TRUE(shell.operations().empty());
}

TEST_F(Display, AFailedPlacementQueryLeavesNoLiveWindowBehind) {
    // The size is asked for after the window has been created, so the failure has to undo the
    // creation as well.
    shell.fail_ops["pet.outer_size"] = "size query failed";
    EXPECT_EQ(error_of(show_pet({{"petType", "cat"}})), "size query failed");
    EXPECT_FALSE(shell.window("pet"));
    EXPECT_FALSE(overlays->pet_alive);
    // The next call starts afresh.
    shell.fail_ops.clear();
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    EXPECT_TRUE(overlays->pet_alive);
}

TEST_F(Display, NoPrimaryMonitorSkipsThePetPlacement) {
    // Without a primary monitor the pet is still created and keeps the position 0,0; the skin, by
    // contrast, fails in that case.
    shell.primary_index.reset();
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    EXPECT_EQ(shell.window("pet")->position, (shell::PhysicalPosition{0, 0}));
}

TEST_F(Display, WidgetReloadsForAnotherPetElseSendsSettings) {
    // The pet id in the settings decides what an update does: the same id gets a "settings" event,
    // another id reloads the page and gets none.
    ASSERT_TRUE(display(
        {{"kind", "widget"}, {"enabled", true}, {"options", {{"settings", {{"petId", "a"}}}, {"overallScale", 2}}}}));
    auto widget = shell.window("widget");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->options.url, "renderers/widgets/index.html");
    EXPECT_DOUBLE_EQ(widget->options.width, 840);
    EXPECT_TRUE(widget->options.always_on_top && widget->options.visible_on_all_workspaces);

    ASSERT_TRUE(
        display({{"kind", "widget"}, {"enabled", true}, {"options", {{"settings", {{"petId", "a"}, {"k", 1}}}}}}));
    auto sent = events("settings");
    ASSERT_EQ(sent.size(), 1u);
    // The event carries the settings alone, not the options around them.
    EXPECT_EQ(sent[0].payload, (json{{"petId", "a"}, {"k", 1}}));

    shell.clear_operations();
    ASSERT_TRUE(display({{"kind", "widget"}, {"enabled", true}, {"options", {{"settings", {{"petId", "b"}}}}}}));
    EXPECT_TRUE(did("widget.navigate renderers/widgets/index.html"));
    EXPECT_TRUE(events("settings").empty());

    ASSERT_TRUE(display({{"kind", "widget"}, {"enabled", false}, {"options", nullptr}}));
    EXPECT_FALSE(shell.window("widget"));
    // Disabling with null options closes the window and leaves the stored options as they were.
    EXPECT_EQ(overlays->widget_options.get()["settings"]["petId"], "b");
}

TEST_F(Display, SkinLayerIsPlacedOverTheMonitorAndAttachedBehindTheIcons) {
    json options = {{"activeSkin", "stickers"}};
    ASSERT_TRUE(display({{"kind", "skin"}, {"enabled", true}, {"options", options}}));
    auto skin = shell.window("skin");
    ASSERT_TRUE(skin);
    EXPECT_FALSE(skin->options.always_on_top);
    EXPECT_FALSE(skin->options.visible_on_all_workspaces);
    auto ops = shell.operations();
    // The order is part of the contract: click-through, position and size are set before the
    // window is shown, and it is attached last. The skin covers the whole monitor, 1920x1080, not
    // just the work area.
    std::vector<std::string> expected = {"skin.set_ignore_cursor_events true", "skin.set_position 0,0",
                                         "skin.set_size 1920x1080", "skin.show",
                                         "skin.attach_behind_desktop_icons 0,0 1920x1080"};
    auto first = std::find(ops.begin(), ops.end(), expected[0]);
    ASSERT_NE(first, ops.end());
    EXPECT_EQ(std::vector<std::string>(first, first + expected.size()), expected);
    EXPECT_TRUE(events("skin-change").empty()) << "a new skin page reads its options itself";
    // Sent to the pet for a skin without snow too, with false.
    auto snow = events("snow-enabled");
    ASSERT_EQ(snow.size(), 1u);
    EXPECT_EQ(snow[0].label, "pet");
    EXPECT_EQ(snow[0].payload, false);
    EXPECT_EQ(overlays->skin_options.get(), options);

    // An existing skin window is re-attached only for an apply.
    shell.clear_operations();
    // Without an "applyId" the living page just gets a "skin-change"; with one, as below, the
    // window is shown and attached again.
    ASSERT_TRUE(display({{"kind", "skin"}, {"enabled", true}, {"options", {{"activeSkin", "stickers"}}}}));
    EXPECT_FALSE(did("skin.attach_behind_desktop_icons 0,0 1920x1080"));
    EXPECT_EQ(events("skin-change").size(), 1u);
    shell.clear_operations();
    ASSERT_TRUE(display({{"kind", "skin"}, {"enabled", true}, {"options", {{"applyId", "x"}}}}));
    EXPECT_TRUE(did("skin.show"));
    EXPECT_TRUE(did("skin.attach_behind_desktop_icons 0,0 1920x1080"));
}

TEST_F(Display, SnowLayerFollowsTheChristmasSkin) {
    json snow_on = {{"activeSkin", "christmas-snow"}, {"christmasSnow", {{"buddySnow", true}}}};
    ASSERT_TRUE(display({{"kind", "skin"}, {"enabled", true}, {"options", snow_on}}));
    auto snow = shell.window("snow");
    ASSERT_TRUE(snow);
    EXPECT_EQ(snow->options.url, "pages/desktop-skin/desktop.html?layer=snow");
    EXPECT_TRUE(snow->options.always_on_top);
    EXPECT_TRUE(snow->options.ignore_cursor_events);
    EXPECT_TRUE(snow->visible);
    // The snow layer fills the work area, 1040 high, where the skin takes the monitor's full 1080.
    EXPECT_EQ(snow->size, (shell::PhysicalSize{1920, 1040}));
    EXPECT_EQ(events("snow-enabled").back().payload, true);

    // The same skin again moves the layer and tells it.
    shell.monitor_list[0].work_area = {{0, 40}, {1920, 1000}};
    ASSERT_TRUE(display({{"kind", "skin"}, {"enabled", true}, {"options", snow_on}}));
    EXPECT_EQ(snow->position, (shell::PhysicalPosition{0, 40}));
    // One broadcast reaches both layers.
    auto told = events("skin-change");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].payload, snow_on);

    // Disabled: both layers go and the pet is told there is no snow.
    ASSERT_TRUE(display({{"kind", "skin"}, {"enabled", false}, {"options", snow_on}}));
    EXPECT_FALSE(shell.window("snow"));
    EXPECT_FALSE(shell.window("skin"));
    // The options still ask for snow, but a disabled skin overrides them.
    EXPECT_EQ(events("snow-enabled").back().payload, false);
}

TEST_F(Display, SkinWithoutAMonitorFailsAfterStoringTheOptions) {
    shell.primary_index.reset();
    EXPECT_EQ(error_of(display({{"kind", "skin"}, {"enabled", true}, {"options", {{"a", 1}}}})), "未找到桌面");
    // The options are stored before the monitor is looked up, so they survive the error.
    EXPECT_EQ(overlays->skin_options.get(), (json{{"a", 1}}));
}

TEST_F(Display, AFailedAttachRemovesBothLayers) {
    shell.fail_ops["skin.attach_behind_desktop_icons"] = "找不到桌面宿主";
    // A skin with snow, so that the failure has both layers to account for.
    json on = {{"activeSkin", "christmas-snow"}};
    EXPECT_EQ(error_of(display({{"kind", "skin"}, {"enabled", true}, {"options", on}})), "找不到桌面宿主");
    EXPECT_FALSE(shell.window("skin"));
    EXPECT_FALSE(shell.window("snow"));

    // On an existing window the apply's attach error is answered and no
    // skin-change is sent.
    shell.fail_ops.clear();
    // Sets up a skin window that is already attached, because a failure there is treated
    // differently from one on a new window.
    ASSERT_TRUE(display({{"kind", "skin"}, {"enabled", true}, {"options", {{"activeSkin", "stickers"}}}}));
    shell.fail_ops["skin.attach_behind_desktop_icons"] = "无法附加桌面窗口";
    shell.clear_operations();
    EXPECT_EQ(error_of(display({{"kind", "skin"}, {"enabled", true}, {"options", {{"applyId", "2"}}}})),
              "无法附加桌面窗口");
    EXPECT_TRUE(events("skin-change").empty());
    EXPECT_TRUE(shell.window("skin")) << "an existing layer stays";
}

}  // namespace
