// Which windows may call the shell's own built-in commands. The application's
// 22 commands carry no entries here: every window may call them and each
// checks its caller itself. A built-in command is granted by a capability to a
// list of window labels; anything not granted is refused with
// "Command <name> not allowed by ACL".
//
// Built-in command names, as the bridge sends them:
//   event.listen, event.unlisten                     (capability "local-events")
//   window.close, window.toggle_maximize, window.is_maximized,
//   window.minimize, window.start_dragging           (capability "main-titlebar")
// and the ones no capability grants to any page:
//   window.show, window.hide, window.set_position, window.set_size,
//   window.set_focus, opener.open_url, opener.open_path, dialog.open,
//   dialog.save, autostart.enable, autostart.disable, autostart.is_enabled
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace fw::app::config {

enum class BuiltinCommand {
    event_listen,
    event_unlisten,
    window_close,
    window_toggle_maximize,
    window_is_maximized,
    window_minimize,
    window_start_dragging,
    window_show,
    window_hide,
    window_set_position,
    window_set_size,
    window_set_focus,
    opener_open_url,
    opener_open_path,
    dialog_open,
    dialog_save,
    autostart_enable,
    autostart_disable,
    autostart_is_enabled,
};

std::span<const BuiltinCommand> all_builtin_commands();
std::string_view builtin_command_name(BuiltinCommand command);
std::optional<BuiltinCommand> builtin_command_from_name(std::string_view name);

// True for a name in the built-in namespace (it holds a "."), whether or not
// it names a known built-in command. The application's commands are
// snake_case without dots.
bool is_builtin_command_name(std::string_view name);

struct Capability {
    std::string identifier;            // "local-events"
    std::vector<std::string> windows;  // labels
    std::vector<BuiltinCommand> commands;
};

// The capabilities resolved into one table from built-in command to the
// window labels allowed to call it.
class Permissions {
public:
    explicit Permissions(std::vector<Capability> capabilities);

    bool allows(BuiltinCommand command, std::string_view label) const;

    // Success when `label` may call the built-in command `name`; otherwise the
    // refusal "Command <name> not allowed by ACL", or "Command <name> not
    // found" for a name in the built-in namespace that names nothing.
    Status check(std::string_view name, std::string_view label) const;

    const std::vector<Capability>& capabilities() const { return capabilities_; }

private:
    std::vector<Capability> capabilities_;
    std::vector<std::vector<std::string>> allowed_;  // by BuiltinCommand
};

// The two capabilities the application ships with.
std::vector<Capability> default_capabilities();

std::string not_allowed_by_acl(std::string_view name);
std::string command_not_found(std::string_view name);

}  // namespace fw::app::config
