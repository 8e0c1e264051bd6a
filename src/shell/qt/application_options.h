// What start-up hands the Qt shell: the command line, the configuration,
// the platform facts for the pages and the application's hooks. Free of Qt
// types, like run_application.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "shell/shell.h"

namespace fw::app::config {
struct AppConfig;
}

namespace fw::shell::qt {

using CommandSink = std::function<void(Shell& shell, std::string label, std::string name, json args,
                                       std::function<void(Result<json>)> reply)>;

struct ApplicationOptions {
    std::vector<std::string> arguments;  // argv, the program first
    const app::config::AppConfig* config = nullptr;
    json platform;  // {os, features} for the pages
    // A second launch of the program (its arguments and working folder).
    std::function<void(Shell&, const std::vector<std::string>&, const std::string&)> on_second_instance;
    WindowEventHandler window_events;
    // Runs once on the UI thread before the event loop; an error ends
    // start-up (run_application then answers 101).
    std::function<Status(Shell&)> setup;
    // The application's commands (names without a "."), on the UI thread.
    CommandSink commands;
};

}  // namespace fw::shell::qt
