// Opening the pet window: created hidden and click-through at the bottom-right
// of the primary monitor's work area, by `display` and, ahead of the main
// page, at start-up.
#pragma once

#include <memory>

#include "core/json.h"
#include "core/result.h"
#include "shell/shell.h"
#include "windows/overlay/overlays.h"

namespace fw::windows::overlay {

// Creates the pet window for the pet type of `options` at the size of its
// `overallScale`, live when `live`; the page shows it itself once it has
// drawn a whole frame. A window that cannot be placed is destroyed again and
// the pet is left not live.
Result<std::shared_ptr<shell::Window>> open_pet_window(shell::Shell& shell, Overlays& overlays, const json& options,
                                                       bool live);

// At start-up, when the stored pet section says the pet comes on (its
// `autoStart` after a login launch, else its `enabled`): the pet window is
// opened hidden and not live with that section as its options, so its page
// loads and mounts the pet while the main page starts. The main page's first
// `display` then finds it prepared and only has it shown; nothing shows it
// before that. Does nothing when the pet stays off or its window exists.
Status open_pet_at_start(shell::Shell& shell, Overlays& overlays, const json& pet_section, bool from_autostart);

}  // namespace fw::windows::overlay
