// The web-view shell as the core sees it: labelled windows, events to pages,
// the UI thread, screens, the cursor, the tray, dialogs, opening things with
// the system, start with the session and the end of the process.
//
// Threads: every member may be called from any thread unless it says
// otherwise. Window operations called off the UI thread are posted to it and
// return at once (their errors are then lost); queries (positions, sizes,
// monitors, dialogs) post to the UI thread and wait for the answer, and run
// inline when already on it. A thread that holds a lock the UI thread may
// need must not wait for the UI thread.
//
// Geometry is in physical pixels unless a name says "logical".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "shell/autostart.h"

namespace fw::shell {

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalRect {
    PhysicalPosition position;
    PhysicalSize size;
    bool contains(PhysicalPosition p) const {
        return p.x >= position.x && p.y >= position.y &&
               static_cast<std::int64_t>(p.x) < static_cast<std::int64_t>(position.x) + size.width &&
               static_cast<std::int64_t>(p.y) < static_cast<std::int64_t>(position.y) + size.height;
    }
    bool operator==(const PhysicalRect&) const = default;
};

struct Monitor {
    std::string name;
    PhysicalRect area;       // the whole screen
    PhysicalRect work_area;  // without panels and task bars
    double scale = 1.0;      // physical pixels per logical pixel
    bool operator==(const Monitor&) const = default;
};

// What a page asked for with window.open().
struct PopupRequest {
    std::string url;  // as requested, absolute
    // Geometry from the request's features, in logical pixels, when given.
    std::optional<double> x, y, width, height;
};

struct WindowOptions;

// The pop-up rule of one window: decide returns the options of the window to
// open (its url is ignored: a pop-up starts at about:blank with the opener
// relation kept) or nothing to deny; failed is told when building the
// accepted window failed (the pop-up is then denied).
struct PopupHandler {
    std::function<std::optional<WindowOptions>(const PopupRequest&)> decide;
    std::function<void(const std::string& error)> failed;
};

// Everything a window is created with. Positions and sizes are logical, like
// the application configuration's window template.
struct WindowOptions {
    std::string label;
    // A page of the embedded table ("index.html", "pages/x.html?kind=food"),
    // or an absolute URL ("about:blank").
    std::string url = "index.html";
    std::string title;
    std::optional<double> x, y;        // outer position, logical
    double width = 800, height = 600;  // inner size, logical
    std::optional<double> min_width, min_height;
    bool center = false;
    bool visible = true;
    bool focus = true;  // take the focus when shown
    bool focusable = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool maximized = false;
    bool fullscreen = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool visible_on_all_workspaces = false;
    bool ignore_cursor_events = false;  // clicks pass through to what is behind
    bool drag_drop_enabled = false;     // native file drops (off: drops reach the page)
    bool browser_accelerator_keys = true;
    bool zoom_hotkeys = false;
    bool incognito = false;
    bool title_follows_document = false;  // keep the title equal to the page's <title>
    std::optional<PopupHandler> popups;   // window.open() of this window's page
};

// One window of the shell. Obtained from Shell::create_window or
// Shell::find_window; stays valid after the window is gone, when every
// operation fails with kWindowGone.
class Window {
public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;

    // Queries.
    virtual Result<PhysicalPosition> outer_position() = 0;
    virtual Result<PhysicalPosition> inner_position() = 0;
    virtual Result<PhysicalSize> outer_size() = 0;
    virtual Result<PhysicalSize> inner_size() = 0;
    virtual Result<double> scale_factor() = 0;
    virtual Result<bool> is_visible() = 0;
    virtual Result<bool> is_minimized() = 0;
    virtual Result<bool> is_maximized() = 0;
    virtual Result<bool> is_focused() = 0;
    virtual Result<std::optional<Monitor>> current_monitor() = 0;
    // The system's handle: the X11 window id, or the HWND on Windows.
    virtual Result<std::uint64_t> native_handle() = 0;

    // Operations.
    virtual Status set_position(PhysicalPosition outer) = 0;
    virtual Status set_size(PhysicalSize inner) = 0;
    virtual Status set_min_size(std::optional<PhysicalSize> inner) = 0;
    virtual Status show() = 0;
    virtual Status hide() = 0;
    virtual Status set_focus() = 0;
    virtual Status minimize() = 0;
    virtual Status unminimize() = 0;
    virtual Status maximize() = 0;
    virtual Status unmaximize() = 0;
    virtual Status set_title(const std::string& title) = 0;
    virtual Status set_always_on_top(bool on) = 0;
    virtual Status set_ignore_cursor_events(bool on) = 0;
    virtual Status set_skip_taskbar(bool on) = 0;
    virtual Status set_focusable(bool on) = 0;
    virtual Status navigate(const std::string& url) = 0;  // as WindowOptions::url
    // Restacks this window directly below `other` (both top-level, in the
    // same layer), without activating either.
    virtual Status set_below(Window& other) {
        (void)other;
        return error_from_message("restacking is not supported by this shell");
    }
    // Moves this window into the desktop's background layer, behind the
    // desktop icons and under every application window, covering `area` (a
    // monitor's whole rectangle); the window never takes the pointer there.
    // Answers the platform's message when the desktop has no such layer.
    virtual Status attach_behind_desktop_icons(const PhysicalRect& area) {
        (void)area;
        return error_from_message("the desktop layer is not supported by this shell");
    }
    // Asks to close: the window-event handler may cancel it.
    virtual Status close() = 0;
    // Closes without asking.
    virtual Status destroy() = 0;
};

inline constexpr const char* kWindowGone = "window not found";

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Unfocused, Moved, Resized };

struct WindowEvent {
    WindowEventKind kind;
    bool prevent_close = false;  // set by the handler of CloseRequested to keep the window
};

using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;

struct TrayItem {
    std::string id;
    std::string text;
};

struct TrayOptions {
    std::string tooltip;
    std::vector<TrayItem> items;                         // the menu, in order
    std::function<void(const std::string& id)> on_item;  // called on the UI thread
};

struct FileFilter {
    std::string name;                     // "JSON"
    std::vector<std::string> extensions;  // without dots: {"json"}
};

struct FileDialogOptions {
    std::string title;
    std::vector<FileFilter> filters;
    std::filesystem::path directory;  // empty: the system's choice
    std::string file_name;            // save dialogs: the proposed name
    std::string parent_label;         // the window the dialog belongs to; empty: none
};

class Shell {
public:
    virtual ~Shell() = default;

    // --- windows
    // The template of the application configuration with this label.
    virtual std::optional<WindowOptions> window_template(std::string_view label) const = 0;
    // Fails when the label is taken or the window cannot be built.
    virtual Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) = 0;
    virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;
    virtual std::vector<std::string> window_labels() = 0;
    // Called on the UI thread for the events of every window.
    virtual void set_window_event_handler(WindowEventHandler handler) = 0;

    // --- events to pages: the payload is serialised once; delivery is posted
    // to the pages. Emitting to a label with no window reaches nobody and is
    // no error.
    virtual Status emit_all(std::string_view event, const json& payload) = 0;
    virtual Status emit_to_window(std::string_view label, std::string_view event, const json& payload) = 0;
    // Broadcasts emitted from a busy thread (see event_burst.h): delivered
    // in order, the first after a quiet spell at once; later ones join the
    // next delivery, at most a short hold later, so a burst costs the UI
    // thread one wake-up and one message per window each hold. Pages still
    // get each event as itself. Ordinary emits made meanwhile may overtake
    // the held ones.
    virtual Status emit_all_coalesced(std::vector<std::pair<std::string, json>> events) {
        for (const auto& [event, payload] : events)
            FW_TRY_VOID(emit_all(event, payload));
        return {};
    }

    // --- the UI thread
    virtual bool is_ui_thread() const = 0;
    // Runs the task later on the UI thread.
    virtual Status post(std::function<void()> task) = 0;
    // Runs the task on the UI thread and waits until it has run (inline when
    // called on the UI thread). Fails when the event loop no longer runs.
    virtual Status run_on_ui_thread(std::function<void()> task) = 0;

    template <class F>
    auto call_on_ui_thread(F&& f) -> Result<decltype(f())> {
        using T = decltype(f());
        std::optional<T> out;
        FW_TRY_VOID(run_on_ui_thread([&] { out.emplace(f()); }));
        return std::move(*out);
    }

    // --- screens and the pointer
    virtual std::vector<Monitor> monitors() = 0;
    virtual std::optional<Monitor> primary_monitor() = 0;
    std::optional<Monitor> monitor_from_point(PhysicalPosition p) {
        for (auto& m : monitors())
            if (m.area.contains(p)) return m;
        return std::nullopt;
    }
    virtual Result<PhysicalPosition> cursor_position() = 0;

    // --- tray (one icon: the application's icon)
    virtual Status create_tray(const TrayOptions& options) = 0;
    // Whether the desktop shows tray icons now (a tray host is running).
    virtual bool tray_available() = 0;

    // --- dialogs: callable from worker threads, which wait until the user
    // closes them; nothing / an empty list means cancelled.
    virtual Result<std::optional<std::filesystem::path>> pick_file(const FileDialogOptions&) = 0;
    virtual Result<std::vector<std::filesystem::path>> pick_files(const FileDialogOptions&) = 0;
    virtual Result<std::optional<std::filesystem::path>> pick_save_file(const FileDialogOptions&) = 0;
    virtual Result<std::optional<std::filesystem::path>> pick_folder(const FileDialogOptions&) = 0;

    // --- the system
    // Opens a URL with the default handler, a folder in the file manager.
    virtual Status open_url(const std::string& url) = 0;
    virtual Status open_path(const std::filesystem::path& path) = 0;
    // Starts a program with an argument list (never through a shell),
    // detached from this process.
    virtual Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) = 0;
    // The start-with-the-session entries of the current user.
    virtual AutostartStore& autostart() = 0;

    // --- the process
    virtual const std::vector<std::string>& arguments() const = 0;  // argv, the program first
    virtual std::filesystem::path executable_path() const = 0;
    virtual Result<std::filesystem::path> home_dir() const = 0;
    // Asks the event loop to end the process with this code; when the event
    // loop cannot be reached, the process ends at once.
    virtual void request_exit(int code) = 0;
};

}  // namespace fw::shell
