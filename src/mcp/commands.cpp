// The bodies of `mcp`, `mcp_reply` and `workshop_changed`.
#include "app/command_bodies.h"
#include "mcp/server.h"
#include "shell/shell.h"
#include "storage/storage.h"

namespace fw::commands {

namespace {
// Failure texts shared by the commands below, returned when the context holds no such object.
constexpr const char* kNoService = "MCP 服务不可用";
constexpr const char* kNoStorage = "配置存储不可用";
}  // namespace

// The switch logic sits in mcp::switch_server; this body supplies its access to settings and its
// way of reaching the window. The window check runs first, so a refused caller touches neither
// service nor storage.
CommandResult mcp(const CommandContext& ctx, std::optional<bool> enabled, std::optional<bool> restore) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto service = ctx.get<mcp::Service>();
    if (!service) return error_from_message(kNoService);
    auto storage = ctx.get<storage::Storage>();
    if (!storage) return error_from_message(kNoStorage);

    mcp::SwitchSettings settings{
        [storage]() -> Result<json> { return storage->read_section("app"); },
        [storage](bool on) -> Status {
            // Patches the one key, so the rest of the "app" section stays as stored.
            FW_TRY_VOID(storage->patch_section("app", json{{"mcpEnabled", on}}));
            return {};
        },
    };
    // The lambda captures the pointer rather than ctx, so it does not depend on the context
    // reference when called later. A null shell does not stop the command here; it becomes an
    // error when a payload is emitted.
    shell::Shell* shell = ctx.shell;
    mcp::Emit emit = [shell](const json& payload) -> Status {
        if (!shell) return error_from_message("shell unavailable");
        return shell->emit_to_window("main", "mcp-call", payload);
    };
    return mcp::switch_server(*service, enabled, restore, settings, std::move(emit));
}

// The id selects the call being answered. The command returns null whatever the service does with
// that id.
CommandResult mcp_reply(const CommandContext& ctx, std::uint64_t id, const json& result) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto service = ctx.get<mcp::Service>();
    if (!service) return error_from_message(kNoService);
    service->reply(id, result);
    return json(nullptr);
}

// Takes no data from the caller: the windows receive the "workshop" section as storage holds it
// now, so the change must be stored before this runs.
CommandResult workshop_changed(const CommandContext& ctx) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto storage = ctx.get<storage::Storage>();
    if (!storage) return error_from_message(kNoStorage);
    if (!ctx.shell) return error_from_message("shell unavailable");
    FW_TRY_VOID(ctx.shell->emit_all("workshop", storage->read_section("workshop")));
    return json(nullptr);
}

}  // namespace fw::commands
