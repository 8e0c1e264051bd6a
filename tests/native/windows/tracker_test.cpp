/*
 * Feeds hand-made samples to the tracker and compares the events it returns. `pass` holds a sample
 * against what the tracker remembers and gives button, key and activity events plus a `changed`
 * flag; position events come from `pointer_events`, asked for only when that flag is set. Since
 * the memory lasts from pass to pass, the order of samples within a test matters. Time is just the
 * sample's `now`, so nothing waits.
 */
#include <gtest/gtest.h>

#include "windows/tracking/tracker.h"

using namespace fw;
using namespace fw::windows::tracking;
using namespace std::chrono_literals;

namespace {

struct Script {
    Tracker tracker;
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::time_point{} + 10s;
    // The pointer is in the middle of the pet: (700 - 500) / 400 and (500 - 400) / 200 are both
    // 0.5.
    Sample base() {
        Sample s;
        s.now = t0;
        s.pet_live = true;
        s.pointer.x = 700;
        s.pointer.y = 500;
        s.pet_rect = shell::PhysicalRect{{500, 400}, {400, 200}};
        return s;
    }
    // Every event of a pass, with the position events when it changed.
    std::vector<Event> run(const Sample& s, Geometry g = {}) {
        // `pass` has to run first, as it decides whether positions are due; its own events also
        // stay ahead of them in the result.
        auto p = tracker.pass(s);
        auto out = p.events;
        if (p.changed) {
            auto more = tracker.pointer_events(s, g);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
};

std::vector<std::string> names(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (auto& e : events)
        out.push_back(e.name);
    return out;
}

TEST(Tracker, StillPointerSendsPositionsOnceThenNothing) {
    Script sc;
    auto s = sc.base();
    auto first = sc.run(s);
    EXPECT_EQ(names(first), (std::vector<std::string>{"pet-pointer", "cursor", "input"}));
    EXPECT_EQ(first[0], (Event{"main", "pet-pointer", {{"x", 700.0}, {"y", 500.0}}}));
    EXPECT_EQ(first[1].payload, (json{{"u", 0.5}, {"v", 0.5}}));
    // The move is centred on the pet, so its middle is 0 here and 0.5 in the cursor event.
    EXPECT_EQ(first[2].payload, (json{{"type", "move"}, {"x", 0.0}, {"y", 0.0}}));
    for (int i = 1; i < 5; ++i) {
        // Passing time alone is no change.
        s.now = sc.t0 + i * 16ms;
        EXPECT_TRUE(sc.run(s).empty()) << i;
    }
}

TEST(Tracker, AMovingPetUnderAStillPointerIsAChange) {
    Script sc;
    auto s = sc.base();
    sc.run(s);
    s.pet_rect->position.x += 300;  // the pet walked off under the pointer
    auto events = sc.run(s);
    ASSERT_EQ(names(events), (std::vector<std::string>{"pet-pointer", "cursor", "input"}));
    // The pet now starts at 800, so u is (700 - 800) / 400 = -0.25. The pointer is left of the
    // pet, and the move stops at -1.
    EXPECT_EQ(events[1].payload, (json{{"u", -0.25}, {"v", 0.5}}));
    EXPECT_EQ(events[2].payload["x"], -1.0);
}

TEST(Tracker, MoveFractionsAreClampedCursorIsNot) {
    Script sc;
    auto s = sc.base();
    // 1180 lies beyond the right edge at 900: the cursor keeps (1180 - 500) / 400 = 1.7 and the
    // move is cut to 1.
    s.pointer.x = 500 + 1.7 * 400;
    auto events = sc.run(s);
    EXPECT_DOUBLE_EQ(events[1].payload["u"].get<double>(), 1.7);
    EXPECT_EQ(events[2].payload["x"], 1.0);
    // A zero-sized pet counts as 1 pixel wide.
    Script zero;
    s = zero.base();
    s.pet_rect->size = {0, 0};
    s.pointer.x = 502;
    // (502 - 500) / 1 = 2; the minimum of one pixel avoids a division by zero.
    EXPECT_EQ(zero.run(s)[1].payload["u"], 2.0);
}

TEST(Tracker, ButtonsLeftPressesClickAndKickRightOnlyInputs) {
    Script sc;
    auto s = sc.base();
    s.widget_exists = true;
    // Gives the tracker a state with no button down, so the passes below report only what changed.
    sc.run(s);
    s.pointer.left = true;
    s.pointer.modifiers.ctrl = true;
    // Calling `pass` directly leaves the position events out of the comparison.
    auto press = sc.tracker.pass(s).events;
    EXPECT_EQ(
        press,
        (std::vector<Event>{
            {std::nullopt, "input", {{"type", "button"}, {"button", 1}, {"down", true}}},
            {"main", "desktop-click", {{"ctrlKey", true}, {"altKey", false}, {"shiftKey", false}, {"metaKey", false}}},
            {std::nullopt, "impact", {{"kick", false}}},
        }));
    s.pointer.left = false;
    s.pointer.right = true;
    // A release and a press in the same pass give two events, the left button first. Neither is a
    // left press, so there is no click and no impact.
    auto both = sc.tracker.pass(s).events;
    EXPECT_EQ(names(both), (std::vector<std::string>{"input", "input"}));
    EXPECT_EQ(both[0].payload["down"], false);
    EXPECT_EQ(both[1].payload, (json{{"type", "button"}, {"button", 2}, {"down", true}}));

    // Without a live pet only the widget hears a left press.
    Script widget_only;
    s = widget_only.base();
    s.pet_live = false;
    s.widget_exists = true;
    widget_only.run(s);
    s.pointer.left = true;
    EXPECT_EQ(names(widget_only.tracker.pass(s).events), (std::vector<std::string>{"impact"}));
}

TEST(Tracker, DesktopActiveOnANewInputTickAtMostEvery350ms) {
    Script sc;
    auto s = sc.base();
    // The caller asks whether a check is due, reads the tick only then, and marks the sample with
    // `input_checked`. The first check is due at once.
    ASSERT_TRUE(sc.tracker.input_check_due(s.now, true));
    EXPECT_FALSE(sc.tracker.input_check_due(s.now, false)) << "only while the pet lives";
    s.input_checked = true;
    s.last_input_tick = 1234;
    auto events = sc.tracker.pass(s).events;
    // The first tick ever seen counts as activity, as there is none to compare it with.
    ASSERT_EQ(names(events), (std::vector<std::string>{"desktop-active"}));
    EXPECT_EQ(events[0].label, "main");
    EXPECT_FALSE(sc.tracker.input_check_due(s.now + 349ms, true));
    // The limit is inclusive: 349 ms is too early, 350 ms is due.
    ASSERT_TRUE(sc.tracker.input_check_due(s.now + 350ms, true));
    s.now += 350ms;
    EXPECT_TRUE(sc.tracker.pass(s).events.empty()) << "same tick";
    s.now += 350ms;
    s.last_input_tick.reset();  // a failed read changes nothing
    EXPECT_TRUE(sc.tracker.pass(s).events.empty());
    s.now += 350ms;
    s.last_input_tick = 1300;
    EXPECT_EQ(names(sc.tracker.pass(s).events), (std::vector<std::string>{"desktop-active"}));
}

TEST(Tracker, GameKeysDropAndRestartOnlyOnThePress) {
    Script sc;
    auto s = sc.base();
    s.skin_exists = true;
    // The four flags are left, right, drop and restart, in that order.
    s.game_keys = platform::desktop::GameKeys{false, false, true, false};
    auto game = [](bool l, bool r, bool d, bool re) {
        return Event{
            std::nullopt, "skin-pointer", {{"type", "game"}, {"left", l}, {"right", r}, {"drop", d}, {"restart", re}}};
    };
    auto events = sc.tracker.pass(s).events;
    EXPECT_EQ(events, std::vector<Event>{game(false, false, true, false)});
    EXPECT_TRUE(sc.tracker.pass(s).events.empty()) << "held: no repeat";
    s.game_keys = platform::desktop::GameKeys{true, false, true, true};
    // Drop is still held but was already reported, so it goes out as false, while left is sent as
    // it stands.
    EXPECT_EQ(sc.tracker.pass(s).events, std::vector<Event>{game(true, false, false, true)});
    s.game_keys = platform::desktop::GameKeys{};
    // Letting go is sent as well, or the page would go on moving left.
    EXPECT_EQ(sc.tracker.pass(s).events, std::vector<Event>{game(false, false, false, false)});

    // The game off resets the tuple: Space held again counts as a new drop.
    s.game_keys = platform::desktop::GameKeys{false, false, true, false};
    sc.tracker.pass(s);
    // No value means the game is off, which differs from a game with no key down: nothing is sent.
    s.game_keys.reset();
    EXPECT_TRUE(sc.tracker.pass(s).events.empty());
    s.game_keys = platform::desktop::GameKeys{false, false, true, false};
    EXPECT_EQ(sc.tracker.pass(s).events, std::vector<Event>{game(false, false, true, false)});
}

TEST(Tracker, SkinPointerHoverLeaveAndSnow) {
    Script sc;
    auto s = sc.base();
    s.pet_live = false;
    s.skin_exists = true;
    Geometry g;
    g.skin_rect = platform::desktop::ScreenRect{0, 0, 1920, 1080};
    s.pointer.x = 960;
    s.pointer.y = 270;
    auto events = sc.run(s, g);
    // 960 / 1920 = 0.5 and 270 / 1080 = 0.25 of the skin's rectangle.
    EXPECT_EQ(events, (std::vector<Event>{{"skin", "skin-pointer", {{"type", "hover"}, {"x", 0.5}, {"y", 0.25}}}}));
    s.pointer.x = 2500;  // on the second monitor
    EXPECT_EQ(sc.run(s, g), (std::vector<Event>{{"skin", "skin-pointer", {{"type", "leave"}}}}));

    // With a snow layer, the hover goes to every window with the button.
    g.snow_exists = true;
    // Fractions are now taken from the snow layer: 500 / 1000 and (540 - 40) / 1000 are both 0.5,
    // where the skin's rectangle would give about 0.26 for x.
    g.snow_rect = shell::PhysicalRect{{0, 40}, {1000, 1000}};
    s.pointer = {500, 540, true, false, {}};
    events = sc.run(s, g);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              (Event{std::nullopt, "skin-pointer", {{"type", "hover"}, {"x", 0.5}, {"y", 0.5}, {"down", true}}}));
}

TEST(Tracker, WidgetFrameAndRest) {
    Script sc;
    auto s = sc.base();
    s.pet_live = false;
    s.widget_exists = true;
    Geometry g;
    // The fractions arrive ready-made; the tracker only decides when to send them.
    g.widget_frame = json{{"u", 0.1}, {"v", 0.2}};
    EXPECT_EQ(sc.run(s, g), (std::vector<Event>{{"widget", "frame", {{"u", 0.1}, {"v", 0.2}}}}));
    EXPECT_TRUE(sc.run(s, g).empty());
    // A rest forgets the last sample, so the same one counts as a change again.
    sc.tracker.rest();
    EXPECT_EQ(sc.run(s, g).size(), 1u) << "the first pass after a rest sends positions again";
    g.widget_frame.reset();
    sc.tracker.rest();
    EXPECT_TRUE(sc.run(s, g).empty()) << "no fit, no frame";
}

TEST(Tracker, PointInWindowFraction) {
    using platform::desktop::ScreenRect;
    EXPECT_FALSE(point_in_window_fraction(std::nullopt, 1, 1));
    // Left equals right, so there is no width to divide by and no answer.
    EXPECT_FALSE(point_in_window_fraction(ScreenRect{10, 10, 10, 50}, 1, 1));
    // (0 + 100) / 200 = 0.5 and 25 / 100 = 0.25.
    auto uv = point_in_window_fraction(ScreenRect{-100, 0, 100, 100}, 0, 25);
    ASSERT_TRUE(uv);
    EXPECT_DOUBLE_EQ(uv->first, 0.5);
    EXPECT_DOUBLE_EQ(uv->second, 0.25);
}

}  // namespace
