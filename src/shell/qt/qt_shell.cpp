/*
 * Carries out the shell's work on the Qt UI thread, for callers on other threads too. Page calls
 * enter through page_call, are parsed and go to builtin_call or to the application's command sink;
 * answers and events travel back as signals of the window's host object. Other threads cross over
 * with post, which does not wait, or run_on_ui_thread, which does. The label maps are shared under
 * mutex_, and what is needed is copied out before windows or handlers are called. Once shut_down
 * has set exiting_, queued tasks are dropped and waiting callers get an error.
 */
#include "shell/qt/qt_shell.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWindow>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

#include "app/config/app_config.h"
#include "core/bounded_json.h"
#include "shell/qt/heap_release.h"
#include "shell/qt/qt_window.h"
#include "shell/run_key_autostart.h"
#include "shell/qt/web_window.h"

namespace fw::shell::qt {

namespace {

constexpr const char* kLoopEnded = "the event loop is not running";

// With FW_COMMAND_TIMING set (the start-up benches set it), every page call
// is written to stderr as "page-call AT_MS LABEL NAME ACTION" when it arrives
// and "page-reply AT_MS LABEL NAME ACTION" when its answer goes back (epoch
// milliseconds; ACTION is the call's "action" or "kind" when it has one, else "-").
bool command_timing_on() {
    // Read once, at the first page call; a later change of the environment has no effect.
    static const bool on = std::getenv("FW_COMMAND_TIMING") != nullptr;
    return on;
}

// The first of the two keys that holds a string wins: {"action": 3, "kind": "feed"} gives "feed",
// and arguments that are not an object give "-".
std::string call_action(const json& args) {
    for (const char* key : {"action", "kind"}) {
        auto it = args.is_object() ? args.find(key) : args.end();
        if (it != args.end() && it->is_string()) return it->get<std::string>();
    }
    return "-";
}

void log_call(const char* what, const std::string& label, const std::string& name, const std::string& action) {
    std::fprintf(stderr, "%s %lld %s %s %s\n", what, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                 label.c_str(), name.c_str(), action.c_str());
}

// How long joined broadcasts wait after a delivery for the next one: a
// frame at 60 Hz, no longer than the pet takes to show a tap. Measured with
// typing at 1,000-3,000 keys a second (pet off): 57 µs of UI thread a press
// without a hold, 15 µs with 4 ms, 6 µs with 16 ms.
constexpr int kBurstHold = 16;

QString to_q(const std::string& s) { return QString::fromStdString(s); }

// Writes compact JSON. Bytes that are not valid UTF-8 are replaced, where the library's default
// would throw in the middle of an answer or an event.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Copied field by field: a field added to the template has to be added here too, or windows made
// from a template keep the default of WindowOptions.
WindowOptions options_from_template(const app::config::WindowTemplate& t) {
    WindowOptions o;
    o.label = t.label;
    o.url = t.url;
    o.title = t.title;
    o.width = t.width;
    o.height = t.height;
    o.visible = t.visible;
    o.center = t.center;
    o.resizable = t.resizable;
    o.maximizable = t.maximizable;
    o.minimizable = t.minimizable;
    o.closable = t.closable;
    o.focus = t.focus;
    o.focusable = t.focusable;
    o.decorations = t.decorations;
    o.shadow = t.shadow;
    o.transparent = t.transparent;
    o.maximized = t.maximized;
    o.fullscreen = t.fullscreen;
    o.always_on_top = t.always_on_top;
    o.always_on_bottom = t.always_on_bottom;
    o.skip_taskbar = t.skip_taskbar;
    o.content_protected = t.content_protected;
    o.visible_on_all_workspaces = t.visible_on_all_workspaces;
    o.drag_drop_enabled = t.drag_drop_enabled;
    o.browser_accelerator_keys = t.browser_accelerator_keys;
    o.zoom_hotkeys = t.zoom_hotkeys;
    o.incognito = t.incognito;
    return o;
}

// Builds Qt's filter syntax: a filter "Data" with the extensions json and txt becomes "Data
// (*.json *.txt)", and several filters are joined by ";;".
QString filter_text(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (auto& f : filters) {
        QStringList patterns;
        for (auto& e : f.extensions)
            patterns << QStringLiteral("*.") + to_q(e);
        parts << QStringLiteral("%1 (%2)").arg(to_q(f.name), patterns.join(' '));
    }
    return parts.join(QStringLiteral(";;"));
}

enum class DialogMode { OpenOne, OpenMany, Save, Folder };

// Start with the session: the Run key on Windows, XDG autostart entries elsewhere.
std::unique_ptr<AutostartStore> make_autostart_store() {
#ifdef _WIN32
    return std::make_unique<RunKeyAutostartStore>(platform::system_registry());
#else
    return std::make_unique<XdgAutostartStore>(XdgAutostartStore::default_folder());
#endif
}

}  // namespace

QtShell::QtShell(const ApplicationOptions& options, QWebEngineProfile* profile, QIcon icon)
    : options_(options),
      profile_(profile),
      icon_(std::move(icon)),
      window_events_(options.window_events),
      autostart_(make_autostart_store()) {
    // Single shot, so nothing ticks while no events flow; deliver_burst starts it again after each
    // delivery that had something to send.
    burst_hold_ = new QTimer(this);
    burst_hold_->setSingleShot(true);
    burst_hold_->setTimerType(Qt::PreciseTimer);
    burst_hold_->setInterval(kBurstHold);
    connect(burst_hold_, &QTimer::timeout, this, [this] {
        if (!exiting_) deliver_burst();
    });
}

QtShell::~QtShell() = default;

// --- windows

std::optional<WindowOptions> QtShell::window_template(std::string_view label) const {
    // A missing configuration and an unknown label give the same empty answer.
    if (!options_.config) return std::nullopt;
    const auto* t = options_.config->find_window(label);
    if (!t) return std::nullopt;
    return options_from_template(*t);
}

// Must run on the UI thread, since it makes widgets: create_window crosses over first, while
// create_popup calls it directly and so must already be there. An empty or taken label is refused
// before anything is built.
Result<WebWindow*> QtShell::build_window(const WindowOptions& options) {
    if (options.label.empty()) return error_from_message("a window needs a label");
    {
        std::lock_guard lock(mutex_);
        if (windows_.contains(options.label))
            return error_from_message("a window labelled " + options.label + " already exists");
    }
    QWebEngineProfile* profile = profile_;
    // The shell is the profile's parent, and that is how shut_down finds it among its children,
    // after the windows are deleted.
    if (options.incognito) profile = new QWebEngineProfile(this);  // off the record
    auto* window = new WebWindow(*this, options, profile);
    {
        std::lock_guard lock(mutex_);
        // Both maps get the label under one lock, so another thread does not find one entry
        // without the other. The handle is shared: a caller may still hold it after the window has
        // gone.
        windows_[options.label] = window;
        handles_[options.label] = std::make_shared<QtWindow>(*this, window);
    }
    // Full screen wins over maximized when both are set. A window created hidden gets none of
    // these calls, nor the activation below.
    if (options.visible) {
        if (options.fullscreen)
            window->showFullScreen();
        else if (options.maximized)
            window->showMaximized();
        else
            window->show();
        if (options.focus && options.focusable) window->activateWindow();
    }
    return window;
}

Result<std::shared_ptr<Window>> QtShell::create_window(const WindowOptions& options) {
    // Two results are nested here: this line returns early when the UI thread could not be
    // reached, the next one when build_window itself refused.
    auto built = FW_TRY(call_on_ui_thread([&] { return build_window(options); }));
    FW_TRY(std::move(built));
    // The handle is looked up again by label because the window may have been closed between its
    // building on the UI thread and this line.
    auto handle = handle_of(options.label);
    if (!handle) return error_from_message(kWindowGone);
    return std::shared_ptr<Window>(handle);
}

WebWindow* QtShell::create_popup(const WindowOptions& options, std::string* error) {
    auto built = build_window(options);
    if (!built) {
        if (error) *error = built.error();
        return nullptr;
    }
    return *built;
}

// Copies the shared pointer under the lock, so the handle stays alive for the caller even if
// window_destroyed removes the entry right after. An unknown label gives null.
std::shared_ptr<QtWindow> QtShell::handle_of(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(label);
    return it == handles_.end() ? nullptr : it->second;
}

std::shared_ptr<Window> QtShell::find_window(std::string_view label) { return handle_of(std::string(label)); }

// A snapshot: a window may open or close before the caller uses the labels, so a later find_window
// can still come back empty.
std::vector<std::string> QtShell::window_labels() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& [label, w] : handles_)
        out.push_back(label);
    return out;
}

void QtShell::set_window_event_handler(WindowEventHandler handler) { window_events_ = std::move(handler); }

void QtShell::window_event(WebWindow& window, WindowEvent& event) {
    if (exiting_) return;
    // The lock is released again before the handler runs, so the handler can call back into
    // methods that take it, such as find_window.
    auto handle = handle_of(window.label());
    if (handle && window_events_) window_events_(*handle, event);
}

void QtShell::window_destroyed(const std::string& label) {
    // Keeps the handle alive for the Destroyed event after its map entry is gone. By the time the
    // handler hears of it, the label no longer finds a window and is free for a new one.
    std::shared_ptr<QtWindow> handle;
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(label);
        if (it != handles_.end()) {
            handle = it->second;
            handles_.erase(it);
        }
        windows_.erase(label);
    }
    if (handle && window_events_ && !exiting_) {
        WindowEvent event{WindowEventKind::Destroyed};
        window_events_(*handle, event);
    }
    // The engine frees a closed page's textures and tiles on its own threads
    // over the next seconds; the heap gives them back twice, soon and once the
    // last of them is surely gone.
    if (!exiting_)
        for (int delay_ms : {3000, 20000})
            QTimer::singleShot(delay_ms, this, [this] {
                if (!exiting_) release_free_heap();
            });
}

void QtShell::shut_down() {
    // Set before anything is deleted: from here on no window events reach the handler, tasks still
    // queued do nothing, and threads waiting in run_on_ui_thread give up.
    exiting_ = true;
    // The windows are deleted from a copy and outside the lock, because window_destroyed takes the
    // same lock and erases from the map. A window that went along with an earlier one reads as
    // null here, and deleting null does nothing.
    std::vector<QPointer<WebWindow>> windows;
    {
        std::lock_guard lock(mutex_);
        for (auto& [label, w] : windows_)
            windows.push_back(w);
    }
    for (auto& w : windows)
        delete w.data();
    // An incognito window's profile, now that no page uses it.
    for (auto* profile : findChildren<QWebEngineProfile*>(Qt::FindDirectChildrenOnly))
        delete profile;
    // The icon goes before the menu it points to. The menu was made without a parent and the tray
    // icon does not own it, so it is deleted by hand.
    if (tray_) tray_->hide();
    delete tray_;
    tray_ = nullptr;
    delete tray_menu_;
    tray_menu_ = nullptr;
}

// --- page calls

void QtShell::page_call(WebWindow& window, int id, const QString& name, const QString& args) {
    // A document from anywhere else gets no answer at all, whatever it calls.
    if (!window.shows_page_document()) return;
    // An answer can come long after the call, when the window is closed; the pointer is then null
    // and the answer is dropped.
    QPointer<HostObject> host = &window.host();
    std::function<void(Result<json>)> reply = [this, host, id](Result<json> result) {
        const bool ok = result.has_value();
        const QString payload = to_q(ok ? dump(*result) : result.error());
        auto send = [host, id, ok, payload] {
            if (host) Q_EMIT host->reply(id, ok, payload);
        };
        // Commands may answer from any thread, but the signal is emitted on the UI thread. An
        // answer given there goes out at once, one from elsewhere is queued, and during shutdown
        // it is dropped.
        if (is_ui_thread())
            send();
        else
            (void)post(send);
    };
    const std::string command = name.toStdString();
    // Bounded in depth like everything else that enters: command bodies copy
    // and write out their arguments, which recurses once per level.
    json parsed = json::object();
    // An empty string is a call without arguments and leaves the empty object; text that cannot be
    // parsed is answered with an error naming the command.
    if (!args.isEmpty()) {
        auto read = core::parse_json_bounded(args.toStdString(), core::JsonBounds{});
        if (!read) {
            reply(error_from_message("invalid args for command `" + command + "`: " +
                                     (read.error() == core::JsonProblem::TooDeep ? "the arguments are nested too deep"
                                                                                 : "the arguments are not JSON")));
            return;
        }
        parsed = std::move(*read);
    }
    if (command_timing_on()) {
        std::string label = window.label(), action = call_action(parsed);
        log_call("page-call", label, command, action);
        // The wrapper takes over the old reply and logs before passing the result on, so the time
        // written does not include the sending.
        reply = [reply = std::move(reply), label, command, action](Result<json> result) {
            log_call("page-reply", label, command, action);
            reply(std::move(result));
        };
    }
    // In this branch reply serves only for a refusal by the permissions; builtin_call sends its
    // own answer under the same id.
    if (app::config::is_builtin_command_name(command)) {
        if (options_.config) {
            if (auto allowed = options_.config->permissions.check(command, window.label()); !allowed) {
                reply(std::unexpected(allowed.error()));
                return;
            }
        }
        builtin_call(window, id, command, parsed);
        return;
    }
    // Without a sink the call is still answered, so the page is not left waiting.
    if (!options_.commands) {
        reply(error_from_message("Command " + command + " not found"));
        return;
    }
    // The arguments and the reply are moved away here and must not be used afterwards. The sink
    // may keep the reply and call it later.
    options_.commands(*this, window.label(), command, std::move(parsed), std::move(reply));
}

void QtShell::builtin_call(WebWindow& window, int id, const std::string& name, const json& args) {
    // Emits directly, without post: the page's call arrived on the UI thread and these commands
    // finish before the method returns.
    auto answer = [&](Result<json> r) {
        const bool ok = r.has_value();
        Q_EMIT window.host().reply(id, ok, to_q(ok ? dump(*r) : r.error()));
    };
    auto event_name = [&]() -> Result<std::string> {
        auto it = args.is_object() ? args.find("event") : args.end();
        // A call such as {"event": 5} or one without the key ends here with an error reply, and
        // the host's listening set stays as it was.
        if (!args.is_object() || it == args.end() || !it->is_string())
            return error_from_message("invalid args `event` for command `" + name + "`: expected a string");
        return it->get<std::string>();
    };
    if (name == "event.listen" || name == "event.unlisten") {
        auto event = event_name();
        if (!event) return answer(std::unexpected(event.error()));
        // The names are kept in a set, so listening twice to one event still delivers it once, and
        // a single unlisten ends it.
        if (name == "event.listen")
            window.host().listen(*event);
        else
            window.host().unlisten(*event);
        return answer(json(nullptr));
    }
    if (name == "window.close") {
        // Answered before closing, because closing may take the window and its host object away.
        answer(json(nullptr));
        window.close();
        return;
    }
    if (name == "window.toggle_maximize") {
        if (window.isMaximized())
            window.showNormal();
        else
            window.showMaximized();
        return answer(json(nullptr));
    }
    if (name == "window.is_maximized") return answer(json(window.isMaximized()));
    if (name == "window.minimize") {
        window.showMinimized();
        return answer(json(nullptr));
    }
    if (name == "window.start_dragging") {
        // There is no native handle before the window has been created on the platform, and the
        // system may refuse the move; both give the page an error.
        QWindow* handle = window.windowHandle();
        if (!handle || !handle->startSystemMove()) return answer(error_from_message("the window cannot be dragged"));
        return answer(json(nullptr));
    }
    if (name == "window.show") {
        window.show();
        return answer(json(nullptr));
    }
    if (name == "window.hide") {
        window.hide();
        return answer(json(nullptr));
    }
    if (name == "window.set_focus") {
        window.activateWindow();
        return answer(json(nullptr));
    }
    // Reached by a name that counts as built-in and passed the permissions but has no branch
    // above.
    answer(error_from_message("Command " + name + " is not supported by this shell"));
}

// --- events

void QtShell::deliver(std::optional<std::string> label, QString event, QString payload) {
    // Targets are gathered under the lock and signalled outside it, since a slot may open or close
    // windows. One that closes meanwhile turns null and is passed over.
    std::vector<QPointer<WebWindow>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [l, w] : windows_)
            if (!label || *label == l) targets.push_back(w);
    }
    const std::string name = event.toStdString();
    for (auto& w : targets)
        if (w && w->shows_page_document() && w->host().listens(name)) Q_EMIT w->host().event(event, payload);
}

Status QtShell::emit_all(std::string_view event, const json& payload) {
    if (exiting_) return error_from_message(kLoopEnded);
    QString e = QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size()));
    // The payload is turned into text once, on the calling thread; the queued task carries the
    // finished string, however many windows receive it.
    QString p = to_q(dump(payload));
    return post([this, e, p] { deliver(std::nullopt, e, p); });
}

Status QtShell::emit_to_window(std::string_view label, std::string_view event, const json& payload) {
    if (exiting_) return error_from_message(kLoopEnded);
    QString e = QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size()));
    QString p = to_q(dump(payload));
    return post([this, l = std::string(label), e, p] { deliver(l, e, p); });
}

Status QtShell::emit_all_coalesced(std::vector<std::pair<std::string, json>> events) {
    if (exiting_) return error_from_message(kLoopEnded);
    // When add answers false, these events go out with a delivery that is already due, and nothing
    // more is posted. That way a run of quick broadcasts costs one task and not one each.
    if (!burst_.add(events)) return {};
    auto posted = post([this] { deliver_burst(); });
    // No delivery will come for a task that could not be queued, so the gathered events are
    // dropped too.
    if (!posted) burst_.drop();
    return posted;
}

void QtShell::deliver_burst() {
    const auto events = burst_.take();
    // An empty take ends the chain, as the timer is not restarted. With a delivery at 0 ms, an
    // event at 5 ms goes out when the timer fires at about 16 ms; if nothing follows, the run at
    // about 32 ms stops here.
    if (events.empty()) return;
    burst_hold_->start();
    std::vector<QPointer<WebWindow>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [l, w] : windows_)
            targets.push_back(w);
    }
    // Each window gets what it listens to: one event as itself, several
    // joined in one message that its bridge takes apart again.
    for (auto& w : targets) {
        // Checked again for each window, because an earlier signal in this loop may have closed
        // this one, and a page from elsewhere gets no events.
        if (!w || !w->shows_page_document()) continue;
        auto share = window_share(events, [&](const std::string& name) { return w->host().listens(name); });
        if (share.alone)
            Q_EMIT w->host().event(to_q(share.alone->name), to_q(share.alone->payload));
        else if (!share.joined.empty())
            Q_EMIT w->host().events(to_q(share.joined));
    }
}

// --- the UI thread

bool QtShell::is_ui_thread() const {
    // Without an application object no thread counts as the UI thread, and run_on_ui_thread then
    // fails through post.
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Always queues, even from the UI thread, so the task runs after the current handler has returned
// and not inside it. Success means that the task was queued, not that it ran.
Status QtShell::post(std::function<void()> task) {
    if (exiting_ || !QCoreApplication::instance()) return error_from_message(kLoopEnded);
    // A task still queued when the loop ends is dropped unrun: it was meant
    // for windows that shut_down deletes, and the queue outlives them (the
    // shell is never destroyed, so Qt does not discard its events).
    auto guarded = [this, task = std::move(task)] {
        // Asked a second time when the task's turn comes, since shutdown may have begun while it
        // waited in the queue.
        if (!exiting_) task();
    };
    if (!QMetaObject::invokeMethod(this, std::move(guarded), Qt::QueuedConnection))
        return error_from_message(kLoopEnded);
    return {};
}

Status QtShell::run_on_ui_thread(std::function<void()> task) {
    // On the UI thread the task runs in place; queueing it and then waiting would block the very
    // loop that has to run it.
    if (is_ui_thread()) {
        task();
        return {};
    }
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false, abandoned = false;
    };
    // Shared ownership, because the queued task can outlive a caller that gave up waiting.
    auto shared = std::make_shared<Shared>();
    auto* body = &task;  // lives until this call returns; never used once abandoned
    FW_TRY_VOID(post([shared, body] {
        // The lock is held while the body runs. The waiting caller cannot return from its wait
        // without this lock, so it cannot leave while the body still uses variables on its stack.
        std::unique_lock lock(shared->mutex);
        if (shared->abandoned) return;
        (*body)();
        shared->done = true;
        shared->cv.notify_all();
    }));
    std::unique_lock lock(shared->mutex);
    while (!shared->done) {
        // A task dropped at shutdown never signals, so the wait wakes every 200 ms to look at
        // exiting_. If a body runs for 350 ms, the timeout at 200 ms still has to wait for the
        // lock, and then finds done set.
        if (shared->cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return shared->done; })) break;
        if (exiting_) {
            // Set under the lock, so a task that starts later sees it and leaves the body, whose
            // captures are gone by then, alone.
            shared->abandoned = true;
            return error_from_message(kLoopEnded);
        }
    }
    return {};
}

// --- screens and the pointer

std::vector<Monitor> QtShell::monitors() {
    auto r = call_on_ui_thread([] {
        std::vector<Monitor> out;
        for (QScreen* s : QGuiApplication::screens())
            out.push_back(monitor_of(s));
        return out;
    });
    // A loop that has ended looks the same to the caller as a machine without screens: an empty
    // list.
    return r ? *r : std::vector<Monitor>{};
}

std::optional<Monitor> QtShell::primary_monitor() {
    auto r = call_on_ui_thread([]() -> std::optional<Monitor> {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s) return std::nullopt;
        return monitor_of(s);
    });
    return r ? *r : std::nullopt;
}

Result<PhysicalPosition> QtShell::cursor_position() {
    auto r = call_on_ui_thread([]() -> Result<PhysicalPosition> {
        QPoint p = QCursor::pos();
        QScreen* s = QGuiApplication::screenAt(p);
        // Qt gives the pointer in device-independent units: (100, 50) on a screen with ratio 1.5
        // becomes (150, 75). A point on no screen is taken with ratio 1.
        double dpr = s ? s->devicePixelRatio() : 1.0;
        return PhysicalPosition{static_cast<std::int32_t>(std::lround(p.x() * dpr)),
                                static_cast<std::int32_t>(std::lround(p.y() * dpr))};
    });
    if (!r) return std::unexpected(r.error());
    return *r;
}

// --- tray

Status QtShell::create_tray(const TrayOptions& options) {
    auto r = call_on_ui_thread([&]() -> Status {
        if (icon_.isNull()) return error_from_message("the default window icon is missing");
        // A second call keeps the icon and replaces only its menu, so the tray can be filled anew
        // at any time before shutdown.
        if (!tray_) tray_ = new QSystemTrayIcon(icon_, this);
        delete tray_menu_;
        tray_menu_ = new QMenu();
        for (auto& item : options.items) {
            QAction* action = tray_menu_->addAction(to_q(item.text));
            action->setObjectName(to_q(item.id));
            // The handler and the id are copied into the connection, because the options belong to
            // the caller and may be gone when the user clicks.
            connect(action, &QAction::triggered, this, [handler = options.on_item, id = item.id] {
                if (handler) handler(id);
            });
        }
        tray_->setContextMenu(tray_menu_);
        tray_->setToolTip(to_q(options.tooltip));
        // Without a tray host (a bare X server) the icon is simply not seen.
        tray_->show();
        return {};
    });
    if (!r) return std::unexpected(r.error());
    return *r;
}

bool QtShell::tray_available() {
    auto r = call_on_ui_thread([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    // False also when the UI thread could not be asked.
    return r && *r;
}

// --- dialogs

namespace {

QFileDialog* make_dialog(QWidget* parent, const FileDialogOptions& o, DialogMode mode) {
    auto* d = new QFileDialog(parent, to_q(o.title));
    if (!o.filters.empty()) d->setNameFilter(filter_text(o.filters));
    if (!o.directory.empty()) d->setDirectory(QString::fromStdString(o.directory.string()));
    switch (mode) {
        case DialogMode::OpenOne: d->setFileMode(QFileDialog::ExistingFile); break;
        case DialogMode::OpenMany: d->setFileMode(QFileDialog::ExistingFiles); break;
        case DialogMode::Save:
            d->setAcceptMode(QFileDialog::AcceptSave);
            // Lets the user type the name of a file that does not exist yet; the opening modes ask
            // for existing ones.
            d->setFileMode(QFileDialog::AnyFile);
            if (!o.file_name.empty()) d->selectFile(to_q(o.file_name));
            break;
        case DialogMode::Folder:
            d->setFileMode(QFileDialog::Directory);
            d->setOption(QFileDialog::ShowDirsOnly);
            break;
    }
    // Frees a dialog that was opened without waiting, once it closes; run_dialog turns this off
    // where it still reads the dialog afterwards.
    d->setAttribute(Qt::WA_DeleteOnClose);
    return d;
}

std::vector<std::filesystem::path> chosen(QFileDialog* d) {
    std::vector<std::filesystem::path> out;
    for (auto& f : d->selectedFiles())
        out.emplace_back(f.toStdString());
    return out;
}

}  // namespace

// An empty list means that the user cancelled; an error means that the dialog could not be run.
// The parent is a guarded pointer, so a window closed before the dialog is made simply leaves it
// without a parent.
static Result<std::vector<std::filesystem::path>> run_dialog(QtShell& shell, QPointer<QWidget> parent,
                                                             const FileDialogOptions& options, DialogMode mode) {
    if (shell.is_ui_thread()) {
        QFileDialog* d = make_dialog(parent.data(), options, mode);
        // The selection is read after exec returns, so the dialog must not delete itself on
        // closing; it is deleted by hand below.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        std::vector<std::filesystem::path> out;
        if (d->exec() == QDialog::Accepted) out = chosen(d);
        delete d;
        return out;
    }
    // Off the UI thread: the dialog opens without a nested event loop and
    // this thread waits for its answer.
    auto promise = std::make_shared<std::promise<std::vector<std::filesystem::path>>>();
    auto future = promise->get_future();
    FW_TRY_VOID(shell.post([promise, parent, options, mode] {
        QFileDialog* d = make_dialog(parent.data(), options, mode);
        QObject::connect(d, &QFileDialog::finished, d, [promise, d](int result) {
            try {
                // Setting a promise twice throws, so if the dialog reported its end again, the
                // first answer would stand.
                promise->set_value(result == QDialog::Accepted ? chosen(d) : std::vector<std::filesystem::path>{});
            } catch (const std::future_error&) {}
        });
        d->open();
    }));
    try {
        return future.get();
    } catch (const std::future_error&) {
        return error_from_message("the dialog was closed with the program");
    }
}

QPointer<QWidget> QtShell::dialog_parent(const std::string& label) {
    std::lock_guard lock(mutex_);
    // An unknown or empty label gives a null parent, and the dialog then opens on its own.
    auto it = windows_.find(label);
    if (it == windows_.end()) return {};
    return QPointer<QWidget>(it->second.data());
}

namespace {
std::optional<std::filesystem::path> first(std::vector<std::filesystem::path> paths) {
    // Turns the empty list of a cancelled dialog into no value, so callers can tell cancelling
    // from failure.
    if (paths.empty()) return std::nullopt;
    return std::move(paths.front());
}
}  // namespace

Result<std::optional<std::filesystem::path>> QtShell::pick_file(const FileDialogOptions& o) {
    return first(FW_TRY(run_dialog(*this, dialog_parent(o.parent_label), o, DialogMode::OpenOne)));
}

Result<std::vector<std::filesystem::path>> QtShell::pick_files(const FileDialogOptions& o) {
    return run_dialog(*this, dialog_parent(o.parent_label), o, DialogMode::OpenMany);
}

Result<std::optional<std::filesystem::path>> QtShell::pick_save_file(const FileDialogOptions& o) {
    return first(FW_TRY(run_dialog(*this, dialog_parent(o.parent_label), o, DialogMode::Save)));
}

Result<std::optional<std::filesystem::path>> QtShell::pick_folder(const FileDialogOptions& o) {
    return first(FW_TRY(run_dialog(*this, dialog_parent(o.parent_label), o, DialogMode::Folder)));
}

// --- the system

Status QtShell::open_url(const std::string& url) {
#ifdef _WIN32
    if (!QDesktopServices::openUrl(QUrl(to_q(url)))) return error_from_message("could not open " + url);
    return {};
#else
    // Success means that xdg-open was started; whether it then opened the address is not known
    // here.
    return spawn_detached("xdg-open", {url});
#endif
}

Status QtShell::open_path(const std::filesystem::path& path) {
#ifdef _WIN32
    // The wide string keeps characters that the narrow Windows code page cannot hold.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(path.wstring()))))
        return error_from_message("could not open " + path.string());
    return {};
#else
    return spawn_detached("xdg-open", {path.string()});
#endif
}

Status QtShell::spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    QStringList list;
    for (auto& a : args)
        list << to_q(a);
    // The arguments go over as a list without a command shell, so spaces in them need no quoting.
    // The program runs on by itself after this one ends.
    if (!QProcess::startDetached(QString::fromStdString(program.string()), list))
        return error_from_message("could not start " + program.string());
    return {};
}

AutostartStore& QtShell::autostart() { return *autostart_; }

// --- the process

std::filesystem::path QtShell::executable_path() const {
    return std::filesystem::path(QCoreApplication::applicationFilePath().toStdString());
}

Result<std::filesystem::path> QtShell::home_dir() const {
    QString home = QDir::homePath();
    if (home.isEmpty()) return error_from_message("the home folder is unknown");
    return std::filesystem::path(home.toStdString());
}

void QtShell::request_exit(int code) {
    auto* app = QCoreApplication::instance();
    // Queued, so it can be asked for from any thread and also from setup: exit does nothing while
    // no loop runs, but a queued call waits until the loop starts.
    if (!app || !QMetaObject::invokeMethod(
                    app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection)) {
        // With no application to ask, the process ends here without running destructors, so
        // buffered output has to be written out first.
        std::fflush(nullptr);
        std::_Exit(code);
    }
}

}  // namespace fw::shell::qt
