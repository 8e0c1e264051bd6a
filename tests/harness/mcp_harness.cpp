// The native half of the workshop end-to-end test and benchmark: the real
// settings document, the real MCP endpoint and the real command dispatcher,
// with the main window's page on the other end of a pipe.
//
//   fernwick_mcp_harness DATA_DIR PORT
//
// stdin, one JSON object per line: {"id": n, "command": name, "args": {...}}
//   -> stdout {"reply": n, "ok": true, "value": ...} or {"reply": n, "ok": false, "error": text}
// events the page would receive are written as {"event": name, "label": label|null, "payload": ...}.
// The first line written is {"ready": true}. End of input switches the server off and exits.
#include <iostream>
#include <mutex>
#include <string>

#include "app/dispatcher.h"
#include "mcp/server.h"
#include "storage/storage.h"
#include "support/fake_shell.h"

namespace {

std::mutex out_mutex;

void write_line(const fw::json& value) {
    std::lock_guard lock(out_mutex);
    std::cout << value.dump(-1, ' ', false, fw::json::error_handler_t::replace) << '\n' << std::flush;
}

class PipeShell final : public fw::test::FakeShell {
public:
    fw::Status emit_all(std::string_view event, const fw::json& payload) override {
        write_line({{"event", event}, {"label", nullptr}, {"payload", payload}});
        return {};
    }
    fw::Status emit_to_window(std::string_view label, std::string_view event, const fw::json& payload) override {
        write_line({{"event", event}, {"label", label}, {"payload", payload}});
        return {};
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fernwick_mcp_harness DATA_DIR PORT\n";
        return 2;
    }
    auto storage = fw::storage::open_storage(argv[1]);
    if (!storage) {
        std::cerr << storage.error() << '\n';
        return 1;
    }
    PipeShell shell;
    fw::app::SharedState state;
    state.put(*storage);
    state.put(std::make_shared<fw::mcp::Service>(fw::mcp::ServiceOptions{std::stoi(argv[2])}));
    fw::app::AsyncRuntime runtime{4};
    fw::app::Dispatcher dispatcher{&shell, state, runtime};
    write_line({{"ready", true}});

    std::string line;
    while (std::getline(std::cin, line)) {
        fw::json request = fw::json::parse(line, nullptr, false);
        if (!request.is_object()) continue;
        fw::json id = request.value("id", fw::json(nullptr));
        fw::app::CommandCall call{request.value("label", std::string("main")), request.value("command", std::string()),
                                  request.value("args", fw::json::object())};
        dispatcher.dispatch(std::move(call), [id](fw::app::CommandResult result) {
            if (result)
                write_line({{"reply", id}, {"ok", true}, {"value", *result}});
            else
                write_line({{"reply", id}, {"ok", false}, {"error", result.error()}});
        });
    }
    fw::app::dispatch_and_wait(dispatcher, {"main", "mcp", {{"enabled", false}}});
    return 0;
}
