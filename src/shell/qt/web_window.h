// One top-level web-view window: a QWebEngineView with its page, its web
// channel and host object, built from WindowOptions.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>

#include <memory>
#include <string>

#include "shell/qt/host_object.h"
#include "shell/qt/paint_pacer.h"
#include "shell/qt/window_host.h"
#include "shell/shell.h"

class QWebChannel;
class QWindow;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace fw::shell::qt {

class WebPage : public QWebEnginePage {
public:
    WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

class WebWindow : public QWebEngineView {
public:
    WebWindow(WindowHost& shell, const WindowOptions& options, QWebEngineProfile* profile);
    ~WebWindow() override;

    const std::string& label() const { return label_; }
    HostObject& host() { return *host_; }
    WebPage* web_page() { return page_; }
    const WindowOptions& options() const { return options_; }
    // Whether the view's current document is one of the page scheme; only
    // such a document may call the shell or receive its events.
    bool shows_page_document() const;
    // Whether the window is the active one, kept up to date on the UI thread
    // and readable from any thread without a trip to it.
    std::shared_ptr<const std::atomic<bool>> active_state() const { return active_; }

    // Closes without asking the window-event handler.
    void force_close();
    void set_flag(Qt::WindowType flag, bool on);
    void apply_ignore_cursor_events(bool on);
    // Out of task bars and pagers (Qt::Tool and the EWMH states).
    void apply_skip_taskbar(bool on);
    // The program itself moves the window to `to` (logical pixels).
    void note_own_move(const QPoint& to);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_new_window(QWebEngineNewWindowRequest& request);
    // The overlays' place is the program's: see moveEvent.
    bool placement_guarded() const;
    void check_server_placement();

    WindowHost& shell_;
    std::string label_;
    WindowOptions options_;
    WebPage* page_;
    QWebChannel* channel_;
    HostObject* host_;
    bool forced_ = false;
    bool skip_taskbar_ = false;
    std::shared_ptr<std::atomic<bool>> active_ = std::make_shared<std::atomic<bool>>(false);
    // Set on show; the first exposure after it re-announces the input shape.
    bool shape_pending_ = false;
    // Where the program last put an overlay window, and since when it is
    // shown: a move it did not ask for shortly after a map is the window
    // manager placing the window by its own rule, and is undone.
    QPoint placed_;
    QElapsedTimer shown_since_;
    int placement_repairs_ = 0;
    // The X server's own idea of the place, asked while the guard lasts: a
    // window manager's move the toolkit never heard of leaves no moveEvent.
    QTimer placement_watch_;
    QPointer<QWindow> watched_handle_;
    // Translucent overlay windows repaint no more often than the UI thread
    // can afford (see PaintPacer); a deferred repaint is asked for again.
    bool paced_ = false;
    bool repaint_deferred_ = false;
    PaintPacer pacer_;
    void notify(WindowEventKind kind);
};

// Loads a page of the embedded table ("index.html?x") or an absolute URL.
QUrl resolve_page_url(const std::string& url);

}  // namespace fw::shell::qt
