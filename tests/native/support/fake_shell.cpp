/*
 * Models windows, events, dialogs, the tray and autostart entries in memory, so a test can script
 * failures beforehand and inspect the outcome afterwards. A window change first passes through
 * FakeWindow::op, which records it and may answer an error; the window's state is updated only
 * when that succeeds. Windows keep a reference to the shell for recording, scripted failures,
 * monitor lookup and close requests, so the shell must outlive them. One mutex guards the recorded
 * lines, emitted events, window map and dialog script, while public settings such as fail_emit are
 * read without it.
 */
#include "support/fake_shell.h"

#include <cmath>

namespace fw::test {

using shell::PhysicalPosition;
using shell::PhysicalSize;

// --- FakeAutostartStore

Result<std::optional<std::string>> FakeAutostartStore::read(const std::string& name) {
    // The failure is not used up: reads keep answering it until the test clears fail_read.
    if (fail_read) return error_from_message(*fail_read);
    auto it = entries.find(name);
    // An absent entry is a success holding nothing, which callers can tell apart from a failed
    // read.
    if (it == entries.end()) return std::optional<std::string>{};
    return std::optional<std::string>(it->second);
}

Status FakeAutostartStore::write(const std::string& name, const std::string& command_line) {
    if (fail_write) return error_from_message(*fail_write);
    entries[name] = command_line;
    return {};
}

Status FakeAutostartStore::remove(const std::string& name) {
    // Shares fail_write with write, and leaves the entry in place on failure. Removing an absent
    // name succeeds.
    if (fail_write) return error_from_message(*fail_write);
    entries.erase(name);
    return {};
}

// --- FakeWindow

FakeWindow::FakeWindow(FakeShell& shell, shell::WindowOptions opts) : options(std::move(opts)), shell_(shell) {
    // Reads the member options, because opts has already been moved from. Halves round away from
    // zero, so 10.5 becomes 11 and -10.5 becomes -11; a missing coordinate counts as 0.
    position = {static_cast<std::int32_t>(std::lround(options.x.value_or(0))),
                static_cast<std::int32_t>(std::lround(options.y.value_or(0)))};
    size = {static_cast<std::uint32_t>(std::lround(options.width)),
            static_cast<std::uint32_t>(std::lround(options.height))};
    visible = options.visible;
}

// Records before any check, so an attempt that fails still shows up in operations(). The errors
// have a fixed precedence: a gone window, then fail_ops, then fail_next. A scripted failure
// therefore leaves fail_next armed for a later operation.
Status FakeWindow::op(const std::string& line) {
    shell_.record(options.label + "." + line);
    if (gone) return error_from_message(shell::kWindowGone);
    if (auto e = shell_.scripted_failure(options.label + "." + line)) return error_from_message(*e);
    if (fail_next) {
        // Copied out before the reset, since fail_next serves exactly one operation.
        auto e = *fail_next;
        fail_next.reset();
        return error_from_message(e);
    }
    return {};
}

// Queries are not recorded and do not consume fail_next; they fail only once the window is gone.
#define FW_FAKE_QUERY(expr)                                  \
    if (gone) return error_from_message(shell::kWindowGone); \
    return expr

// As above, but fail_ops can also make the query fail. The name must be a string literal, because
// it is joined to the "." at compile time.
#define FW_FAKE_SCRIPTED_QUERY(name, expr)                                                         \
    if (gone) return error_from_message(shell::kWindowGone);                                       \
    if (auto e = shell_.scripted_failure(options.label + "." name)) return error_from_message(*e); \
    return expr

Result<PhysicalPosition> FakeWindow::outer_position() { FW_FAKE_SCRIPTED_QUERY("outer_position", position); }
// Answers the same point as outer_position; frame affects only the outer size.
Result<PhysicalPosition> FakeWindow::inner_position() { FW_FAKE_SCRIPTED_QUERY("inner_position", position); }
Result<PhysicalSize> FakeWindow::outer_size() {
    // The stored size is the inner one: 400x300 with a frame of 16x39 answers 416x339. The extra
    // parentheses keep the comma inside the braces from splitting the macro argument.
    FW_FAKE_SCRIPTED_QUERY("outer_size", (PhysicalSize{size.width + frame.width, size.height + frame.height}));
}
Result<PhysicalSize> FakeWindow::inner_size() { FW_FAKE_SCRIPTED_QUERY("inner_size", size); }
Result<double> FakeWindow::scale_factor() { FW_FAKE_QUERY(scale); }
Result<bool> FakeWindow::is_visible() { FW_FAKE_QUERY(visible); }
Result<bool> FakeWindow::is_minimized() { FW_FAKE_QUERY(minimized); }
Result<bool> FakeWindow::is_maximized() { FW_FAKE_QUERY(maximized); }
Result<bool> FakeWindow::is_focused() { FW_FAKE_QUERY(focused); }
Result<std::optional<shell::Monitor>> FakeWindow::current_monitor() {
    // The monitor is looked up by the window's position, not by its centre or the area it covers.
    FW_FAKE_QUERY(shell_.monitor_from_point(position));
}
// The same number for every window, so handles cannot tell two windows apart.
Result<std::uint64_t> FakeWindow::native_handle() { FW_FAKE_QUERY(std::uint64_t{0x1000}); }

Status FakeWindow::set_position(PhysicalPosition p) {
    // The text after the label is what fail_ops keys and recorded operations are matched against,
    // so changing its format changes which keys match.
    FW_TRY_VOID(op("set_position " + std::to_string(p.x) + "," + std::to_string(p.y)));
    position = p;
    return {};
}
// min_size is stored but not enforced here: a smaller size is accepted as given.
Status FakeWindow::set_size(PhysicalSize s) {
    FW_TRY_VOID(op("set_size " + std::to_string(s.width) + "x" + std::to_string(s.height)));
    size = s;
    return {};
}
Status FakeWindow::set_min_size(std::optional<PhysicalSize> s) {
    FW_TRY_VOID(
        op("set_min_size " + (s ? std::to_string(s->width) + "x" + std::to_string(s->height) : std::string("none"))));
    min_size = s;
    return {};
}
Status FakeWindow::show() {
    FW_TRY_VOID(op("show"));
    visible = true;
    return {};
}
// Hiding also drops the focus, and a later show does not give it back.
Status FakeWindow::hide() {
    FW_TRY_VOID(op("hide"));
    visible = false;
    focused = false;
    return {};
}
// Sets this window's flag only; other windows keep theirs.
Status FakeWindow::set_focus() {
    FW_TRY_VOID(op("set_focus"));
    focused = true;
    return {};
}
Status FakeWindow::minimize() {
    FW_TRY_VOID(op("minimize"));
    minimized = true;
    return {};
}
Status FakeWindow::unminimize() {
    FW_TRY_VOID(op("unminimize"));
    minimized = false;
    return {};
}
// Only the flag changes; position and size stay as they were, so unmaximize has nothing to
// restore.
Status FakeWindow::maximize() {
    FW_TRY_VOID(op("maximize"));
    maximized = true;
    return {};
}
Status FakeWindow::unmaximize() {
    FW_TRY_VOID(op("unmaximize"));
    maximized = false;
    return {};
}
Status FakeWindow::set_title(const std::string& title) {
    FW_TRY_VOID(op("set_title " + title));
    // Setters for properties that came with the creation options write back there, so a test reads
    // the current value from options.
    options.title = title;
    return {};
}
Status FakeWindow::set_always_on_top(bool on) {
    FW_TRY_VOID(op(std::string("set_always_on_top ") + (on ? "true" : "false")));
    options.always_on_top = on;
    return {};
}
Status FakeWindow::set_ignore_cursor_events(bool on) {
    FW_TRY_VOID(op(std::string("set_ignore_cursor_events ") + (on ? "true" : "false")));
    options.ignore_cursor_events = on;
    return {};
}
Status FakeWindow::set_skip_taskbar(bool on) {
    FW_TRY_VOID(op(std::string("set_skip_taskbar ") + (on ? "true" : "false")));
    options.skip_taskbar = on;
    return {};
}
Status FakeWindow::set_focusable(bool on) {
    FW_TRY_VOID(op(std::string("set_focusable ") + (on ? "true" : "false")));
    options.focusable = on;
    return {};
}
Status FakeWindow::navigate(const std::string& url) {
    FW_TRY_VOID(op("navigate " + url));
    options.url = url;
    return {};
}
Status FakeWindow::set_below(shell::Window& other) {
    FW_TRY_VOID(op("set_below " + other.label()));
    // Keeps a copy of the label rather than the window, so it stays readable after the other
    // window has gone.
    below = other.label();
    return {};
}
Status FakeWindow::attach_behind_desktop_icons(const shell::PhysicalRect& a) {
    FW_TRY_VOID(op("attach_behind_desktop_icons " + std::to_string(a.position.x) + "," + std::to_string(a.position.y) +
                   " " + std::to_string(a.size.width) + "x" + std::to_string(a.size.height)));
    desktop_layer = a;
    return {};
}
// Asks rather than forces: the event handler may prevent the close, and the answer is still
// success.
Status FakeWindow::close() {
    FW_TRY_VOID(op("close"));
    shell_.request_close(options.label);
    return {};
}
// Unlike close, sends neither CloseRequested nor Destroyed to the handler.
Status FakeWindow::destroy() {
    FW_TRY_VOID(op("destroy"));
    // Marks the object itself, so holders of a shared pointer get the window-gone error from then
    // on.
    gone = true;
    // Must stay the last use of this object: if the map held the only reference, forget deletes
    // the window.
    shell_.forget(options.label);
    return {};
}

// --- FakeShell

FakeShell::FakeShell() {
    shell::WindowOptions main;
    main.label = "main";
    main.url = "index.html";
    main.title = "FernWick";
    main.width = 1360;
    main.height = 880;
    // The main window starts hidden, so it becomes visible only through show or a changed
    // template.
    main.visible = false;
    main.center = true;
    templates["main"] = main;
}

void FakeShell::record(const std::string& line) {
    std::lock_guard lock(mutex_);
    ops_.push_back(line);
}

std::vector<std::string> FakeShell::operations() {
    std::lock_guard lock(mutex_);
    return ops_;
}

std::vector<EmittedEvent> FakeShell::emitted() {
    std::lock_guard lock(mutex_);
    return emitted_;
}

// Empties the two logs only; windows, queued dialog answers and dialogs_shown remain.
void FakeShell::clear_operations() {
    std::lock_guard lock(mutex_);
    ops_.clear();
    emitted_.clear();
}

void FakeShell::forget(const std::string& label) {
    std::lock_guard lock(mutex_);
    windows_.erase(label);
}

std::optional<shell::WindowOptions> FakeShell::window_template(std::string_view label) const {
    // The key is built as a string because templates has the default comparator; windows_ uses
    // std::less<> and can be searched by string_view directly.
    auto it = templates.find(std::string(label));
    if (it == templates.end()) return std::nullopt;
    return it->second;
}

Result<std::shared_ptr<shell::Window>> FakeShell::create_window(const shell::WindowOptions& options) {
    // Recorded first, so refused creations are listed too.
    record("create_window " + options.label);
    if (fail_create_window) return error_from_message(*fail_create_window);
    std::lock_guard lock(mutex_);
    // A label is free again only after its window was destroyed or its close went through.
    if (windows_.contains(options.label))
        return error_from_message("a window labelled " + options.label + " already exists");
    auto w = std::make_shared<FakeWindow>(*this, options);
    windows_[options.label] = w;
    return std::shared_ptr<shell::Window>(w);
}

std::shared_ptr<shell::Window> FakeShell::find_window(std::string_view label) { return window(label); }

std::shared_ptr<FakeWindow> FakeShell::window(std::string_view label) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> FakeShell::window_labels() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Map order makes the labels come out sorted, not in order of creation.
    for (auto& [label, w] : windows_)
        out.push_back(label);
    return out;
}

void FakeShell::set_window_event_handler(shell::WindowEventHandler handler) { window_events = std::move(handler); }

void FakeShell::request_close(std::string_view label) {
    // The shared pointer keeps the window alive through both events, even after the map drops it.
    // The mutex is not held while the handler runs.
    auto w = window(label);
    if (!w) return;
    shell::WindowEvent event{shell::WindowEventKind::CloseRequested};
    if (window_events) window_events(*w, event);
    if (!event.prevent_close) {
        // By the time Destroyed arrives, the window answers as gone and find_window no longer
        // returns it.
        w->gone = true;
        forget(std::string(label));
        shell::WindowEvent destroyed{shell::WindowEventKind::Destroyed};
        if (window_events) window_events(*w, destroyed);
    }
}

Status FakeShell::emit_all(std::string_view event, const json& payload) {
    record("emit_all " + std::string(event));
    // A failed emit appears in operations() but not in emitted().
    if (fail_emit) return error_from_message(*fail_emit);
    std::lock_guard lock(mutex_);
    emitted_.push_back({std::nullopt, std::string(event), payload});
    return {};
}

Status FakeShell::emit_to_window(std::string_view label, std::string_view event, const json& payload) {
    record("emit_to_window " + std::string(label) + " " + std::string(event));
    if (fail_emit) return error_from_message(*fail_emit);
    std::lock_guard lock(mutex_);
    // The label is not checked against the open windows, so an event to an unknown one is also
    // kept.
    emitted_.push_back({std::string(label), std::string(event), payload});
    return {};
}

Status FakeShell::post(std::function<void()> task) {
    // Runs before post returns; a task posted from within a task therefore runs nested, not after
    // it.
    task();
    return {};
}

Status FakeShell::run_on_ui_thread(std::function<void()> task) {
    task();
    return {};
}

std::vector<shell::Monitor> FakeShell::monitors() { return monitor_list; }

std::optional<std::string> FakeShell::scripted_failure(const std::string& line) {
    std::lock_guard lock(mutex_);
    // The first matching prefix in key order wins: with keys "pet" and "pet.show", the line
    // "pet.show" gets the error of "pet". That key would also match "pet2.show".
    for (auto& [prefix, error] : fail_ops)
        if (line.starts_with(prefix)) return error;
    return std::nullopt;
}

std::optional<shell::Monitor> FakeShell::primary_monitor() {
    // An index past the end counts as no primary monitor: index 1 with one monitor answers
    // nothing.
    if (!primary_index || *primary_index >= monitor_list.size()) return std::nullopt;
    return monitor_list[*primary_index];
}

Result<PhysicalPosition> FakeShell::cursor_position() { return cursor; }

Status FakeShell::create_tray(const shell::TrayOptions& options) {
    record("create_tray");
    if (fail_tray) return error_from_message(*fail_tray);
    tray = options;
    return {};
}

void FakeShell::queue_dialog(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    dialog_script_.push_back(std::move(answer));
}

Result<std::vector<std::filesystem::path>> FakeShell::next_dialog(const char* kind,
                                                                  const shell::FileDialogOptions& options) {
    record(std::string("dialog ") + kind);
    std::lock_guard lock(mutex_);
    // Noted before the script is consulted, so cancelled and failing dialogs are included.
    dialogs_shown.push_back(options);
    if (dialog_script_.empty()) return std::vector<std::filesystem::path>{};  // the user cancels
    auto answer = std::move(dialog_script_.front());
    dialog_script_.pop_front();
    // An error takes precedence over paths in the same answer, which is used up either way.
    if (answer.error) return error_from_message(*answer.error);
    return answer.paths;
}

Result<std::optional<std::filesystem::path>> FakeShell::pick_file(const shell::FileDialogOptions& o) {
    auto paths = FW_TRY(next_dialog("open", o));
    if (paths.empty()) return std::optional<std::filesystem::path>{};
    // A single choice takes the first scripted path and ignores the rest.
    return std::optional<std::filesystem::path>(paths.front());
}

Result<std::vector<std::filesystem::path>> FakeShell::pick_files(const shell::FileDialogOptions& o) {
    return next_dialog("open_many", o);
}

Result<std::optional<std::filesystem::path>> FakeShell::pick_save_file(const shell::FileDialogOptions& o) {
    auto paths = FW_TRY(next_dialog("save", o));
    if (paths.empty()) return std::optional<std::filesystem::path>{};
    return std::optional<std::filesystem::path>(paths.front());
}

Result<std::optional<std::filesystem::path>> FakeShell::pick_folder(const shell::FileDialogOptions& o) {
    auto paths = FW_TRY(next_dialog("folder", o));
    if (paths.empty()) return std::optional<std::filesystem::path>{};
    return std::optional<std::filesystem::path>(paths.front());
}

Status FakeShell::open_url(const std::string& url) {
    record("open_url " + url);
    if (fail_open) return error_from_message(*fail_open);
    return {};
}

Status FakeShell::open_path(const std::filesystem::path& path) {
    record("open_path " + path.string());
    if (fail_open) return error_from_message(*fail_open);
    return {};
}

Status FakeShell::spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::string line = "spawn " + program.string();
    // Arguments are joined by plain spaces without quoting: one argument "a b" records the same
    // line as the two arguments "a" and "b".
    for (auto& a : args)
        line += " " + a;
    record(line);
    if (fail_open) return error_from_message(*fail_open);
    return {};
}

Result<std::filesystem::path> FakeShell::home_dir() const { return home; }

void FakeShell::request_exit(int code) {
    record("exit " + std::to_string(code));
    // Only notes the code and returns, so the test goes on running; a later request overwrites it.
    exit_code = code;
}

}  // namespace fw::test
