// Start-up of the application, in its fixed order: the shared state objects
// created while the application is assembled, then `setup` once on the UI
// thread before the event loop.
#pragma once

#include <filesystem>

#include "app/shared_state.h"
#include "core/json.h"
#include "core/result.h"

namespace fw::shell {
class Shell;
}

namespace fw::app {

inline constexpr const char* kDataDirVariable = "FERNWICK_DATA_DIR";

// Registers the objects that exist before setup (Overlays, Table, Service,
// Pending), each created empty by its own module.
void register_assembly_state(SharedState& state);

// FERNWICK_DATA_DIR when set and not empty, taken as it is; otherwise the
// data directory under the user's home folder (with the one-time import).
Result<std::filesystem::path> data_directory(shell::Shell& shell);

// Data directory, settings store, API state, start-with-the-session repair,
// raw-input thread, tray, main window, tracking thread, first geometry, show.
// Errors end start-up; the repair and the first geometry only print theirs.
Status setup(shell::Shell& shell, SharedState& state);

// The features of the native platform layer, for the pages.
json platform_info();

}  // namespace fw::app
