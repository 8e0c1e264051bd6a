/*
 * Drives the "table" and "utensil" commands against a fake shell and checks windows, emitted
 * events and stored meal state. The main window describes the bowls and props through "table",
 * which opens, updates or closes their windows. Those windows then talk back through "utensil":
 * "ready" fetches their state and stacks them below the pet, and start, move and end drag a bowl.
 * A window that exists gets changes as events, while a new one has to ask with "ready". Bowls need
 * a live pet, so the fixture shows one before each test.
 */
#include "app/command_bodies.h"
#include "windows/overlay_fixture.h"

using namespace fw;
using test::error_of;

namespace {

struct Meals : test::OverlayFixture {
    void SetUp() override { ASSERT_TRUE(show_pet({{"petType", "cat"}})); }
    app::CommandResult tbl(std::string action, json data) {
        return call("main", "table", {{"action", action}, {"data", data}});
    }
    // Sends both bowls from the main window with running set. ASSERT macros need a void function,
    // so a failure is recorded with EXPECT and the caller goes on with a null json instead of a
    // layout.
    json bowls(json food, json water) {
        auto r = tbl("bowls", {{"running", true}, {"capacity", 4}, {"food", food}, {"water", water}});
        EXPECT_TRUE(r) << error_of(r);
        return r ? *r : json();
    }
    void set_bowl_frame(const std::string& label) {
        // 104 × 94 outer at scale 1
        if (auto w = shell.window(label)) w->size = {104, 94};
    }
};

TEST_F(Meals, NewBowlsOpenAtTheDefaultOffsets) {
    shell.fail_ops.clear();
    auto layout = bowls({{"visible", true}, {"amount", 2}}, {{"visible", true}, {"amount", 1}});
    auto food = shell.window("food"), water = shell.window("water");
    ASSERT_TRUE(food && water);
    EXPECT_EQ(food->options.url, "pages/pets/cat/desktop/bowl.html?kind=food");
    EXPECT_DOUBLE_EQ(food->options.width, 104);
    EXPECT_DOUBLE_EQ(food->options.height, 94);
    EXPECT_TRUE(food->options.always_on_top && food->options.skip_taskbar);
    EXPECT_FALSE(food->options.visible_on_all_workspaces || food->options.focusable || food->visible);
    // The y is 1040 - 94 - 20 = 926, measured in the work area and not the full 1080. The two x
    // values differ by 120, which leaves 16 px between bowls 104 wide.
    EXPECT_EQ(food->position, (shell::PhysicalPosition{1346, 926}));
    EXPECT_EQ(water->position, (shell::PhysicalPosition{1226, 926}));
    EXPECT_EQ(layout["food"], (json{{"x", 1346}, {"y", 926}, {"width", 104}, {"height", 94}}));
    EXPECT_EQ(layout["scale"], 1.0);
    EXPECT_EQ(layout["displays"].size(), 1u);
    EXPECT_EQ(layout["displays"][0]["workArea"]["height"], 1040);
    EXPECT_TRUE(layout.contains("pet"));
    EXPECT_EQ(layout["cursor"], (json{{"x", 0.0}, {"y", 0.0}}));
    EXPECT_TRUE(events("bowl").empty()) << "a new bowl asks for its state with ready";
    // The lambda returns by value, so this is a snapshot of the stored state and not a reference
    // into it.
    auto stored = table->with_meals([](json& m) { return m; });
    EXPECT_EQ(stored["food"]["kind"], "food");
    EXPECT_EQ(stored["water"]["amount"], 1);
}

TEST_F(Meals, StoredPositionsArePulledIntoTheWorkArea) {
    // Food is clamped so that the whole bowl fits: x 5000 becomes 1920 - 104 = 1816 and y -40
    // becomes 0. Each axis is judged by itself, so water keeps its x of 300 although its y is
    // replaced.
    bowls({{"visible", true}, {"x", 5000}, {"y", -40}}, {{"visible", true}, {"x", 300}, {"y", 2.5}});
    EXPECT_EQ(shell.window("food")->position, (shell::PhysicalPosition{1816, 0}));
    // a float y is no stored position: the default 20 px above the bottom
    EXPECT_EQ(shell.window("water")->position, (shell::PhysicalPosition{300, 926}));
}

TEST_F(Meals, RefillStampAndUpdatesOfExistingBowls) {
    bowls({{"visible", true}}, {{"visible", true}});
    // The second call finds both windows open. Food is updated by an event, water is closed
    // because it is no longer visible, and refillAt goes into the payload of the bowl that
    // "refill" names.
    auto r = tbl("bowls", {{"running", true},
                           {"food", {{"visible", true}, {"amount", 4}}},
                           {"water", {{"visible", false}}},
                           {"refill", "food"},
                           {"refillAt", 1700000000000}});
    ASSERT_TRUE(r);
    auto sent = events("bowl");
    // One event in total: opening the bowls sent none, and closing water sends none either.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].label, "food");
    EXPECT_EQ(sent[0].payload, (json{{"visible", true}, {"amount", 4}, {"kind", "food"}, {"refillAt", 1700000000000}}));
    EXPECT_FALSE(shell.window("water"));
    // The returned layout lists open bowls, so a closed one has no key at all rather than a null.
    EXPECT_FALSE(r->contains("water"));
}

TEST_F(Meals, BowlsCloseUnlessRunningIsTrueAndThePetLives) {
    bowls({{"visible", true}}, {{"visible", true}});
    // The number 1 is not JSON true, so this counts as not running: both open bowls close and the
    // result is an empty object instead of a layout.
    EXPECT_EQ(*tbl("bowls", {{"running", 1}, {"food", {{"visible", true}}}, {"water", {{"visible", true}}}}),
              json::object());
    EXPECT_FALSE(shell.window("food") || shell.window("water"));
    bowls({{"visible", true}}, {{"visible", true}});
    // Disabling the pet without "warm" ends its life. The same bowl settings that would otherwise
    // open windows then give the empty result, even with running true.
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"options", {{"petType", "cat"}}}}));
    EXPECT_EQ(*tbl("bowls", {{"running", true}, {"food", {{"visible", true}}}, {"water", {{"visible", true}}}}),
              json::object());
    EXPECT_FALSE(shell.window("food"));
}

TEST_F(Meals, TableErrors) {
    EXPECT_EQ(error_of(tbl("bowls", {{"running", true}, {"food", 1}, {"water", json::object()}})), "缺少餐碗设置");
    EXPECT_FALSE(shell.window("water")) << "the remaining bowl is not processed";
    // Coordinates must be JSON integers, so 10.5 is refused rather than rounded. The next value is
    // 2^64 - 1, an integer too large for a signed 64-bit number, and it must be refused rather
    // than wrap round to -1.
    EXPECT_EQ(error_of(tbl("move", {{"x", 10.5}, {"y", 3}})), "无效坐标");
    EXPECT_EQ(error_of(tbl("move", {{"x", 18446744073709551615ull}, {"y", 3}})), "无效坐标");
    EXPECT_EQ(error_of(tbl("feed", nullptr)), "未知餐碗操作");
    EXPECT_EQ(error_of(call("pet", "table", {{"action", "layout"}, {"data", nullptr}})), "仅主窗口可使用该功能");
    // With no primary monitor the unknown action "feed" reports the missing monitor instead of the
    // unknown action. The monitor is therefore looked up before the action is examined.
    shell.primary_index.reset();
    EXPECT_EQ(error_of(tbl("feed", nullptr)), "没有显示器");
    EXPECT_EQ(error_of(tbl("layout", nullptr)), "没有显示器");
}

TEST_F(Meals, MoveAndProgress) {
    // Unlike stored bowl positions, a pet position is not pulled into the work area: x = -300 lies
    // left of the primary monitor and is kept.
    ASSERT_TRUE(tbl("move", {{"x", -300}, {"y", 40}}));
    EXPECT_EQ(shell.window("pet")->position, (shell::PhysicalPosition{-300, 40}));
    // Progress for a bowl that is not open is no error; it gives null and sends nothing.
    EXPECT_EQ(*tbl("progress", {{"kind", "food"}, {"consumeProgress", 0.5}}), nullptr);
    EXPECT_TRUE(events("bowl").empty()) << "no food window";
    bowls({{"visible", true}}, {{"visible", false}});
    ASSERT_TRUE(tbl("progress", {{"kind", "food"}, {"consumeProgress", 0.5}, {"consuming", true}}));
    EXPECT_EQ(events("bowl").at(0).payload["consumeProgress"], 0.5);
    // The pet's life is checked before the coordinates, so "bad" gives null here and not the
    // coordinate error.
    ASSERT_TRUE(display({{"kind", "pet"}, {"enabled", false}, {"options", {{"petType", "cat"}}}}));
    EXPECT_EQ(*tbl("move", {{"x", "bad"}}), nullptr) << "without a live pet nothing is checked";
}

// The page sends its moves one after another without waiting for them; the
// pool may run an older one after a newer one, which must not move the pet back.
TEST_F(Meals, AStaleMoveThatArrivesAfterANewerOneDoesNotMoveThePet) {
    // Calls the command body directly with a context made by hand, because the test has to choose
    // the sequence number itself to play calls out of order.
    auto move = [&](std::uint64_t sequence, int x) {
        app::CommandContext ctx{"main", &shell, &state, sequence};
        return commands::table(ctx, "move", {{"x", x}, {"y", 40}});
    };
    ASSERT_TRUE(move(7, 300));
    // A stale move still succeeds, so the page sees no error; it just leaves the position alone.
    // Only a strictly lower number is stale, as the repeated 8 below shows.
    ASSERT_TRUE(move(6, 200));
    EXPECT_EQ(shell.window("pet")->position, (shell::PhysicalPosition{300, 40})) << "the older move came late";
    ASSERT_TRUE(move(8, 310));
    ASSERT_TRUE(move(8, 320)) << "the same call order is no older";
    EXPECT_EQ(shell.window("pet")->position, (shell::PhysicalPosition{320, 40}));
    // Sequence 0 skips the comparison: 0 is below 8, yet the pet moves.
    ASSERT_TRUE(move(0, 50)) << "a body called directly has no place in the order";
    EXPECT_EQ(shell.window("pet")->position, (shell::PhysicalPosition{50, 40}));
}

TEST_F(Meals, PropsMarksWaitForReadyCappedAtEighty) {
    // Consecutive numbers stand in for marks, so a lost, repeated or reordered mark shows up in
    // the comparison.
    auto marks = [](int from, int n) {
        json list = json::array();
        for (int i = 0; i < n; ++i)
            list.push_back(from + i);
        return list;
    };
    ASSERT_TRUE(tbl("props", {{"food", json::array()}, {"trail", true}, {"marks", marks(0, 10)}}));
    auto props = shell.window("props");
    ASSERT_TRUE(props);
    EXPECT_TRUE(props->options.ignore_cursor_events);
    // The props layer covers the full monitor height of 1080, not just the work area of 1040.
    EXPECT_EQ(props->size, (shell::PhysicalSize{1920, 1080}));
    EXPECT_EQ(props->options.url, "pages/pets/cat/desktop/desktop-props.html");
    // Together with the first call this queues 11 × 10 = 110 marks, 0 to 109. The cap drops the
    // oldest 30, so 30 to 109 remain.
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(tbl("props", {{"food", json::array()}, {"trail", true}, {"marks", marks(i * 10, 10)}}));
    EXPECT_TRUE(events("props").empty()) << "a page that is not ready gets nothing";

    // "ready" does several things at once: it returns the queued marks and empties the queue,
    // shows the window, puts it below the pet and sets propsReady.
    auto ready = call("props", "utensil", {{"action", "ready"}});
    ASSERT_TRUE(ready) << error_of(ready);
    EXPECT_EQ((*ready)["marks"], marks(30, 80)) << "the last 80 marks are handed over";
    EXPECT_TRUE(props->visible);
    EXPECT_EQ(props->below, "pet");
    auto stored = table->with_meals([](json& m) { return m; });
    EXPECT_TRUE(stored["props"]["marks"].is_null()) << "delivered once";
    EXPECT_EQ(stored["propsReady"], true);

    // Once the page is ready, marks go straight out as an event and are not stored as well;
    // otherwise a later "ready" would deliver them twice.
    ASSERT_TRUE(tbl("props", {{"food", json::array()}, {"trail", true}, {"marks", marks(200, 3)}}));
    auto sent = events("props");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload["marks"], marks(200, 3));
    EXPECT_TRUE(table->with_meals([](json& m) { return m["props"]["marks"]; }).is_null());

    // Nothing to show: the layer closes, and a new one is not ready.
    ASSERT_TRUE(tbl("props", {{"food", json::array()}, {"trail", false}}));
    EXPECT_FALSE(shell.window("props"));
    // One food item is enough to open the layer without a trail. propsReady must be false again,
    // since the new page has not asked for its state yet.
    ASSERT_TRUE(tbl("props", {{"food", json::array({{{"x", 1}}})}, {"trail", false}}));
    EXPECT_TRUE(shell.window("props"));
    EXPECT_EQ(table->with_meals([](json& m) { return m["propsReady"]; }), false);
}

TEST_F(Meals, UtensilLabelTable) {
    bowls({{"visible", true}}, {{"visible", true}});
    struct Case {
        const char* label;
        const char* action;
        // The exact error text, or nullptr when the call must succeed.
        const char* error;
    };
    const Case cases[] = {
        {"pet", "anchor", nullptr},
        {"pet", "follow", nullptr},
        {"pet", "prints", nullptr},
        {"pet", "foot", nullptr},
        {"pet", "ready", "窗口不支持餐碗操作"},
        {"main", "ready", "窗口不支持餐碗操作"},
        {"skin", "start", "窗口不支持餐碗操作"},
        {"props", "start", "道具层不支持拖动"},
        {"food", "spin", "未知餐碗操作"},
        {"water", "refill", nullptr},
    };
    for (auto& c : cases) {
        // The events pile up over the whole loop and are checked after it.
        auto r = call(c.label, "utensil", {{"action", c.action}, {"data", {{"k", 1}}}});
        if (c.error)
            EXPECT_EQ(error_of(r), c.error) << c.label << " " << c.action;
        else
            EXPECT_TRUE(r) << c.label << " " << c.action << ": " << error_of(r);
    }
    EXPECT_EQ(events("pet-anchor").at(0).payload, (json{{"k", 1}}));
    EXPECT_EQ(events("pet-foot").at(0).label, "main");
    // The refill payload is the label of the calling bowl; the data sent with the action is not
    // passed on.
    EXPECT_EQ(events("refill").at(0).payload, "water");
}

TEST_F(Meals, BowlDragBelongsToOneBowlAndEndsBelowThePet) {
    bowls({{"visible", true}}, {{"visible", true}});
    auto food = shell.window("food"), water = shell.window("water");
    auto ready = call("food", "utensil", {{"action", "ready"}});
    ASSERT_TRUE(ready);
    EXPECT_EQ((*ready)["kind"], "food");
    EXPECT_EQ(food->below, "pet");

    // "start" keeps the distance from the window's corner to the cursor: 1356 - 1346 = 10 and 936
    // - 926 = 10. A later move puts the corner at cursor minus that distance, so 500 gives 490.
    shell.cursor = shell::PhysicalPosition{1356, 936};  // 10, 10 into the food bowl
    ASSERT_TRUE(call("food", "utensil", {{"action", "start"}}));
    shell.cursor = shell::PhysicalPosition{500, 500};
    auto water_before = water->position;
    // A move from the other bowl succeeds without effect, so it neither fails nor takes over the
    // drag.
    ASSERT_TRUE(call("water", "utensil", {{"action", "move"}}));
    EXPECT_EQ(water->position, water_before) << "water is not the bowl being dragged";
    ASSERT_TRUE(call("food", "utensil", {{"action", "move"}}));
    EXPECT_EQ(food->position, (shell::PhysicalPosition{490, 490}));
    // "ready" already put the bowl below the pet. Clearing that here proves that "end" restacks it
    // by itself.
    food->below.reset();
    ASSERT_TRUE(call("food", "utensil", {{"action", "end"}}));
    auto pos = events("bowl-position");
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0].payload,
              (json{{"kind", "food"}, {"point", {{"x", 490}, {"y", 490}, {"width", 104}, {"height", 94}}}}));
    EXPECT_EQ(food->below, "pet");
    ASSERT_TRUE(call("food", "utensil", {{"action", "move"}}));
    EXPECT_EQ(food->position, (shell::PhysicalPosition{490, 490})) << "the drag is over";
}

TEST_F(Meals, ARestackFailureNamesTheLayer) {
    bowls({{"visible", true}}, {{"visible", true}});
    // Failures are injected under "label.operation", and the value is the error text that the
    // shell reports. The command adds its own prefix to it.
    shell.fail_ops["food.set_below"] = "BadMatch";
    EXPECT_EQ(error_of(call("food", "utensil", {{"action", "ready"}})), "无法调整桌面道具层顺序：BadMatch");
}

TEST_F(Meals, CursorErrorsComeFirstForBowlActions) {
    bowls({{"visible", true}}, {{"visible", true}});
    // An unreadable cursor hides the unknown action "spin", so the cursor is read before the
    // action is checked. "ready" does not depend on it and still succeeds.
    shell.cursor = std::unexpected(std::string("no pointer"));
    EXPECT_EQ(error_of(call("food", "utensil", {{"action", "spin"}})), "no pointer");
    EXPECT_TRUE(call("food", "utensil", {{"action", "ready"}}));
}

}  // namespace
