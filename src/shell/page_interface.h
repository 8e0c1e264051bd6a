// What the shell gives every page, and the shell's own built-in commands.
//
// At document creation, before any page script runs, the shell installs the
// global object `window.__FERNWICK__` (the bridge script builds on it):
//
//   __FERNWICK__.label                 the window's label ("main", "pet", ...),
//                                      set by the native side
//   __FERNWICK__.platform              {os: "linux" | "windows", supports: {...}}:
//                                      what the native platform layer supports
//   __FERNWICK__.invoke(name, args)    -> Promise: resolves with the command's
//                                      JSON answer (null when it has none);
//                                      rejects with the error text (a string).
//                                      Calls made before the channel is up
//                                      are queued.
//   __FERNWICK__.listen(event, fn)     -> Promise of an unlisten function
//                                      (itself returning a Promise); fn
//                                      receives the payload. Goes through the
//                                      built-in "event:listen".
//
// The caller's label is always the label of the web view a call came from;
// nothing a page sends can change it. Names with a ":" are the shell's
// built-in commands below; each is granted to windows by label (the
// application configuration's capabilities) and refused to the others with
// "Command <name> not allowed by ACL". Any other name goes to the
// application's command dispatcher.
#pragma once

#include <array>
#include <string_view>

namespace fw::shell {

inline constexpr std::string_view kPageGlobal = "__FERNWICK__";

namespace builtin {
// Events (the "local-events" capability).
inline constexpr std::string_view kListen = "event:listen";      // {event} -> listener id
inline constexpr std::string_view kUnlisten = "event:unlisten";  // {event, id}
// The main window's title bar (the "main-titlebar" capability).
inline constexpr std::string_view kClose = "window:close";
inline constexpr std::string_view kToggleMaximize = "window:toggle_maximize";
inline constexpr std::string_view kIsMaximized = "window:is_maximized";
inline constexpr std::string_view kMinimize = "window:minimize";
inline constexpr std::string_view kStartDragging = "window:start_dragging";
}  // namespace builtin

// Every built-in command the shell knows; those that no capability grants
// are refused to every window.
inline constexpr std::array<std::string_view, 24> kBuiltinCommands = {
    builtin::kListen,          builtin::kUnlisten,   "event:emit",           "event:emit_to",
    builtin::kClose,           builtin::kToggleMaximize, builtin::kIsMaximized, builtin::kMinimize,
    builtin::kStartDragging,   "window:show",        "window:hide",          "window:set_position",
    "window:set_size",         "window:set_focus",   "window:maximize",      "window:unmaximize",
    "window:set_title",        "window:set_always_on_top", "window:create",  "opener:open_url",
    "opener:open_path",        "dialog:open",        "dialog:save",          "autostart:enable",
};

inline bool is_builtin_command(std::string_view name) { return name.find(':') != std::string_view::npos; }

}  // namespace fw::shell
