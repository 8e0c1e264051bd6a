// Runs the Qt WebEngine shell: the only entry into the Qt backend, free of Qt
// types so that start-up code can call it.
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
    std::vector<std::string> arguments;          // argv, the program first
    const app::config::AppConfig* config = nullptr;
    json platform;                               // {os, features} for the pages
    // A second launch of the program (its arguments and working folder).
    std::function<void(Shell&, const std::vector<std::string>&, const std::string&)> on_second_instance;
    WindowEventHandler window_events;
    // Runs once on the UI thread before the event loop; an error ends
    // start-up (run_application then answers 101).
    std::function<Status(Shell&)> setup;
    // The application's commands (names without a "."), on the UI thread.
    CommandSink commands;
};

// The text written when start-up fails, and the exit code then.
inline constexpr int kStartupFailureCode = 101;
inline constexpr const char* kSetupFailurePrefix = "error encountered during setup hook: ";

// Builds the shell, runs setup and the event loop; answers the exit code.
// A second launch hands its arguments to the running instance and answers 0
// without starting anything. Failures of start-up are written to the error
// stream as "FernWick 启动失败: " and the failure, and answer 101.
int run_application(ApplicationOptions options);

}  // namespace fw::shell::qt
