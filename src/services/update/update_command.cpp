// The `update` command: its actions run against the process's Pending record,
// the API state (server, environment, session), the settings document and
// the shell (progress events, the executable, the installer's start, exit).
#include "api/client.h"
#include "app/autostart.h"
#include "app/command_bodies.h"
#include "core/version.h"
#include "services/update/installer.h"
#include "services/update/pending.h"
#include "services/update/updater.h"
#include "shell/shell.h"
#include "storage/storage.h"

namespace fw::services::update {

namespace {

UpdateEnvironment command_environment(shell::Shell& shell, const api::ApiState& api, const storage::Storage& storage) {
    UpdateEnvironment env;
    env.running_version = app_version();
    env.api_get = [&api](const std::string& path) {
        return api::send_api_request(api, "GET", path, api::session_token(api.copy_state()));
    };
    env.channel_url = [&api](const std::string& version) { return api::update_channel_url(api, version); };
    env.auto_update = [&storage]() -> Result<json> {
        json app = storage.read_section("app");
        return app.is_object() && app.contains("autoUpdate") ? app["autoUpdate"] : json();
    };
    env.emit_progress = [&shell](const json& payload) { (void)shell.emit_all("update-progress", payload); };
    env.read_running_executable = [&shell]() { return read_running_executable(shell.executable_path().string()); };
    env.verify = [](std::string_view version, std::string_view installer, std::string_view signature) {
        return verify_installer(version, installer, signature);
    };
    // the installer comes back in the API environment in use, however it was chosen
    HandOver hand_over{app::has_autostart_flag(shell.arguments()), api.environment().key};
    env.launch = [&shell, hand_over](std::string_view installer) {
        return launch_installer(installer, hand_over,
                                [&shell](const std::string& program, const std::vector<std::string>& args) {
                                    return shell.spawn_detached(program, args);
                                });
    };
    env.request_exit = [&shell] { shell.request_exit(0); };
    return env;
}

}  // namespace

}  // namespace fw::services::update

namespace fw::commands {

CommandResult update(const CommandContext& ctx, const std::string& action) {
    auto pending = ctx.get<services::update::Pending>();
    auto api = ctx.get<api::ApiState>();
    auto storage = ctx.get<storage::Storage>();
    if (!ctx.shell || !pending || !api || !storage) return error_from_message("更新服务不可用");
    return services::update::run_update_action(action, *pending,
                                               services::update::command_environment(*ctx.shell, *api, *storage));
}

}  // namespace fw::commands
