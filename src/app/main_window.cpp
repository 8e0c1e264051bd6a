/*
 * Creates the main window, gives it its first place and size, and turns close requests, tray
 * choices and second launches into showing, hiding or exiting. Setup creates the window first,
 * then fits it, then shows it. The later handlers keep no window pointer: they find it again by
 * its label, so they do nothing once it is gone.
 */
#include "app/main_window.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/main_window_geometry.h"
#include "app/popup_rule.h"
#include "platform/desktop/window_layers.h"

namespace fw::app {

namespace {
shell::WindowOptions template_or_abort(shell::Shell& shell) {
    auto t = shell.window_template(kMainLabel);
    if (!t) {
        std::fputs("main window config\n", stderr);
        std::abort();
    }
    return *t;
}
}  // namespace

Result<std::shared_ptr<shell::Window>> create_main_window(shell::Shell& shell) {
    auto options = template_or_abort(shell);
    options.label = kMainLabel;
    options.decorations = false;
    options.shadow = false;
    // The handler's closures share this counter, so preview numbers run on for as long as the
    // handler lives.
    options.popups = main_popup_handler(std::make_shared<std::atomic<std::uint64_t>>(0));
    return shell.create_window(options);
}

Status fit_main_window(shell::Shell& shell, shell::Window& window) {
    // No system border round the page's own frame; a failure here is only cosmetic.
    if (auto handle = window.native_handle()) (void)platform::desktop::clear_window_border(*handle);
    std::optional<shell::Monitor> monitor;
    // An unreadable cursor position, or one that lies on no monitor, falls through to the primary
    // monitor.
    if (auto cursor = shell.cursor_position()) monitor = shell.monitor_from_point(*cursor);
    if (!monitor) monitor = shell.primary_monitor();
    if (!monitor) return {};
    // All three values are read before anything is set, so a failed read leaves position and size
    // as they were.
    auto outer = FW_TRY(window.outer_size());
    auto inner = FW_TRY(window.inner_size());
    auto scale = FW_TRY(window.scale_factor());
    auto g = main_window_geometry(monitor->work_area, monitor->scale, outer, inner, scale);
    FW_TRY_VOID(window.set_position(g.position));
    FW_TRY_VOID(window.set_min_size(g.min_inner));
    FW_TRY_VOID(window.set_size(g.inner));
    return {};
}

void show_main_window(shell::Shell& shell) {
    auto window = shell.find_window(kMainLabel);
    if (!window) return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
}

void on_main_window_event(shell::Shell& shell, shell::Window& window, shell::WindowEvent& event) {
    if (event.kind != shell::WindowEventKind::CloseRequested || window.label() != kMainLabel) return;
    // Set before the tray check: without a tray too, the window is not closed here, and the end
    // goes through request_exit.
    event.prevent_close = true;
    if (!shell.tray_available()) {
        shell.request_exit(0);
        return;
    }
    (void)window.hide();
}

void on_tray_menu_event(shell::Shell& shell, const std::string& id) {
    if (id == "open")
        show_main_window(shell);
    else if (id == "exit")
        shell.request_exit(0);
}

void on_second_instance(shell::Shell& shell) { show_main_window(shell); }

shell::TrayOptions tray_options(shell::Shell& shell) {
    shell::TrayOptions options;
    options.tooltip = kTrayTooltip;
    options.items = {{"open", "打开蕨芯小屋"}, {"exit", "退出"}};
    // The ids must match those on_tray_menu_event compares; it ignores others. The shell is
    // captured by reference and must outlive the tray.
    options.on_item = [&shell](const std::string& id) { on_tray_menu_event(shell, id); };
    return options;
}

}  // namespace fw::app
