// `pet_control` relays the brain's messages to the pet window (and "kick" to
// the widget); `preview` sends an accessory fitting for a live try-on.
#include <array>
#include <string_view>

#include "app/command_bodies.h"
#include "windows/overlay/overlays.h"

namespace fw::commands {

namespace {
using namespace fw::windows::overlay;

constexpr std::array<std::string_view, 6> kRelayed = {"input",      "action",      "idle-done",
                                                      "life-state", "window-pose", "task-overlay"};
}  // namespace

CommandResult pet_control(const CommandContext& ctx, const std::string& action, const std::optional<json>& data) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto overlays = ctx.get<Overlays>();
    if (!overlays || !ctx.shell) return error_from_message("overlay state is not available");
    if (action == "kick") {
        FW_TRY_VOID(ctx.shell->emit_to_window(kWidgetLabel, "impact", json{{"kick", true}}));
        return json(nullptr);
    }
    for (auto name : kRelayed) {
        if (action != name) continue;
        if (!live_pet_window(*ctx.shell, *overlays)) {
            if (action == "action") return error_from_message("请先开启桌面宠物");
            return json(nullptr);
        }
        // Only the pet page listens to these.
        FW_TRY_VOID(ctx.shell->emit_to_window(kPetLabel, action, data.value_or(json(nullptr))));
        return json(nullptr);
    }
    return error_from_message("未知宠物操作");
}

CommandResult preview(const CommandContext& ctx, const json& config) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    if (!ctx.shell) return error_from_message("shell is not available");
    FW_TRY_VOID(ctx.shell->emit_to_window(kPetLabel, "accessory-preview", json::array({config})));
    return json(nullptr);
}

}  // namespace fw::commands
