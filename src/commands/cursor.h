// The `cursor` command (body declared in app/command_bodies.h): the one entry
// through which the main window's pages manage cursor themes. Each action
// runs to its end inside the command's task: registry writes, file copies
// and the modal file dialogs block that worker.
#pragma once

#include <string>

#include "app/command.h"
#include "core/json.h"
#include "platform/cursor/scheme.h"

namespace fw::commands {

// The action table behind `cursor`; "未知光标操作" for a name not in it.
app::CommandResult cursor_dispatch(const app::CommandContext& ctx, const std::string& action, const json& data);

// The cursor scheme environment of a call: a CursorEnvironment registered in
// the shared state (tests register fakes), else the system's own.
platform::cursor::CursorEnvironment cursor_environment(const app::CommandContext& ctx);

// Adds the cursor view to an application state object in place (products,
// store install marks, pointer size); what the snapshot and the state
// refreshes send to the main window. Never fails; without Storage it does nothing.
void cursor_state(json& state, const app::CommandContext& ctx);

}  // namespace fw::commands
