// What a web-view window asks of the shell that owns it: page calls, window
// events, its end, the windows of accepted pop-ups, the platform facts its
// page is told and whether the program is exiting. QtShell implements it; the windows see nothing else of the shell.
// Every call is made on the UI thread.
#pragma once

#include <QString>

#include <string>

#include "core/json.h"
#include "shell/shell.h"

namespace fw::shell::qt {

class WebWindow;

class WindowHost {
public:
    // A page call of the window's page.
    virtual void page_call(WebWindow& window, int id, const QString& name, const QString& args) = 0;
    virtual void window_event(WebWindow& window, WindowEvent& event) = 0;
    virtual void window_destroyed(const std::string& label) = 0;
    // Builds the window for an accepted pop-up; null on failure.
    virtual WebWindow* create_popup(const WindowOptions& options, std::string* error) = 0;
    // {os, features} for the page's bridge.
    virtual const json& platform_info() const = 0;
    virtual bool exiting() const = 0;

protected:
    ~WindowHost() = default;
};

}  // namespace fw::shell::qt
