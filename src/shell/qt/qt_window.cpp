/*
 * Reads and changes one WebWindow on behalf of callers on any thread. Changes mostly go through
 * act, which does not hand the caller's thread the outcome of the change, while reads and the two
 * stacking calls go through query, which brings a result back. The WebWindow is held by a QPointer
 * and can disappear at any time, so it is tested again on the UI thread before use. Callers speak
 * in physical pixels and Qt in logical ones, so positions and sizes are converted with the
 * window's device pixel ratio on the way in and out.
 */
#include "shell/qt/qt_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

#include "platform/desktop/window_layers.h"

#ifndef _WIN32
#include <xcb/xcb.h>
#endif

namespace fw::shell::qt {

namespace {

std::int32_t phys(double logical, double dpr) { return static_cast<std::int32_t>(std::lround(logical * dpr)); }
// A negative length becomes 0 before the cast; -1 would otherwise turn into 4294967295.
std::uint32_t phys_len(double logical, double dpr) {
    return static_cast<std::uint32_t>(std::max(0L, std::lround(logical * dpr)));
}
// Rounding means a size need not read back exactly: at ratio 2, 101 physical becomes 51 logical
// (50.5 rounds up), which phys_len turns into 102.
int logical_len(std::uint32_t physical, double dpr) {
    return static_cast<int>(std::lround(static_cast<double>(physical) / dpr));
}

// Corner and size are rounded separately, so the far edge can be a pixel off the scaled one: x 1
// and width 1 at ratio 1.5 give 2 and 2, an edge at 4 rather than 3.
PhysicalRect rect_of(const QRect& r, double dpr) {
    return {{phys(r.x(), dpr), phys(r.y(), dpr)}, {phys_len(r.width(), dpr), phys_len(r.height(), dpr)}};
}

// Makes the X server take every request Qt has queued (the map of a window
// just shown), so that what the platform layer sends on its own connection
// comes after them.
void sync_native() {
#ifndef _WIN32
    // Null when Qt is not running on X11, and then there is nothing to wait for.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x11->connection();
        // The server handles one connection's requests in order, so an answer to this one proves
        // the earlier ones were taken. The focus itself is of no interest; the reply is heap
        // memory that the caller must free.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
#endif
}

}  // namespace

// The screen is dereferenced unchecked, so callers rule out null first, as current_monitor does.
Monitor monitor_of(const QScreen* screen) {
    const double dpr = screen->devicePixelRatio();
    return {screen->name().toStdString(), rect_of(screen->geometry(), dpr), rect_of(screen->availableGeometry(), dpr),
            dpr};
}

// On the UI thread f runs at once and its status is returned. From another thread the status only
// tells whether the task could be posted, and what f returns is dropped. Since the task may
// outlast the call, f must capture by value, as set_title does with its string.
template <class F>
Status QtWindow::act(F&& f) {
    if (shell_.is_ui_thread()) {
        WebWindow* w = window_.data();
        if (!w) return error_from_message(kWindowGone);
        return f(*w);
    }
    QPointer<WebWindow> p = window_;
    if (!p) return error_from_message(kWindowGone);
    // The window may be deleted between posting and running, hence the second test inside the
    // task.
    return shell_.post([p, f = std::forward<F>(f)]() mutable {
        if (p) (void)f(*p);
    });
}

template <class T, class F>
Result<T> QtWindow::query(F&& f) {
    if (shell_.is_ui_thread()) {
        WebWindow* w = window_.data();
        if (!w) return error_from_message(kWindowGone);
        return f(*w);
    }
    // Starts as the error, so a task that finds the window gone just leaves it in place.
    Result<T> out = error_from_message(kWindowGone);
    QPointer<WebWindow> p = window_;
    // Everything is captured by reference, which holds only because run_on_ui_thread, unlike post,
    // has to be finished with the task when it returns.
    FW_TRY_VOID(shell_.run_on_ui_thread([&] {
        if (p) out = f(*p);
    }));
    return out;
}

Result<PhysicalPosition> QtWindow::outer_position() {
    return query<PhysicalPosition>([](WebWindow& w) -> Result<PhysicalPosition> {
        double dpr = w.devicePixelRatioF();
        // frameGeometry includes the window manager's frame; inner_position uses geometry, which
        // leaves it out.
        auto p = w.frameGeometry().topLeft();
        return PhysicalPosition{phys(p.x(), dpr), phys(p.y(), dpr)};
    });
}

Result<PhysicalPosition> QtWindow::inner_position() {
    return query<PhysicalPosition>([](WebWindow& w) -> Result<PhysicalPosition> {
        double dpr = w.devicePixelRatioF();
        auto p = w.geometry().topLeft();
        return PhysicalPosition{phys(p.x(), dpr), phys(p.y(), dpr)};
    });
}

Result<PhysicalSize> QtWindow::outer_size() {
    return query<PhysicalSize>([](WebWindow& w) -> Result<PhysicalSize> {
        double dpr = w.devicePixelRatioF();
        auto s = w.frameGeometry().size();
        return PhysicalSize{phys_len(s.width(), dpr), phys_len(s.height(), dpr)};
    });
}

Result<PhysicalSize> QtWindow::inner_size() {
    return query<PhysicalSize>([](WebWindow& w) -> Result<PhysicalSize> {
        double dpr = w.devicePixelRatioF();
        return PhysicalSize{phys_len(w.width(), dpr), phys_len(w.height(), dpr)};
    });
}

Result<double> QtWindow::scale_factor() {
    return query<double>([](WebWindow& w) -> Result<double> { return w.devicePixelRatioF(); });
}

Result<bool> QtWindow::is_visible() {
    return query<bool>([](WebWindow& w) -> Result<bool> { return w.isVisible(); });
}

Result<bool> QtWindow::is_minimized() {
    return query<bool>([](WebWindow& w) -> Result<bool> { return w.isMinimized(); });
}

Result<bool> QtWindow::is_maximized() {
    return query<bool>([](WebWindow& w) -> Result<bool> { return w.isMaximized(); });
}

Result<bool> QtWindow::is_focused() {
    // Other threads read the shared flag instead of waiting for the UI thread. This path gives a
    // value even when the window is gone, where query would give an error.
    if (!shell_.is_ui_thread()) return active_->load();
    return query<bool>([](WebWindow& w) -> Result<bool> { return w.isActiveWindow(); });
}

Result<std::optional<Monitor>> QtWindow::current_monitor() {
    return query<std::optional<Monitor>>([](WebWindow& w) -> Result<std::optional<Monitor>> {
        QScreen* s = w.screen();
        // Having no screen is a success with an empty value, not an error.
        if (!s) return std::optional<Monitor>{};
        return std::optional<Monitor>(monitor_of(s));
    });
}

Result<std::uint64_t> QtWindow::native_handle() {
    // winId creates the native window if there is none yet, so this read can have a side effect.
    return query<std::uint64_t>(
        [](WebWindow& w) -> Result<std::uint64_t> { return static_cast<std::uint64_t>(w.winId()); });
}

Status QtWindow::set_position(PhysicalPosition p) {
    return act([p](WebWindow& w) -> Status {
        double dpr = w.devicePixelRatioF();
        QPoint to(static_cast<int>(std::lround(p.x / dpr)), static_cast<int>(std::lround(p.y / dpr)));
        // Noted before the move, because move() can deliver its event before it returns. Like
        // outer_position, move() counts from the frame's corner.
        w.note_own_move(to);
        w.move(to);
        return {};
    });
}

Status QtWindow::set_size(PhysicalSize s) {
    return act([s](WebWindow& w) -> Status {
        double dpr = w.devicePixelRatioF();
        // At least 1 logical pixel each way: 1 physical at ratio 3 would round to 0.
        QSize size(std::max(1, logical_len(s.width, dpr)), std::max(1, logical_len(s.height, dpr)));
        // A fixed size is a minimum and maximum in one, and resize() cannot go past those, so both
        // limits have to move along.
        if (!w.options().resizable)
            w.setFixedSize(size);
        else
            w.resize(size);
        return {};
    });
}

Status QtWindow::set_min_size(std::optional<PhysicalSize> s) {
    return act([s](WebWindow& w) -> Status {
        double dpr = w.devicePixelRatioF();
        if (s)
            w.setMinimumSize(logical_len(s->width, dpr), logical_len(s->height, dpr));
        else
            w.setMinimumSize(0, 0);
        return {};
    });
}

Status QtWindow::show() {
    return act([](WebWindow& w) -> Status {
        // show() alone would leave a minimized window minimized.
        if (w.isMinimized())
            w.showNormal();
        else
            w.show();
        const auto& o = w.options();
        if (o.skip_taskbar || o.visible_on_all_workspaces) {
            // Qt asks for neither through EWMH: tell the window manager.
            sync_native();
            (void)platform::desktop::set_overlay_states(static_cast<std::uint64_t>(w.winId()), o.skip_taskbar,
                                                        o.visible_on_all_workspaces);
        }
        return {};
    });
}

Status QtWindow::hide() {
    return act([](WebWindow& w) -> Status {
        w.hide();
        return {};
    });
}

Status QtWindow::set_focus() {
    return act([](WebWindow& w) -> Status {
        w.raise();
        w.activateWindow();
        // windowHandle is null until the native window exists.
        if (auto* h = w.windowHandle()) h->requestActivate();
        return {};
    });
}

Status QtWindow::minimize() {
    return act([](WebWindow& w) -> Status {
        w.showMinimized();
        return {};
    });
}

Status QtWindow::unminimize() {
    return act([](WebWindow& w) -> Status {
        // Clears just the minimized bit, so a window that was maximized before comes back
        // maximized; showNormal would lose that.
        if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
        return {};
    });
}

Status QtWindow::maximize() {
    return act([](WebWindow& w) -> Status {
        w.showMaximized();
        return {};
    });
}

Status QtWindow::unmaximize() {
    return act([](WebWindow& w) -> Status {
        // Without the test, showNormal would also show a hidden window or restore a minimized one.
        if (w.isMaximized()) w.showNormal();
        return {};
    });
}

Status QtWindow::set_title(const std::string& title) {
    return act([title](WebWindow& w) -> Status {
        w.setWindowTitle(QString::fromStdString(title));
        return {};
    });
}

Status QtWindow::set_always_on_top(bool on) {
    return act([on](WebWindow& w) -> Status {
        w.set_flag(Qt::WindowStaysOnTopHint, on);
        return {};
    });
}

Status QtWindow::set_ignore_cursor_events(bool on) {
    return act([on](WebWindow& w) -> Status {
        w.apply_ignore_cursor_events(on);
        return {};
    });
}

Status QtWindow::set_skip_taskbar(bool on) {
    return act([on](WebWindow& w) -> Status {
        w.apply_skip_taskbar(on);
        return {};
    });
}

Status QtWindow::set_focusable(bool on) {
    return act([on](WebWindow& w) -> Status {
        // Both settings are the inverse of `on`: the attribute keeps showing the window from
        // activating it, the flag makes it decline focus altogether.
        w.setAttribute(Qt::WA_ShowWithoutActivating, !on);
        w.set_flag(Qt::WindowDoesNotAcceptFocus, !on);
        return {};
    });
}

Status QtWindow::navigate(const std::string& url) {
    return act([url](WebWindow& w) -> Status {
        w.load(resolve_page_url(url));
        return {};
    });
}

Status QtWindow::set_below(Window& other) {
    // Only a QtWindow has a WebWindow to stack against; another kind of Window is reported as
    // gone.
    auto* sibling = dynamic_cast<QtWindow*>(&other);
    if (!sibling) return error_from_message(kWindowGone);
    QPointer<WebWindow> below = sibling->window_;
    // Uses query rather than act so that a caller on another thread learns whether the restacking
    // failed. The bool carries no meaning of its own; only the error is passed on.
    auto done = query<bool>([below](WebWindow& w) -> Result<bool> {
        if (!below) return error_from_message(kWindowGone);
        sync_native();
        FW_TRY_VOID(platform::desktop::restack_below(static_cast<std::uint64_t>(w.winId()),
                                                     static_cast<std::uint64_t>(below->winId())));
        return true;
    });
    if (!done) return std::unexpected(done.error());
    return {};
}

Status QtWindow::attach_behind_desktop_icons(const PhysicalRect& area) {
    // Turns corner and size into edges. The 64-bit sum keeps a negative position signed: x -1920
    // with width 1000 gives a right edge of -920.
    platform::desktop::ScreenRect rect{
        area.position.x, area.position.y,
        static_cast<std::int32_t>(area.position.x + static_cast<std::int64_t>(area.size.width)),
        static_cast<std::int32_t>(area.position.y + static_cast<std::int64_t>(area.size.height))};
    auto done = query<bool>([rect](WebWindow& w) -> Result<bool> {
        sync_native();
        FW_TRY_VOID(platform::desktop::attach_behind_desktop_icons(static_cast<std::uint64_t>(w.winId()), rect));
        return true;
    });
    if (!done) return std::unexpected(done.error());
    return {};
}

Status QtWindow::close() {
    return act([](WebWindow& w) -> Status {
        // A close event handler can refuse this, and the answer of close() is dropped, so success
        // does not mean that the window has closed.
        w.close();
        return {};
    });
}

Status QtWindow::destroy() {
    return act([](WebWindow& w) -> Status {
        w.force_close();
        return {};
    });
}

}  // namespace fw::shell::qt
