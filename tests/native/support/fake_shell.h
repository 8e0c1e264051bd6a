// A shell for native tests: records every operation as a line of text
// ("create_window main", "main.set_position 280,83", "emit_to_window pet options"),
// keeps window state in memory, answers dialogs from a script and lets tests
// set the monitors, the cursor and failures.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace fw::test {

class FakeAutostartStore final : public shell::AutostartStore {
public:
    Result<std::optional<std::string>> read(const std::string& name) override;
    Status write(const std::string& name, const std::string& command_line) override;
    Status remove(const std::string& name) override;

    std::map<std::string, std::string> entries;
    std::optional<std::string> fail_read, fail_write;  // error texts to answer
};

class FakeShell;

class FakeWindow final : public shell::Window {
public:
    FakeWindow(FakeShell& shell, shell::WindowOptions options);
    const std::string& label() const override { return options.label; }

    Result<shell::PhysicalPosition> outer_position() override;
    Result<shell::PhysicalPosition> inner_position() override;
    Result<shell::PhysicalSize> outer_size() override;
    Result<shell::PhysicalSize> inner_size() override;
    Result<double> scale_factor() override;
    Result<bool> is_visible() override;
    Result<bool> is_minimized() override;
    Result<bool> is_maximized() override;
    Result<bool> is_focused() override;
    Result<std::optional<shell::Monitor>> current_monitor() override;
    Result<std::uint64_t> native_handle() override;

    Status set_position(shell::PhysicalPosition outer) override;
    Status set_size(shell::PhysicalSize inner) override;
    Status set_min_size(std::optional<shell::PhysicalSize> inner) override;
    Status show() override;
    Status hide() override;
    Status set_focus() override;
    Status minimize() override;
    Status unminimize() override;
    Status maximize() override;
    Status unmaximize() override;
    Status set_title(const std::string& title) override;
    Status set_always_on_top(bool on) override;
    Status set_ignore_cursor_events(bool on) override;
    Status set_skip_taskbar(bool on) override;
    Status set_focusable(bool on) override;
    Status navigate(const std::string& url) override;
    Status set_below(shell::Window& other) override;
    Status attach_behind_desktop_icons(const shell::PhysicalRect& area) override;
    Status close() override;
    Status destroy() override;

    // State, readable and settable by tests.
    shell::WindowOptions options;
    shell::PhysicalPosition position;
    shell::PhysicalSize size;   // inner
    shell::PhysicalSize frame;  // outer minus inner
    std::optional<shell::PhysicalSize> min_size;
    double scale = 1.0;
    bool visible = false, minimized = false, maximized = false, focused = false, gone = false;
    std::optional<std::string> below;                  // the label set_below last placed this window under
    std::optional<shell::PhysicalRect> desktop_layer;  // the area of the last attach behind the icons
    std::optional<std::string> fail_next;              // the next operation answers this error

private:
    Status op(const std::string& line);
    FakeShell& shell_;
};

struct DialogAnswer {
    std::vector<std::filesystem::path> paths;  // empty: cancelled
    std::optional<std::string> error;
};

struct EmittedEvent {
    std::optional<std::string> label;  // nothing: to all
    std::string event;
    json payload;
};

class FakeShell : public shell::Shell {
public:
    FakeShell();

    std::optional<shell::WindowOptions> window_template(std::string_view label) const override;
    Result<std::shared_ptr<shell::Window>> create_window(const shell::WindowOptions& options) override;
    std::shared_ptr<shell::Window> find_window(std::string_view label) override;
    std::vector<std::string> window_labels() override;
    void set_window_event_handler(shell::WindowEventHandler handler) override;

    Status emit_all(std::string_view event, const json& payload) override;
    Status emit_to_window(std::string_view label, std::string_view event, const json& payload) override;

    bool is_ui_thread() const override { return true; }
    Status post(std::function<void()> task) override;
    Status run_on_ui_thread(std::function<void()> task) override;

    std::vector<shell::Monitor> monitors() override;
    std::optional<shell::Monitor> primary_monitor() override;
    Result<shell::PhysicalPosition> cursor_position() override;

    Status create_tray(const shell::TrayOptions& options) override;
    bool tray_available() override { return tray_host; }

    Result<std::optional<std::filesystem::path>> pick_file(const shell::FileDialogOptions&) override;
    Result<std::vector<std::filesystem::path>> pick_files(const shell::FileDialogOptions&) override;
    Result<std::optional<std::filesystem::path>> pick_save_file(const shell::FileDialogOptions&) override;
    Result<std::optional<std::filesystem::path>> pick_folder(const shell::FileDialogOptions&) override;

    Status open_url(const std::string& url) override;
    Status open_path(const std::filesystem::path& path) override;
    Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) override;
    shell::AutostartStore& autostart() override { return autostart_store; }

    const std::vector<std::string>& arguments() const override { return args; }
    std::filesystem::path executable_path() const override { return executable; }
    Result<std::filesystem::path> home_dir() const override;
    void request_exit(int code) override;

    // --- for tests
    std::shared_ptr<FakeWindow> window(std::string_view label);  // null when none
    // Sends a close request through the window-event handler as the system would.
    void request_close(std::string_view label);
    std::vector<std::string> operations();  // a copy
    std::vector<EmittedEvent> emitted();    // a copy
    void clear_operations();
    void record(const std::string& line);
    void forget(const std::string& label);
    void queue_dialog(DialogAnswer answer);  // answered in order
    // Window operations and the position and size queries whose line
    // ("skin.attach_behind_desktop_icons 0,0 1920x1080", "pet.outer_size")
    // starts with a key of fail_ops answer its error, every time.
    std::map<std::string, std::string> fail_ops;
    std::optional<std::string> scripted_failure(const std::string& line);

    std::map<std::string, shell::WindowOptions> templates;
    std::vector<shell::Monitor> monitor_list;
    std::optional<std::size_t> primary_index;
    Result<shell::PhysicalPosition> cursor = shell::PhysicalPosition{0, 0};
    std::optional<std::string> fail_create_window, fail_tray, fail_emit, fail_open;
    std::optional<shell::TrayOptions> tray;
    bool tray_host = true;  // a desktop with a tray host
    std::optional<int> exit_code;
    std::vector<std::string> args{"/opt/fernwick/FernWick"};
    std::filesystem::path executable = "/opt/fernwick/FernWick";
    Result<std::filesystem::path> home = std::filesystem::path("/home/user");
    FakeAutostartStore autostart_store;
    std::vector<shell::FileDialogOptions> dialogs_shown;
    shell::WindowEventHandler window_events;

private:
    Result<std::vector<std::filesystem::path>> next_dialog(const char* kind, const shell::FileDialogOptions&);

    std::recursive_mutex mutex_;
    std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
    std::vector<std::string> ops_;
    std::vector<EmittedEvent> emitted_;
    std::deque<DialogAnswer> dialog_script_;
};

}  // namespace fw::test
