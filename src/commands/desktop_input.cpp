/*
 * Passes the count, pet and key settings to the registered input service once the main-window
 * check succeeds, failing if no service is registered.
 */
#include "app/command_bodies.h"
#include "platform/input/input_service.h"

namespace fw::commands {

CommandResult desktop_input(const CommandContext& ctx, bool count, bool pet, const std::optional<std::string>& key) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto input = ctx.get<platform::input::Input>();
    if (!input) return error_from_message(platform::input::kServiceUnavailable);
    return input->configure(count, pet, key);
}

}  // namespace fw::commands
