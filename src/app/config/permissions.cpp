/*
 * Decides whether a window may call a built-in command. The constructor turns the list of
 * capabilities into one list of labels per command, and check goes from the name to the enumerator
 * and then to that list. Labels are compared exactly, with no patterns, and a command that no
 * capability mentions has an empty list and is refused for all windows.
 */
#include "app/config/permissions.h"

#include <algorithm>
#include <array>
#include <utility>

namespace fw::app::config {

namespace {
// The number of rows also sizes the permission table, which is indexed by enumerator value: the
// last one, autostart_is_enabled, is 18 and needs 19 slots. A new enumerator therefore needs a row
// here and a higher count in both arrays.
constexpr std::array<std::pair<BuiltinCommand, std::string_view>, 19> kNames{{
    {BuiltinCommand::event_listen, "event.listen"},
    {BuiltinCommand::event_unlisten, "event.unlisten"},
    {BuiltinCommand::window_close, "window.close"},
    {BuiltinCommand::window_toggle_maximize, "window.toggle_maximize"},
    {BuiltinCommand::window_is_maximized, "window.is_maximized"},
    {BuiltinCommand::window_minimize, "window.minimize"},
    {BuiltinCommand::window_start_dragging, "window.start_dragging"},
    {BuiltinCommand::window_show, "window.show"},
    {BuiltinCommand::window_hide, "window.hide"},
    {BuiltinCommand::window_set_position, "window.set_position"},
    {BuiltinCommand::window_set_size, "window.set_size"},
    {BuiltinCommand::window_set_focus, "window.set_focus"},
    {BuiltinCommand::opener_open_url, "opener.open_url"},
    {BuiltinCommand::opener_open_path, "opener.open_path"},
    {BuiltinCommand::dialog_open, "dialog.open"},
    {BuiltinCommand::dialog_save, "dialog.save"},
    {BuiltinCommand::autostart_enable, "autostart.enable"},
    {BuiltinCommand::autostart_disable, "autostart.disable"},
    {BuiltinCommand::autostart_is_enabled, "autostart.is_enabled"},
}};

// Filled at compile time from the name table, so both hold the same commands in the same order.
constexpr std::array<BuiltinCommand, 19> kAll = [] {
    std::array<BuiltinCommand, 19> all{};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        all[i] = kNames[i].first;
    return all;
}();
}  // namespace

std::span<const BuiltinCommand> all_builtin_commands() { return kAll; }

// Returns an empty view for a value that has no row.
std::string_view builtin_command_name(BuiltinCommand command) {
    for (const auto& [c, name] : kNames)
        if (c == command) return name;
    return {};
}

std::optional<BuiltinCommand> builtin_command_from_name(std::string_view name) {
    for (const auto& [c, n] : kNames)
        if (n == name) return c;
    return std::nullopt;
}

bool is_builtin_command_name(std::string_view name) { return name.find('.') != std::string_view::npos; }

std::string not_allowed_by_acl(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// The loop must read the member, since the parameter has already been moved from. Grants only add
// up: no capability can take away what another one gives.
Permissions::Permissions(std::vector<Capability> capabilities)
    : capabilities_(std::move(capabilities)), allowed_(kNames.size()) {
    for (const auto& capability : capabilities_)
        for (BuiltinCommand command : capability.commands) {
            auto& labels = allowed_[static_cast<std::size_t>(command)];
            // A label granted the same command by two capabilities is stored once.
            for (const auto& label : capability.windows)
                if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
        }
}

// The index is not checked, so the command must be one of the declared enumerators.
bool Permissions::allows(BuiltinCommand command, std::string_view label) const {
    const auto& labels = allowed_[static_cast<std::size_t>(command)];
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// For example, "window.close" from "pet" is known but not allowed, "window.show" is not allowed
// even from "main", and "window.foo" is not found from any window.
Status Permissions::check(std::string_view name, std::string_view label) const {
    auto command = builtin_command_from_name(name);
    if (!command) return error_from_message(command_not_found(name));
    if (!allows(*command, label)) return error_from_message(not_allowed_by_acl(name));
    return {};
}

// "main" is in both lists and so gets seven commands, while the other seven labels get just the
// two event commands. A window labelled "preview-1" is in neither list and gets none.
std::vector<Capability> default_capabilities() {
    return {
        Capability{"local-events",
                   {"food", "main", "pet", "props", "skin", "snow", "water", "widget"},
                   {BuiltinCommand::event_listen, BuiltinCommand::event_unlisten}},
        Capability{
            "main-titlebar",
            {"main"},
            {BuiltinCommand::window_close, BuiltinCommand::window_toggle_maximize, BuiltinCommand::window_is_maximized,
             BuiltinCommand::window_minimize, BuiltinCommand::window_start_dragging}},
    };
}

}  // namespace fw::app::config
