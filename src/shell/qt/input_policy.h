// Which input a web-view window keeps from its page's engine, by the window's
// options: with zoom hot keys off, Ctrl with the wheel and pinch gestures do
// not zoom the page (Ctrl with "+", "-" or "0" is left to the pages, whose
// previews zoom with those keys); with the browser's accelerator keys off,
// the engine's own keys (reload, find, print, view source, developer tools,
// back and forward) do nothing, while editing keys stay the page's. (File
// drops reach the page, which is the engine's own way; no window asks for
// native drop handling.) Free of Qt, so that it is tested on its own.
#pragma once

#include "shell/shell.h"

namespace fw::shell::qt {

enum class InputKind { Wheel, Key, PinchZoom, Other };

// The keys the policy tells apart; every other key is Other.
enum class PolicyKey { F3, F5, F12, R, F, G, P, S, U, I, J, C, Left, Right, Other };

struct InputFacts {
    InputKind kind = InputKind::Other;
    PolicyKey key = PolicyKey::Other;
    bool ctrl = false, shift = false, alt = false;
};

inline bool zoom_input(const InputFacts& in) {
    return in.kind == InputKind::PinchZoom || (in.kind == InputKind::Wheel && in.ctrl);
}

inline bool browser_accelerator(const InputFacts& in) {
    if (in.kind != InputKind::Key) return false;
    using K = PolicyKey;
    switch (in.key) {
        case K::F3:
        case K::F5:
        case K::F12: return true;
        case K::R:
        case K::F:
        case K::G:
        case K::P:
        case K::S:
        case K::U: return in.ctrl && !in.alt;
        case K::I:
        case K::J:
        case K::C: return in.ctrl && in.shift && !in.alt;  // Ctrl+C alone is copy
        case K::Left:
        case K::Right: return in.alt && !in.ctrl;
        default: return false;
    }
}

// True when the shell swallows the input before the engine sees it.
inline bool shell_takes(const WindowOptions& options, const InputFacts& in) {
    if (!options.zoom_hotkeys && zoom_input(in)) return true;
    return !options.browser_accelerator_keys && browser_accelerator(in);
}

}  // namespace fw::shell::qt
