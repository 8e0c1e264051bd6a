// The bodies of the threads that start-up starts and never stops. A module
// that builds one deletes its stub in pending_threads.cpp and defines it in
// its own file.
#pragma once

namespace fw::shell {
class Shell;
}
namespace fw::app {
class SharedState;
}

namespace fw::windows {
// The tracking loop: follows the pointer and the desktop's windows for the
// overlay windows; never returns while the program runs.
void run_tracking_loop(shell::Shell& shell, app::SharedState& state);
}  // namespace fw::windows
