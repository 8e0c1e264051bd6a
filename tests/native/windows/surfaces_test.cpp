/*
 * Checks which top-level windows count as surfaces, how one is written as JSON, and which callers
 * may ask for the list. `surface_of` judges a single window, while the `surfaces` command goes
 * through the probe's windows from the front and stops when its list is full. The filter rows
 * start from an ordinary window and change one trait each, so a failing row names its rule.
 */
#include "windows/overlay_fixture.h"
#include "windows/surfaces/surfaces.h"

using namespace fw;
using platform::desktop::ScreenRect;
using platform::desktop::TopLevelWindow;
using test::error_of;

namespace {

TopLevelWindow app_window(std::uint64_t id, ScreenRect frame) {
    TopLevelWindow w;
    w.handle = id;
    w.visible = true;
    w.frame_bounds = frame;
    // The window rectangle is 7 pixels larger at the left, right and bottom, like the invisible
    // resize borders on Windows, so a result shows which rectangle was used.
    w.window_rect = ScreenRect{frame.left - 7, frame.top, frame.right + 7, frame.bottom + 7};
    w.class_name = "Notepad";
    return w;
}

TEST(SurfaceFilter, WhichWindowsCount) {
    struct Case {
        const char* what;
        std::function<void(TopLevelWindow&)> change;
        bool listed;
    };
    const Case cases[] = {
        {"plain", [](auto&) {}, true},
        {"hidden", [](auto& w) { w.visible = false; }, false},
        {"minimised", [](auto& w) { w.minimized = true; }, false},
        {"no-activate", [](auto& w) { w.no_activate = true; }, false},
        {"tool", [](auto& w) { w.tool_window = true; }, false},
        {"click-through", [](auto& w) { w.transparent = true; }, false},
        {"cloaked", [](auto& w) { w.cloaked = true; }, false},
        {"no rectangles",
         [](auto& w) {
             // Both have to go: with only the frame missing, the window rectangle takes its place.
             w.frame_bounds.reset();
             w.window_rect.reset();
         },
         false},
        {"100 x 65",
         [](auto& w) {
             // The smallest size that counts: 100 x 65 passes, and one pixel less in either
             // direction does not.
             w.frame_bounds = ScreenRect{0, 0, 100, 65};
         },
         true},
        {"99 wide",
         [](auto& w) {
             w.frame_bounds = ScreenRect{0, 0, 99, 65};
         },
         false},
        {"64 high",
         [](auto& w) {
             w.frame_bounds = ScreenRect{0, 0, 100, 64};
         },
         false},
        {"taskbar", [](auto& w) { w.class_name = "Shell_TrayWnd"; }, false},
        {"second taskbar", [](auto& w) { w.class_name = "Shell_SecondaryTrayWnd"; }, false},
        {"desktop", [](auto& w) { w.class_name = "Progman"; }, false},
        {"worker", [](auto& w) { w.class_name = "WorkerW"; }, false},
        {"dock", [](auto& w) { w.desktop_or_taskbar = true; }, false},
    };
    for (auto& c : cases) {
        auto w = app_window(42, ScreenRect{10, 20, 810, 620});
        c.change(w);
        EXPECT_EQ(windows::surfaces::surface_of(w).has_value(), c.listed) << c.what;
    }
}

TEST(SurfaceFilter, VisibleFrameFirstThenTheWindowRect) {
    // The largest 64-bit handle has to survive as text, since a JavaScript number is exact only up
    // to 2^53. Negative edges are valid: the width is 0 - (-1920) = 1920 and the height 1032 -
    // (-8) = 1040.
    auto w = app_window(18446744073709551615ull, ScreenRect{-1920, -8, 0, 1032});
    EXPECT_EQ(*windows::surfaces::surface_of(w),
              (json{{"id", "18446744073709551615"}, {"x", -1920}, {"y", -8}, {"width", 1920}, {"height", 1040}}));
    w.frame_bounds.reset();
    // The fallback starts 7 pixels further left: -1920 - 7 = -1927.
    EXPECT_EQ((*windows::surfaces::surface_of(w))["x"], -1927);
}

TEST(SurfaceFilter, OwnWindowsAreListedAndMarked) {
    auto w = app_window(5, ScreenRect{280, 100, 1640, 980});
    w.own = true;
    auto s = windows::surfaces::surface_of(w);
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["own"], true);
    // For other windows the key is absent, not false.
    EXPECT_FALSE(windows::surfaces::surface_of(app_window(6, ScreenRect{0, 0, 200, 100}))->contains("own"));
}

struct Surfaces : test::OverlayFixture {};

TEST_F(Surfaces, FrontmostSixtyFourOfSeventyAndTheEnumerationStops) {
    for (int i = 0; i < 70; ++i)
        probe->windows.push_back(app_window(1000 + i, ScreenRect{i, i, i + 200, i + 100}));
    // Placed fourth, the taskbar has to be skipped without using up one of the 64 places, so index
    // 3 holds 1003.
    probe->windows.insert(probe->windows.begin() + 3, [] {
        auto taskbar = app_window(7, ScreenRect{0, 1040, 1920, 1080});
        taskbar.class_name = "Shell_TrayWnd";
        return taskbar;
    }());
    auto r = call("skin", "surfaces");
    ASSERT_TRUE(r) << error_of(r);
    ASSERT_EQ(r->size(), 64u);
    EXPECT_EQ((*r)[0]["id"], "1000");
    EXPECT_EQ((*r)[3]["id"], "1003");
    EXPECT_EQ((*r)[63]["id"], "1063");
    // Of 71 windows the last six are never looked at.
    EXPECT_EQ(probe->visited, 65) << "the taskbar and the frontmost 64";
}

TEST_F(Surfaces, CallersAndErrors) {
    for (const char* label : {"main", "skin", "snow"})
        EXPECT_TRUE(call(label, "surfaces")) << label;
    for (const char* label : {"pet", "widget", "food", "preview-2"})
        EXPECT_EQ(error_of(call(label, "surfaces")), "窗口不支持此操作") << label;
    // A failed enumeration is answered as an error, not as an empty list.
    probe->enumeration_error = "display closed";
    EXPECT_EQ(error_of(call("main", "surfaces")), "display closed");
}

}  // namespace
