/*
 * Runs the tracking loop by hand, one pass at a time, against the fixture's probe and shell.
 * `pass` returns the pause before the next one: 16 ms while an overlay needs the pointer, 200 ms
 * when none does. Between passes the tests alter the probe or a window directly, then read what
 * the shell recorded.
 */
#include "windows/overlay_fixture.h"
#include "windows/tracking/tracking_loop.h"

using namespace fw;
using namespace std::chrono_literals;

namespace {

struct Loop : test::OverlayFixture {};

TEST_F(Loop, RestsWithoutOverlaysAndSamplesWhileThePetLives) {
    windows::tracking::TrackingLoop loop(shell, overlays);
    EXPECT_EQ(loop.pass(), 200ms);
    EXPECT_EQ(probe->pointer_reads, 0) << "nothing is read while no overlay exists";

    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    auto pet = shell.window("pet");
    // No page runs here to ask for `show`, and a hidden pet would let the loop rest.
    pet->visible = true;
    // The pet is 420 x 360 at (1484, 664), so these offsets are 210 / 420 = 0.5 and 90 / 360 =
    // 0.25.
    probe->pointer_state = {1484 + 210, 664 + 90, false, false, {}};
    probe->tick = 5;
    shell.clear_operations();
    EXPECT_EQ(loop.pass(), 16ms);
    auto names = [&] {
        std::vector<std::string> out;
        for (auto& e : shell.emitted())
            out.push_back(e.event);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"desktop-active", "pet-pointer", "cursor", "input"}));
    EXPECT_EQ(events("cursor").at(0).payload, (json{{"u", 0.5}, {"v", 0.25}}));

    shell.clear_operations();
    loop.pass();
    EXPECT_TRUE(shell.emitted().empty()) << "a still pointer sends nothing";

    // The pet is moved by the brain under the still pointer: hover must follow.
    pet->position.x -= 210;
    loop.pass();
    // The pet moved 210 left, so the pointer is now 420 of 420 pixels in.
    EXPECT_EQ(events("cursor").at(0).payload, (json{{"u", 1.0}, {"v", 0.25}}));

    // A pointer read error skips the pass.
    shell.clear_operations();
    probe->pointer_error = "gone";
    // The pointer moves as well, so the silence comes from the error and not from stillness.
    probe->pointer_state.x += 5;
    EXPECT_EQ(loop.pass(), 16ms);
    EXPECT_TRUE(shell.emitted().empty());
}

TEST_F(Loop, AMinimisedOrHiddenPetRestsTheLoopUnlessAWidgetNeedsIt) {
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    auto pet = shell.window("pet");
    pet->visible = true;
    windows::tracking::TrackingLoop loop(shell, overlays);
    probe->pointer_state = {100, 100, false, false, {}};
    EXPECT_EQ(loop.pass(), 16ms);
    pet->minimized = true;
    EXPECT_EQ(loop.pass(), 200ms) << "minimised";
    pet->minimized = false;
    pet->visible = false;
    EXPECT_EQ(loop.pass(), 200ms) << "hidden";
    pet->visible = true;
    EXPECT_EQ(loop.pass(), 16ms) << "shown again";
    pet->minimized = true;
    ASSERT_TRUE(display({{"kind", "widget"}, {"enabled", true}, {"options", json::object()}}));
    // The pet is still minimised; the widget alone keeps the short pause.
    EXPECT_EQ(loop.pass(), 16ms) << "the widget still follows the pointer";
}

TEST_F(Loop, WidgetIsRefittedOnlyWhenThePointerChangesMonitor) {
    shell.monitor_list.push_back({"right", {{1920, 0}, {1280, 1024}}, {{1920, 0}, {1280, 1000}}, 1.0});
    ASSERT_TRUE(display({{"kind", "widget"}, {"enabled", true}, {"options", json::object()}}));
    windows::tracking::TrackingLoop loop(shell, overlays);
    probe->pointer_state = {100, 100, false, false, {}};
    // Leaves out the placement done by `display`, so only the loop's own refits are counted.
    shell.clear_operations();
    loop.pass();
    probe->pointer_state.x = 200;
    loop.pass();
    int refits = 0;
    for (auto& op : shell.operations())
        refits += op.starts_with("widget.set_position");
    // The first pass fits the widget; the second, on the same monitor, only sends a new frame.
    EXPECT_EQ(refits, 1);
    EXPECT_EQ(events("frame").size(), 2u);
    probe->pointer_state.x = 2000;
    loop.pass();
    EXPECT_EQ(shell.window("widget")->position, (shell::PhysicalPosition{1920, 0}));
    // The fraction counts from the second monitor's left edge: 2000 - 1920 = 80 of 1280.
    EXPECT_EQ(events("frame").back().payload["u"], 80.0 / 1280);
}

}  // namespace
