#include "app/setup.h"

#include <cstdlib>
#include <iostream>

#include "api/client.h"
#include "commands/app.h"
#include "app/autostart.h"
#include "app/input_sink.h"
#include "app/main_window.h"
#include "app/supervisor.h"
#include "app/threads.h"
#include "mcp/server.h"
#include "platform/input/input_service.h"
#include "platform/input/input_thread.h"
#include "services/update/pending.h"
#include "shell/shell.h"
#include "storage/migration.h"
#include "storage/stale_temp.h"
#include "storage/storage.h"
#include "windows/meals/table.h"
#include "windows/overlay/overlays.h"
#include "windows/overlay/pet_window.h"
#include "core/start_timing.h"

namespace fw::app {

namespace {

std::shared_ptr<platform::input::Input> start_input_thread(shell::Shell& shell,
                                                           std::shared_ptr<windows::overlay::Overlays> overlays) {
    using platform::input::InputChannel;
    auto channel = run_on_new_thread<InputChannel>(
        [sink = input_sink(shell, std::move(overlays))](OneShotSender<InputChannel> tx) mutable {
            platform::input::run_input_thread(std::move(sink), [&tx](InputChannel c) { tx.send(std::move(c)); });
        });
    return std::make_shared<platform::input::Input>(std::move(channel));
}

}  // namespace

void register_assembly_state(SharedState& state) {
    // The shared state objects created empty by their modules.
    state.put<windows::overlay::Overlays>(std::make_shared<windows::overlay::Overlays>());
    state.put<windows::meals::Table>(std::make_shared<windows::meals::Table>());
    state.put<mcp::Service>(std::make_shared<mcp::Service>());
    state.put<services::update::Pending>(std::make_shared<services::update::Pending>());
}

Result<std::filesystem::path> data_directory(shell::Shell& shell) {
    if (const char* dir = std::getenv(kDataDirVariable); dir && *dir) return std::filesystem::path(dir);
    auto home = FW_TRY(shell.home_dir());
    return storage::resolve_data_dir(home);
}

Status setup(shell::Shell& shell, SharedState& state) {
    // 1-3. The data directory, the settings store, the API state.
    auto dir = FW_TRY(data_directory(shell));
    // Only one instance gets this far, so no write of another is under way.
    storage::remove_stale_temp_files(dir);
    auto store = FW_TRY(storage::open_storage(dir));
    // Started again by the supervisor after a crash: one line in the log.
    if (auto reason = take_restart_reason())
        commands::append_report(dir, "app", "FernWick 因 " + *reason + " 意外结束，已自动重新启动");
    const auto& argv = shell.arguments();
    std::vector<std::string> args(argv.empty() ? argv.begin() : argv.begin() + 1, argv.end());
    auto api = FW_TRY(
        api::init_api_state(dir, args, [&dir](const std::string& line) { commands::append_report(dir, "app", line); }));
    state.put<api::ApiState>(api);
    state.put<storage::Storage>(store);

    // 4. Start with the session: repair an entry that lacks the flag.
    if (auto repaired = repair_autostart_entry(shell.autostart(), kAutostartName, shell.executable_path()); !repaired)
        std::cerr << "无法更新开机启动参数：" << repaired.error() << std::endl;

    // 5. The raw-input thread (Input without a service when it reports nothing).
    state.put<platform::input::Input>(start_input_thread(shell, state.get<windows::overlay::Overlays>()));

    // 6. The tray.
    FW_TRY_VOID(shell.create_tray(tray_options(shell)));

    // 7-10. The main window, the tracking thread, the first geometry, show.
    auto main = FW_TRY(create_main_window(shell));
    core::note_start_step("main window created");
    spawn_tracking_thread(shell, state);
    if (auto fitted = fit_main_window(shell, *main); !fitted)
        std::cerr << "无法设置初始窗口大小：" << fitted.error() << std::endl;
    FW_TRY_VOID(main->show());
    FW_TRY_VOID(main->set_focus());
    core::note_start_step("main window shown");

    // The pet's window, when the pet comes on, loads beside the main page
    // rather than after it; the main page still decides when it is shown.
    auto overlays = state.get<windows::overlay::Overlays>();
    if (auto opened = windows::overlay::open_pet_at_start(shell, *overlays, store->read_section("pet"),
                                                          has_autostart_flag(shell.arguments()));
        !opened)
        std::cerr << "无法预先打开桌宠窗口：" << opened.error() << std::endl;
    return {};
}

json platform_info() {
#ifdef _WIN32
    const char* os = "windows";
#else
    const char* os = "linux";
#endif
    // Each native feature the pages may gate on is listed here by its module.
    // Window play runs wherever the desktop's window list ("surfaces") can
    // be read, so it is listed with it.
    return {{"os", os}, {"features", json::array({"raw-input", "hotkey", "autostart", "surfaces", "window-play"})}};
}

}  // namespace fw::app
