// What a web-view window keeps from its engine by its options: zooming with
// the wheel or a pinch with zoom hot keys off, the browser's own keys with
// accelerators off; editing keys, the page's own Ctrl keys and plain wheels
// always reach the page.
#include <gtest/gtest.h>

#include "shell/qt/input_policy.h"

namespace fw::shell::qt {
namespace {

InputFacts key(PolicyKey k, bool ctrl = false, bool shift = false, bool alt = false) {
    return {InputKind::Key, k, ctrl, shift, alt};
}
InputFacts wheel(bool ctrl) { return {InputKind::Wheel, PolicyKey::Other, ctrl, false, false}; }

TEST(InputPolicy, TheDefaultWindowDoesNotZoomByWheelOrPinchAndKeepsItsKeys) {
    const WindowOptions options;  // zoom hot keys off, accelerators on (every window's template)
    struct Case {
        InputFacts in;
        bool taken;
        const char* what;
    } cases[] = {
        {wheel(true), true, "Ctrl with the wheel"},
        {wheel(false), false, "a plain wheel scrolls"},
        {{InputKind::PinchZoom}, true, "a pinch"},
        {key(PolicyKey::Other, true), false, "Ctrl with + - 0 are the page's (the preview zooms with them)"},
        {key(PolicyKey::F5), false, "accelerators stay on"},
        {key(PolicyKey::C, true), false, "copy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell_takes(options, c.in), c.taken) << c.what;
}

TEST(InputPolicy, WithAcceleratorsOffTheBrowserKeysGoButEditingKeysStay) {
    WindowOptions options;
    options.browser_accelerator_keys = false;
    options.zoom_hotkeys = true;
    struct Case {
        InputFacts in;
        bool taken;
        const char* what;
    } cases[] = {
        {key(PolicyKey::F5), true, "F5"},
        {key(PolicyKey::R, true), true, "Ctrl R"},
        {key(PolicyKey::R, true, true), true, "Ctrl Shift R"},
        {key(PolicyKey::F, true), true, "Ctrl F"},
        {key(PolicyKey::P, true), true, "Ctrl P"},
        {key(PolicyKey::I, true, true), true, "Ctrl Shift I"},
        {key(PolicyKey::F12), true, "F12"},
        {key(PolicyKey::Left, false, false, true), true, "Alt Left"},
        {key(PolicyKey::C, true), false, "Ctrl C copies"},
        {key(PolicyKey::Left), false, "a plain arrow"},
        {key(PolicyKey::R), false, "a typed r"},
        {wheel(true), false, "zoom hot keys on"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell_takes(options, c.in), c.taken) << c.what;
}

}  // namespace
}  // namespace fw::shell::qt
