// The Qt WebEngine implementation of the Shell interface.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "shell/event_burst.h"
#include "shell/qt/application_options.h"
#include "shell/qt/window_host.h"
#include "shell/shell.h"

class QWebEngineProfile;
class QSystemTrayIcon;
class QMenu;
class QTimer;

namespace fw::app::config {
class Permissions;
}

namespace fw::shell::qt {

class WebWindow;
class QtWindow;
class PageSchemeHandler;
class NavigationRecorder;

class QtShell final : public QObject, public Shell, public WindowHost {
public:
    QtShell(const ApplicationOptions& options, QWebEngineProfile* profile, QIcon icon);
    ~QtShell() override;

    std::optional<WindowOptions> window_template(std::string_view label) const override;
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;
    std::shared_ptr<Window> find_window(std::string_view label) override;
    std::vector<std::string> window_labels() override;
    void set_window_event_handler(WindowEventHandler handler) override;

    Status emit_all(std::string_view event, const json& payload) override;
    Status emit_to_window(std::string_view label, std::string_view event, const json& payload) override;
    Status emit_all_coalesced(std::vector<std::pair<std::string, json>> events) override;

    bool is_ui_thread() const override;
    Status post(std::function<void()> task) override;
    Status run_on_ui_thread(std::function<void()> task) override;

    std::vector<Monitor> monitors() override;
    std::optional<Monitor> primary_monitor() override;
    Result<PhysicalPosition> cursor_position() override;

    Status create_tray(const TrayOptions& options) override;
    bool tray_available() override;

    Result<std::optional<std::filesystem::path>> pick_file(const FileDialogOptions&) override;
    Result<std::vector<std::filesystem::path>> pick_files(const FileDialogOptions&) override;
    Result<std::optional<std::filesystem::path>> pick_save_file(const FileDialogOptions&) override;
    Result<std::optional<std::filesystem::path>> pick_folder(const FileDialogOptions&) override;

    Status open_url(const std::string& url) override;
    Status open_path(const std::filesystem::path& path) override;
    Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) override;
    AutostartStore& autostart() override;

    const std::vector<std::string>& arguments() const override { return options_.arguments; }
    std::filesystem::path executable_path() const override;
    Result<std::filesystem::path> home_dir() const override;
    void request_exit(int code) override;

    // --- for the backend
    // A page call of the window `label` (UI thread).
    void page_call(WebWindow& window, int id, const QString& name, const QString& args) override;
    // Window events from WebWindow (UI thread).
    void window_event(WebWindow& window, WindowEvent& event) override;
    void window_destroyed(const std::string& label) override;
    // Builds the window for an accepted pop-up (UI thread); null on failure.
    WebWindow* create_popup(const WindowOptions& options, std::string* error) override;
    // Once the event loop has ended: deletes every window, with its page,
    // and then the off-the-record profiles those pages used; from here on
    // the shell answers other threads that the loop has ended. The shared
    // profile is the caller's, to delete after this.
    void shut_down();
    bool exiting() const override { return exiting_; }
    const json& platform_info() const override { return options_.platform; }

private:
    Result<WebWindow*> build_window(const WindowOptions& options);
    std::shared_ptr<QtWindow> handle_of(const std::string& label);
    void deliver(std::optional<std::string> label, QString event, QString payload);
    // One delivery of the joined broadcasts; arms the hold when it found any.
    void deliver_burst();
    void builtin_call(WebWindow& window, int id, const std::string& name, const json& args);
    QPointer<QWidget> dialog_parent(const std::string& label);

    ApplicationOptions options_;
    QWebEngineProfile* profile_;
    QIcon icon_;
    WindowEventHandler window_events_;
    std::unique_ptr<AutostartStore> autostart_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    std::atomic<bool> exiting_ = false;

    mutable std::mutex mutex_;      // guards the two maps
    EventBurst burst_;              // the joined broadcasts
    QTimer* burst_hold_ = nullptr;  // the next delivery of a burst
    std::map<std::string, QPointer<WebWindow>, std::less<>> windows_;
    std::map<std::string, std::shared_ptr<QtWindow>, std::less<>> handles_;
};

}  // namespace fw::shell::qt
