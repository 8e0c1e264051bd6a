// The `accessory` command: one accessory's model and fitting for the pet
// window (loading what the cat wears) and the main window (fitting editor,
// shop previews, saving a fitting). Download progress goes to the main window.
#include "api/accessory.h"
#include "app/command_bodies.h"
#include "commands/network.h"
#include "shell/shell.h"
#include "storage/storage.h"

namespace fw::commands {

CommandResult accessory(const CommandContext& ctx, const std::string& code, const json& options) {
    if (ctx.label != "pet") FW_TRY_VOID(app::ensure_main_window(ctx));
    auto api = ctx.get<api::ApiState>();
    if (!api) return error_from_message("接口状态尚未就绪");
    api::ProgressSink progress = [&](const json& payload) -> Status {
        if (!ctx.shell) return error_from_message("窗口外壳不可用");
        return ctx.shell->emit_to_window("main", "resource-progress", payload);
    };
    Result<json> loaded = api::load_accessory(*api, ctx.label, code, options, progress);
    // the pet window's requests may be the first to meet a session the server forgot
    FW_TRY_VOID(emit_broadcasts(ctx, ended_session_broadcasts(*api, ctx.get<storage::Storage>().get())));
    return loaded;
}

}  // namespace fw::commands
