// The Window handle of a Qt web-view window. Calls made off the UI thread are
// posted to it (operations) or wait for it (queries).
#pragma once

#include <QPointer>

#include "shell/qt/web_window.h"
#include "shell/shell.h"

namespace fw::shell::qt {

class QtWindow final : public Window {
public:
    QtWindow(Shell& shell, WebWindow* window)
        : shell_(shell), label_(window->label()), window_(window), active_(window->active_state()) {}
    const std::string& label() const override { return label_; }

    Result<PhysicalPosition> outer_position() override;
    Result<PhysicalPosition> inner_position() override;
    Result<PhysicalSize> outer_size() override;
    Result<PhysicalSize> inner_size() override;
    Result<double> scale_factor() override;
    Result<bool> is_visible() override;
    Result<bool> is_minimized() override;
    Result<bool> is_maximized() override;
    Result<bool> is_focused() override;
    Result<std::optional<Monitor>> current_monitor() override;
    Result<std::uint64_t> native_handle() override;

    Status set_position(PhysicalPosition outer) override;
    Status set_size(PhysicalSize inner) override;
    Status set_min_size(std::optional<PhysicalSize> inner) override;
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
    Status set_below(Window& other) override;
    Status attach_behind_desktop_icons(const PhysicalRect& area) override;
    Status close() override;
    Status destroy() override;

private:
    template <class F>
    Status act(F&& f);
    template <class T, class F>
    Result<T> query(F&& f);

    Shell& shell_;  // for its UI thread only
    std::string label_;
    QPointer<WebWindow> window_;
    // Read by is_focused off the UI thread (the input thread asks on every key).
    std::shared_ptr<const std::atomic<bool>> active_;
};

// Monitor facts of a screen in physical pixels.
Monitor monitor_of(const class QScreen* screen);

}  // namespace fw::shell::qt
