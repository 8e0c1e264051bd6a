// Runs the Qt WebEngine shell: the only entry into the Qt backend, free of Qt
// types so that start-up code can call it.
#pragma once

#include "shell/qt/application_options.h"

namespace fw::shell::qt {

// The text written when start-up fails, and the exit code then.
inline constexpr int kStartupFailureCode = 101;
inline constexpr const char* kSetupFailurePrefix = "error encountered during setup hook: ";

// Builds the shell, runs setup and the event loop; answers the exit code.
// A second launch hands its arguments to the running instance and answers 0
// without starting anything. Failures of start-up are written to the error
// stream as "FernWick 启动失败: " and the failure, and answer 101.
// On return the windows and the web profiles are gone but the shell is not:
// threads started by setup may still be calling it, and whatever their work
// uses (the hooks' captures) must outlive them too, so the caller ends the
// process without unwinding.
int run_application(ApplicationOptions options);

}  // namespace fw::shell::qt
