// The bodies of the 22 commands, one per command, with the page keys already
// read and typed by the dispatcher (optional keys: missing or null = absent).
// Each body is defined in its own module; see the file named in the comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/command.h"

namespace fw::commands {
using app::CommandContext;
using app::CommandResult;

// async unless marked sync
CommandResult update(const CommandContext&, const std::string& action);  // services/update
CommandResult pet_control(const CommandContext&, const std::string& action,
                          const std::optional<json>& data);  // sync, windows/overlay
CommandResult playback(const CommandContext&);               // sync, windows/overlay
CommandResult overlay(const CommandContext&, const std::string& action,
                      const std::optional<json>& value);  // sync, windows/overlay
CommandResult utensil(const CommandContext&, const std::string& action,
                      const std::optional<json>& data);                                   // sync, windows/meals
CommandResult table(const CommandContext&, const std::string& action, const json& data);  // windows/meals
CommandResult surfaces(const CommandContext&);                                            // sync, windows/surfaces
CommandResult display(const CommandContext&, const std::string& kind, bool enabled, std::optional<bool> warm,
                      const json& options);                                                          // windows/overlay
CommandResult workshop_changed(const CommandContext&);                                               // sync, mcp
CommandResult mcp_reply(const CommandContext&, std::uint64_t id, const json& result);                // sync, mcp
CommandResult mcp(const CommandContext&, std::optional<bool> enabled, std::optional<bool> restore);  // mcp
CommandResult preview(const CommandContext&, const json& config);                              // sync, windows/overlay
CommandResult accessory(const CommandContext&, const std::string& code, const json& options);  // commands/accessory
CommandResult network(const CommandContext&, const std::string& action,
                      const std::optional<json>& data);  // commands/network
CommandResult quit(const CommandContext&);               // sync, commands/app
CommandResult files(const CommandContext&, const std::string& action,
                    const std::optional<json>& data);                       // commands/files
CommandResult startup(const CommandContext&, std::optional<bool> enabled);  // sync, commands/app
CommandResult report(const CommandContext&, const std::string& message);    // sync, commands/app
CommandResult settings(const CommandContext&, const std::string& section,
                       const std::optional<json>& patch);                                  // commands/app
CommandResult cursor(const CommandContext&, const std::string& action, const json& data);  // commands/cursor
CommandResult desktop_input(const CommandContext&, bool count, bool pet,
                            const std::optional<std::string>& key);  // platform input
CommandResult snapshot(const CommandContext&);                       // sync, commands/app

}  // namespace fw::commands
