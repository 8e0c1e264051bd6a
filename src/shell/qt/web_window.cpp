#include "shell/qt/web_window.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <qguiapplication_platform.h>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWindow>

#include <cmath>

#include "shell/page_interface.h"
#include "shell/page_origin.h"
#include "shell/qt/input_policy.h"
#include "shell/qt/x11_window_state.h"

namespace fw::shell::qt {

namespace {

// How long after a map, and how often, a move the program did not ask for is
// undone (see WebWindow::moveEvent).
constexpr qint64 kPlacementGuardMs = 10000;
constexpr int kPlacementRepairs = 3;
constexpr int kPlacementWatchMs = 250;

QString channel_script() {
    static const QString source = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

QWebEngineScript document_script(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

PolicyKey policy_key(int key) {
    switch (key) {
        case Qt::Key_F3: return PolicyKey::F3;
        case Qt::Key_F5: return PolicyKey::F5;
        case Qt::Key_F12: return PolicyKey::F12;
        case Qt::Key_R: return PolicyKey::R;
        case Qt::Key_F: return PolicyKey::F;
        case Qt::Key_G: return PolicyKey::G;
        case Qt::Key_P: return PolicyKey::P;
        case Qt::Key_S: return PolicyKey::S;
        case Qt::Key_U: return PolicyKey::U;
        case Qt::Key_I: return PolicyKey::I;
        case Qt::Key_J: return PolicyKey::J;
        case Qt::Key_C: return PolicyKey::C;
        case Qt::Key_Left: return PolicyKey::Left;
        case Qt::Key_Right: return PolicyKey::Right;
        default: return PolicyKey::Other;
    }
}

// What the input policy needs to know of an event.
InputFacts facts_of(QEvent* event) {
    InputFacts in;
    auto modifiers = [&](Qt::KeyboardModifiers m) {
        in.ctrl = m.testFlag(Qt::ControlModifier);
        in.shift = m.testFlag(Qt::ShiftModifier);
        in.alt = m.testFlag(Qt::AltModifier);
    };
    switch (event->type()) {
        case QEvent::Wheel:
            in.kind = InputKind::Wheel;
            modifiers(static_cast<QWheelEvent*>(event)->modifiers());
            break;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            in.kind = InputKind::Key;
            in.key = policy_key(key->key());
            modifiers(key->modifiers());
            break;
        }
        case QEvent::NativeGesture:
            if (static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture)
                in.kind = InputKind::PinchZoom;
            break;
        default: break;
    }
    return in;
}

}  // namespace

QUrl resolve_page_url(const std::string& url) {
    if (url.find("://") != std::string::npos || url.rfind("about:", 0) == 0 || url.rfind("data:", 0) == 0)
        return QUrl(QString::fromStdString(url));
    return QUrl(QString::fromStdString(page_url(url)));
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // An app window shows our own pages only; links to the outside are opened
    // in the system browser by the pages themselves. Frames inside a page may
    // also be empty documents of their own.
    const std::string target = url.toString(QUrl::FullyEncoded).toStdString();
    if (!is_page_url(target) && (isMainFrame || url.scheme() != QStringLiteral("about"))) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool WebWindow::shows_page_document() const {
    return is_page_url(page_->url().toString(QUrl::FullyEncoded).toStdString());
}

WebWindow::WebWindow(WindowHost& shell, const WindowOptions& options, QWebEngineProfile* profile)
    : shell_(shell), label_(options.label), options_(options) {
    setAttribute(Qt::WA_DeleteOnClose);
    page_ = new WebPage(profile, this);
    channel_ = new QWebChannel(this);
    host_ = new HostObject(shell_, *this, this);
    channel_->registerObject(QString::fromUtf8(kHostObjectName.data(), kHostObjectName.size()), host_);
    page_->setWebChannel(channel_);

    // The label and the channel exist before any page script runs.
    json host_info = {{"label", label_}, {"platform", shell.platform_info()}};
    auto* scripts = &page_->scripts();
    scripts->insert(document_script(QStringLiteral("fernwick-channel"), channel_script()));
    // Only documents of the page scheme learn the label (the shell answers
    // no other document either, see QtShell::page_call). The engine can run
    // document scripts twice in one window object (a pop-up's first document
    // is kept for the page it opens), and the property cannot be defined again.
    scripts->insert(document_script(
        QStringLiteral("fernwick-host"),
        QStringLiteral("if (location.protocol === '%3:' && location.host === '%4' "
                       "&& !Object.prototype.hasOwnProperty.call(window, '%1')) "
                       "Object.defineProperty(window, '%1', {value: Object.freeze(%2), writable: false, "
                       "configurable: false, enumerable: false});")
            .arg(QString::fromUtf8(kHostGlobal.data(), kHostGlobal.size()), QString::fromStdString(host_info.dump()),
                 QString::fromUtf8(kPageScheme.data(), kPageScheme.size()),
                 QString::fromUtf8(kPageHost.data(), kPageHost.size()))));

    auto* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    // Copy buttons (task texts, the MCP client configuration) write the clipboard; reading it stays off.
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    // The pages are the program's own: the pet's sounds start with its
    // states (a desktop pet is rarely clicked before it first meows), not
    // after a first gesture on its window.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    setPage(page_);

    Qt::WindowFlags flags = Qt::Window;
    if (!options.decorations) flags |= Qt::FramelessWindowHint;
    if (!options.shadow) flags |= Qt::NoDropShadowWindowHint;
    if (options.always_on_top) flags |= Qt::WindowStaysOnTopHint;
    if (options.always_on_bottom) flags |= Qt::WindowStaysOnBottomHint;
    if (options.skip_taskbar) flags |= Qt::Tool;
    if (!options.focusable) flags |= Qt::WindowDoesNotAcceptFocus;
    if (options.ignore_cursor_events) flags |= Qt::WindowTransparentForInput;
    setWindowFlags(flags);
    if (!options.focusable || !options.focus) setAttribute(Qt::WA_ShowWithoutActivating);
    if (options.transparent) {
        paced_ = true;
        setAttribute(Qt::WA_TranslucentBackground);
        page_->setBackgroundColor(Qt::transparent);
    }
    setWindowTitle(QString::fromStdString(options.title));
    placement_watch_.setInterval(kPlacementWatchMs);
    connect(&placement_watch_, &QTimer::timeout, this, [this] { check_server_placement(); });
    QSize size(std::max(1, static_cast<int>(std::lround(options.width))),
               std::max(1, static_cast<int>(std::lround(options.height))));
    if (options.resizable)
        resize(size);
    else
        setFixedSize(size);
    if (options.min_width || options.min_height)
        setMinimumSize(static_cast<int>(std::lround(options.min_width.value_or(0))),
                       static_cast<int>(std::lround(options.min_height.value_or(0))));
    if (options.x && options.y) {
        move(static_cast<int>(std::lround(*options.x)), static_cast<int>(std::lround(*options.y)));
    } else if (options.center) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
        }
    }
    if (options.title_follows_document)
        connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
            if (!title.isEmpty()) setWindowTitle(title);
        });
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { on_new_window(request); });
    connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] { close(); });
    if (options.skip_taskbar) apply_skip_taskbar(true);
    if (options.url != "about:blank") load(resolve_page_url(options.url));
}

void WebWindow::apply_skip_taskbar(bool on) {
    skip_taskbar_ = on;
    set_flag(Qt::Tool, on);
#if QT_CONFIG(xcb)
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        set_skip_taskbar_state(x11->display(), static_cast<unsigned long>(winId()), isVisible(), on);
#endif
}

void WebWindow::notify(WindowEventKind kind) {
    WindowEvent event{kind};
    shell_.window_event(*this, event);
}

void WebWindow::note_own_move(const QPoint& to) { placed_ = to; }

bool WebWindow::placement_guarded() const {
    return options_.transparent && !options_.decorations && windowState() == Qt::WindowNoState && isVisible() &&
           shown_since_.isValid() && shown_since_.elapsed() < kPlacementGuardMs;
}

// The window manager can also move a window without the toolkit hearing of
// it (seen on a busy machine: the X server has the window in the corner, the
// toolkit still at the program's place, and no move event ever comes). While
// the guard lasts the X server is asked where the window is, and told again.
void WebWindow::check_server_placement() {
    if (!placement_guarded()) {
        placement_watch_.stop();
        return;
    }
    if (pos() != placed_ || placement_repairs_ >= kPlacementRepairs) return;
#if QT_CONFIG(xcb)
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        const double dpr = devicePixelRatioF();
        const int want_x = static_cast<int>(std::lround(placed_.x() * dpr));
        const int want_y = static_cast<int>(std::lround(placed_.y() * dpr));
        const auto window = static_cast<unsigned long>(winId());
        int x = 0;
        int y = 0;
        if (server_position(x11->display(), window, x, y) && (x != want_x || y != want_y)) {
            ++placement_repairs_;
            request_position(x11->display(), window, want_x, want_y);
        }
    }
#endif
}

void WebWindow::moveEvent(QMoveEvent* event) {
    QWebEngineView::moveEvent(event);
    // A window manager that maps a window while the machine is busy can put
    // it where its own placement rule says (seen: the top-left corner)
    // instead of where the program had put it. The overlays' position (the
    // transparent frameless windows: pet, bowls, widget, layers) is the
    // program's to choose: such a move in the first seconds after a map is
    // undone, a few times at most, so as not to fight a manager that insists.
    // The main window is left alone: it is maximised and dragged by the user.
    if (placement_guarded() && event->pos() != placed_ && placement_repairs_ < kPlacementRepairs) {
        ++placement_repairs_;
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && windowState() == Qt::WindowNoState && pos() != placed_) move(placed_);
        });
    }
    notify(WindowEventKind::Moved);
}

void WebWindow::resizeEvent(QResizeEvent* event) {
    QWebEngineView::resizeEvent(event);
    notify(WindowEventKind::Resized);
}

void WebWindow::changeEvent(QEvent* event) {
    QWebEngineView::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        active_->store(isActiveWindow());
        notify(isActiveWindow() ? WindowEventKind::Focused : WindowEventKind::Unfocused);
    }
    // A minimised overlay (the pet, the widget, the bowls: frameless tool
    // windows that only draw) stays "visible" to Qt, so its page would keep
    // painting frames nobody sees: it is told it is hidden, which stops its
    // animation frames and lets it pause its timers. Other windows keep the
    // engine's own handling.
    if (event->type() == QEvent::WindowStateChange && options_.transparent && page_ && isVisible())
        page_->setVisible(!isMinimized());
}

void WebWindow::showEvent(QShowEvent* event) {
    QWebEngineView::showEvent(event);
    // Every map is a new management by the window manager; the native window
    // itself is new after a flag change.
    shape_pending_ = true;
    placed_ = pos();
    shown_since_.start();
    placement_repairs_ = 0;
    if (options_.transparent && !options_.decorations) placement_watch_.start();
    if (QWindow* handle = windowHandle(); handle && handle != watched_handle_) {
        watched_handle_ = handle;
        handle->installEventFilter(this);
    }
    if (!skip_taskbar_) return;
    // The window manager may reset the states when it maps the window.
    QTimer::singleShot(0, this, [this] {
#if QT_CONFIG(xcb)
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            set_skip_taskbar_state(x11->display(), static_cast<unsigned long>(winId()), true, true);
#endif
    });
}

bool WebWindow::eventFilter(QObject* watched, QEvent* event) {
    // The engine's input widget: what the window's options keep from it.
    if (watched != watched_handle_.data() && shell_takes(options_, facts_of(event))) {
        event->accept();
        return true;
    }
    // Exposure follows the window manager's map, by which time it has taken
    // the window over and listens for shape changes.
    if (event->type() == QEvent::Expose && shape_pending_ && watched == windowHandle() && windowHandle()->isExposed()) {
        shape_pending_ = false;
#if QT_CONFIG(xcb)
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (windowHandle()->flags().testFlag(Qt::WindowTransparentForInput))
                announce_input_shape(x11->display(), static_cast<unsigned long>(winId()), true);
            if (windowFlags().testFlag(Qt::WindowStaysOnBottomHint))
                announce_keep_below(x11->display(), static_cast<unsigned long>(winId()));
        }
#endif
    }
    return QWebEngineView::eventFilter(watched, event);
}

bool WebWindow::event(QEvent* event) {
    // The engine's input widget (a child made when a page loads) passes
    // through the input policy first.
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child && child->isWidgetType()) child->installEventFilter(this);
    }
    // The repaint of a top-level widget (its paint and flush) runs on this
    // event, which the widget system posts at low priority.
    if (event->type() != QEvent::UpdateRequest || !paced_) return QWebEngineView::event(event);
    const auto now = PaintPacer::Clock::now();
    const auto wait = pacer_.wait(now);
    if (wait.count() > 0) {
        if (!repaint_deferred_) {
            repaint_deferred_ = true;
            QTimer::singleShot(static_cast<int>(std::ceil(wait.count())), this, [this] {
                repaint_deferred_ = false;
                QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            });
        }
        return true;
    }
    const bool handled = QWebEngineView::event(event);
    pacer_.flushed(now, PaintPacer::Clock::now());
    return handled;
}

WebWindow::~WebWindow() { shell_.window_destroyed(label_); }

void WebWindow::force_close() {
    forced_ = true;
    close();
}

void WebWindow::set_flag(Qt::WindowType flag, bool on) {
    if (windowFlags().testFlag(flag) == on) return;
    const bool shown = isVisible();
    setWindowFlag(flag, on);  // re-creates the native window, which hides it
    if (shown) show();
}

void WebWindow::apply_ignore_cursor_events(bool on) {
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, on);
    else
        setWindowFlag(Qt::WindowTransparentForInput, on);
}

void WebWindow::closeEvent(QCloseEvent* event) {
    if (forced_ || shell_.exiting()) {
        event->accept();
        return;
    }
    WindowEvent window_event{WindowEventKind::CloseRequested};
    shell_.window_event(*this, window_event);
    if (window_event.prevent_close)
        event->ignore();
    else
        event->accept();
}

void WebWindow::on_new_window(QWebEngineNewWindowRequest& request) {
    if (!options_.popups || !options_.popups->decide) return;  // not handled: no window opens
    PopupRequest popup{request.requestedUrl().toString(QUrl::FullyEncoded).toStdString(), {}, {}, {}, {}};
    const QRect g = request.requestedGeometry();
    if (g.width() > 0) popup.width = g.width();
    if (g.height() > 0) popup.height = g.height();
    if (g.x() != 0 || g.y() != 0) {
        popup.x = g.x();
        popup.y = g.y();
    }
    auto options = options_.popups->decide(popup);
    if (!options) return;
    options->url = "about:blank";
    std::string error;
    WebWindow* window = shell_.create_popup(*options, &error);
    if (!window) {
        if (options_.popups->failed) options_.popups->failed(error);
        return;
    }
    // The new page keeps the opener relation; the opening page fills it.
    request.openIn(window->web_page());
    window->show();
}

}  // namespace fw::shell::qt
