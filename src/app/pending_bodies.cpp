// Stubs for the command bodies that are not built yet. Each answers a clear
// error; a module that builds its body deletes the stub here and defines the
// body in its own file.
#include "app/command_bodies.h"

namespace fw::commands {

namespace {
CommandResult not_available(const char* name) {

    return error_from_message(std::string("功能尚未提供：") + name);
}
}  // namespace


CommandResult pet_control(const CommandContext&, const std::string& action, const std::optional<json>& data) { return not_available("pet_control"); }

CommandResult playback(const CommandContext&) { return not_available("playback"); }

CommandResult overlay(const CommandContext&, const std::string& action, const std::optional<json>& value) { return not_available("overlay"); }

CommandResult utensil(const CommandContext&, const std::string& action, const std::optional<json>& data) { return not_available("utensil"); }

CommandResult table(const CommandContext&, const std::string& action, const json& data) { return not_available("table"); }

CommandResult surfaces(const CommandContext&) { return not_available("surfaces"); }

CommandResult display(const CommandContext&, const std::string& kind, bool enabled, std::optional<bool> warm, const json& options) { return not_available("display"); }

CommandResult preview(const CommandContext&, const json& config) { return not_available("preview"); }


}  // namespace fw::commands
