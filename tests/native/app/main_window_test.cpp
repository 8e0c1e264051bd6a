/*
 * Checks where the main window is placed, what closing and reopening it does, and which pop-ups it
 * may open. The geometry is first tested as plain arithmetic and then through fit_main_window,
 * which picks a monitor and applies the numbers to a window of the fake shell. Closing depends on
 * the tray: with one the window is only hidden, without one the program ends. The pop-up tests
 * cover the address rule and the window options given to an accepted request.
 */
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/main_window_geometry.h"
#include "app/popup_rule.h"
#include "support/fake_shell.h"

using namespace fw;
using shell::PhysicalPosition;
using shell::PhysicalRect;
using shell::PhysicalSize;

namespace {
// The arguments give the work area. The full monitor is made 40 pixels taller, so 1920 x 1040 lies
// on a 1920 x 1080 screen, and code that used the wrong rectangle would get other numbers.
shell::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, double scale = 1.0) {
    return {"m", {{x, y}, {w, h + 40}}, {{x, y}, {w, h}}, scale};
}
}  // namespace

TEST(MainWindowGeometry, NumbersOfTheLayoutRule) {
    // The expected values are in the order position, minimum inner size, inner size, all in
    // physical pixels.
    struct Case {
        PhysicalRect work;
        double scale;
        PhysicalSize outer, inner;
        app::MainWindowGeometry expected;
    };
    // The window is centred in the work area: in the first row (1920 - 1360) / 2 = 280 and (1040 -
    // 874) / 2 = 83. In the second row the height stops at the minimum of 660, which leaves (680 -
    // 660) / 2 = 10 above it. The 800 x 600 area is smaller than the minimum, so the minimum and
    // the size both shrink to the area. With the frame, 900 - 16 = 884 and 874 - 39 = 835, while
    // the position stays as in the first row. An offset area adds its origin: -1920 + 280 = -1640.
    const Case cases[] = {
        {{{0, 0}, {1920, 1040}}, 1, {1360, 880}, {1360, 880}, {{280, 83}, {900, 660}, {1360, 874}}},
        {{{0, 0}, {1280, 680}}, 1, {1360, 880}, {1360, 880}, {{96, 10}, {900, 660}, {1088, 660}}},
        {{{0, 0}, {800, 600}}, 1, {1360, 880}, {1360, 880}, {{0, 0}, {800, 600}, {800, 600}}},
        // Scale 2: 1920 logical wide work area on 3840 physical pixels.
        {{{0, 0}, {3840, 2080}}, 2, {2720, 1760}, {2720, 1760}, {{560, 166}, {1800, 1320}, {2720, 1748}}},
        // A frame of 16 x 39 is taken off the inner size and the minimum.
        {{{0, 0}, {1920, 1040}}, 1, {1376, 919}, {1360, 880}, {{280, 83}, {884, 621}, {1344, 835}}},
        // Work areas left of and above the primary monitor.
        {{{-1920, -1080}, {1920, 1040}}, 1, {1360, 880}, {1360, 880}, {{-1640, -997}, {900, 660}, {1360, 874}}},
    };
    for (auto& c : cases) {
        auto g = app::main_window_geometry(c.work, c.scale, c.outer, c.inner, c.scale);
        EXPECT_EQ(g.position, c.expected.position) << c.work.size.width << " " << g.position.x << "," << g.position.y;
        EXPECT_EQ(g.min_inner, c.expected.min_inner)
            << c.work.size.width << " " << g.min_inner.width << "x" << g.min_inner.height;
        EXPECT_EQ(g.inner, c.expected.inner) << c.work.size.width << " " << g.inner.width << "x" << g.inner.height;
    }
}

TEST(FitMainWindow, UsesTheMonitorUnderTheCursorThenThePrimary) {
    test::FakeShell shell;
    // The second monitor begins where the first one ends, at x = 1920, so the cursor at x = 2000
    // lies on the second.
    shell.monitor_list = {monitor(0, 0, 1920, 1040), monitor(1920, 0, 1280, 680)};
    shell.primary_index = 0;
    auto w = app::create_main_window(shell);
    ASSERT_TRUE(w);
    shell.cursor = PhysicalPosition{2000, 100};
    // Forgets the operations of creating the window, as the log is compared as a whole below.
    shell.clear_operations();
    ASSERT_TRUE(app::fit_main_window(shell, **w));
    // These are the numbers of the 1280 x 680 layout moved to the second monitor: 1920 + 96 =
    // 2016. The comparison also fixes the order of the three calls.
    EXPECT_EQ(shell.operations(), (std::vector<std::string>{"main.set_position 2016,10", "main.set_min_size 900x660",
                                                            "main.set_size 1088x660"}));
    // A cursor that cannot be read is no error for the caller; the primary monitor is used and the
    // window goes to 280,83.
    shell.cursor = std::unexpected(std::string("no pointer"));
    ASSERT_TRUE(app::fit_main_window(shell, **w));
    EXPECT_EQ(shell.window("main")->position, (PhysicalPosition{280, 83}));
}

// Fitting still succeeds with no monitor at all. The window keeps its created size, and no minimum
// is set that could rest on an unknown work area.
TEST(FitMainWindow, WithoutMonitorsTheTemplateSizeStays) {
    test::FakeShell shell;
    auto w = app::create_main_window(shell);
    ASSERT_TRUE(w);
    ASSERT_TRUE(app::fit_main_window(shell, **w));
    auto fake = shell.window("main");
    EXPECT_EQ(fake->size, (PhysicalSize{1360, 880}));
    EXPECT_FALSE(fake->min_size);
}

TEST(MainWindow, StartsHiddenWithoutDecorationsAndCloseHidesIt) {
    test::FakeShell shell;
    // Connects the application's close rule to the shell's events, so that request_close runs
    // through it.
    shell.set_window_event_handler([&shell](shell::Window& window, shell::WindowEvent& event) {
        app::on_main_window_event(shell, window, event);
    });
    auto w = app::create_main_window(shell);
    ASSERT_TRUE(w);
    auto fake = shell.window("main");
    EXPECT_FALSE(fake->visible);
    EXPECT_FALSE(fake->options.decorations);
    EXPECT_FALSE(fake->options.shadow);
    app::show_main_window(shell);
    EXPECT_TRUE(fake->visible);
    EXPECT_TRUE(fake->focused);
    shell.request_close("main");
    EXPECT_FALSE(fake->visible);
    // The window must still be found, because opening it from the tray or by a second launch shows
    // this same window again.
    EXPECT_TRUE(shell.find_window("main"));  // hidden, not destroyed
    // Other windows close for real.
    shell::WindowOptions pet;
    pet.label = "pet";
    ASSERT_TRUE(shell.create_window(pet));
    shell.request_close("pet");
    EXPECT_FALSE(shell.find_window("pet"));
}

TEST(MainWindow, WithoutATrayClosingTheMainWindowEndsTheProgramWithZero) {
    test::FakeShell shell;
    // Without a tray host there would be no icon to bring a hidden window back, so closing the
    // main window has to end the program.
    shell.tray_host = false;
    shell.set_window_event_handler([&shell](shell::Window& window, shell::WindowEvent& event) {
        app::on_main_window_event(shell, window, event);
    });
    ASSERT_TRUE(app::create_main_window(shell));
    app::show_main_window(shell);
    shell::WindowOptions pet;
    pet.label = "pet";
    ASSERT_TRUE(shell.create_window(pet));
    shell.request_close("pet");  // other windows close as before, the program goes on
    EXPECT_FALSE(shell.exit_code);
    shell.request_close("main");
    // The exit code is empty until an exit is requested, so this equality proves both that one was
    // requested and that its value is 0.
    EXPECT_EQ(shell.exit_code, 0);
}

TEST(MainWindow, SecondLaunchAndTrayOpenBringItBackTrayExitEndsWithZero) {
    test::FakeShell shell;
    ASSERT_TRUE(app::create_main_window(shell));
    auto fake = shell.window("main");
    // A minimised window needs to be restored as well as shown and focused, so all three states
    // are checked.
    fake->minimized = true;
    app::on_second_instance(shell);
    EXPECT_TRUE(fake->visible);
    EXPECT_FALSE(fake->minimized);
    EXPECT_TRUE(fake->focused);
    // Hides the window again; otherwise the tray's "open" would have nothing to change and the
    // check below would pass anyway.
    ASSERT_TRUE(fake->hide());
    auto tray = app::tray_options(shell);
    ASSERT_EQ(tray.items.size(), 2u);
    EXPECT_EQ(tray.items[0].id, "open");
    EXPECT_EQ(tray.items[0].text, "打开蕨芯小屋");
    EXPECT_EQ(tray.items[1].id, "exit");
    EXPECT_EQ(tray.items[1].text, "退出");
    EXPECT_EQ(tray.tooltip, "FernWick · Vossel 预览");
    tray.on_item("open");
    EXPECT_TRUE(fake->visible);
    // An unknown item id must be ignored and, above all, must not end the program.
    tray.on_item("other");
    EXPECT_FALSE(shell.exit_code);
    tray.on_item("exit");
    EXPECT_EQ(shell.exit_code, 0);
}

TEST(PopupRule, OnlyTheDetachedPreviewOfTheOwnOrigin) {
    struct Case {
        const char* url;
        bool accepted;
    };
    // Scheme, host and port must fit one of the program's own origins, and the path must match to
    // the end. Port 443 is the default for https and so names the same origin, but 8443 does not.
    // A query or fragment is ignored, while a trailing slash makes another path.
    const Case cases[] = {
        {"fernwick://localhost/pages/pets/detached-preview.html", true},
        {"fernwick://localhost/pages/pets/detached-preview.html?cat=1#top", true},
        {"http://fernwick.localhost/pages/pets/detached-preview.html", true},
        {"https://fernwick.localhost:443/pages/pets/detached-preview.html", true},
        {"https://fernwick.localhost:8443/pages/pets/detached-preview.html", false},
        {"fernwick://localhost:1/pages/pets/detached-preview.html", false},
        {"fernwick://localhost/pages/pets/cat/desktop/bowl.html", false},
        {"fernwick://localhost/pages/pets/detached-preview.html/", false},
        {"https://example.com/pages/pets/detached-preview.html", false},
        {"about:blank", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(app::is_detached_preview_url(c.url), c.accepted) << c.url;
}

TEST(PopupRule, AcceptedPopUpsAreNumberedFromZeroAndStartEmpty) {
    auto handler = app::main_popup_handler(std::make_shared<std::atomic<std::uint64_t>>(0));
    shell::PopupRequest request{.url = "fernwick://localhost/pages/pets/detached-preview.html?x",
                                .x = 10,
                                .y = 20,
                                .width = 300,
                                .height = 200};
    auto first = handler.decide(request);
    // A refused request gives no options and uses up no number, as the next accepted one is still
    // "preview-1".
    EXPECT_FALSE(handler.decide(
        shell::PopupRequest{.url = "https://example.com/", .x = {}, .y = {}, .width = {}, .height = {}}));
    auto second = handler.decide(request);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->label, "preview-0");
    EXPECT_EQ(second->label, "preview-1");
    // The new window starts on an empty page and not on the requested address, though its size and
    // position come from the request.
    EXPECT_EQ(first->url, "about:blank");
    EXPECT_EQ(first->title, "悬浮预览");
    EXPECT_TRUE(first->title_follows_document);
    EXPECT_EQ(first->width, 300);
    EXPECT_EQ(first->x, 10);
}
