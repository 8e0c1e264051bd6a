// The program's entry: under its supervising parent (app/supervisor.h),
// builds the application configuration on a thread with an 8 MiB stack,
// assembles the shell with its components and shared state, and runs setup
// and the event loop.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/async_runtime.h"
#include "app/config/app_config.h"
#include "app/dispatcher.h"
#include "app/main_window.h"
#include "app/setup.h"
#include "app/shared_state.h"
#include "app/supervisor.h"
#include "app/threads.h"
#include "shell/qt/application.h"
#include "core/start_timing.h"

namespace fw::app {

namespace {

// Nothing is saved at exit; worker threads (a dialog, a download) are not
// waited for.
[[noreturn]] void end_process(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

[[noreturn]] void run(std::vector<std::string> arguments) {
    // 1. The configuration and the asset table, on a thread of their own.
    std::optional<Result<config::AppConfig>> built;
    if (auto started = run_with_stack(kConfigStackSize, [&] { built = config::context_thread_body(); }); !started) {
        std::cerr << started.error() << std::endl;
        std::abort();
    }
    if (!built || !*built) {
        std::cerr << "FernWick: the application configuration cannot be built: "
                  << (built ? built->error() : std::string("no result")) << std::endl;
        end_process(101);
    }
    config::AppConfig configuration = std::move(**built);
    core::note_start_step("config built");

    // 2. The main window draws its own title bar.
    if (auto* main = configuration.find_window(kMainLabel)) {
        main->decorations = false;
        main->shadow = false;
    }

    // 3-5. The shell's components, the shared state, setup, the dispatcher.
    SharedState state;
    auto runtime = std::make_shared<AsyncRuntime>();
    state.put<AsyncRuntime>(runtime);
    register_assembly_state(state);
    std::unique_ptr<Dispatcher> dispatcher;

    shell::qt::ApplicationOptions options;
    options.arguments = std::move(arguments);
    options.config = &configuration;
    options.platform = platform_info();
    options.on_second_instance = [](shell::Shell& shell, const std::vector<std::string>&, const std::string&) {
        on_second_instance(shell);
    };
    // Windows exist only from setup on, which hands over the shell first.
    shell::Shell* running_shell = nullptr;
    options.window_events = [&running_shell](shell::Window& window, shell::WindowEvent& event) {
        if (running_shell) on_main_window_event(*running_shell, window, event);
    };
    options.setup = [&](shell::Shell& shell) -> Status {
        running_shell = &shell;
        dispatcher = std::make_unique<Dispatcher>(&shell, state, *runtime);
        core::note_start_step("setup start");
        auto r = setup(shell, state);
        core::note_start_step("setup end");
        return r;
    };
    options.commands = [&](shell::Shell&, std::string label, std::string name, json args,
                           std::function<void(Result<json>)> reply) {
        dispatcher->dispatch({std::move(label), std::move(name), std::move(args)}, std::move(reply));
    };

    // 6. The event loop. The process ends where it returns, before anything
    // here is destroyed: the tracking loop, the raw-input thread, the pool's
    // commands and the blocking jobs still use the shell, the shared state,
    // the dispatcher and the configuration.
    end_process(shell::qt::run_application(std::move(options)));
}

}  // namespace

int program_main(int argc, char** argv) {
    core::note_start_step("process started");
    // The process the user started stays a small supervisor; the program
    // runs in its child.
    if (auto ended = supervise(argc, argv)) return *ended;
    core::note_start_step("program started");
    run(std::vector<std::string>(argv, argv + argc));
}

}  // namespace fw::app

int main(int argc, char** argv) { return fw::app::program_main(argc, argv); }
