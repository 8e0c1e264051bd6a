// What a command body receives besides its page keys: the label of the
// calling window (taken from the web view the call came from, never from the
// page), the shell, and the shared state objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/shared_state.h"
#include "core/json.h"
#include "core/result.h"

namespace fw::shell {
class Shell;
}

namespace fw::app {

struct CommandContext {
    std::string label;              // "main", "pet", "food", ... or "preview-N"
    shell::Shell* shell = nullptr;  // the application handle
    SharedState* state = nullptr;
    // The call's place in the order the calls reached the dispatcher
    // (1, 2, …; 0 for a body called directly). Asynchronous calls may run in
    // another order; a body that must not let an older call undo a newer
    // one compares these.
    std::uint64_t sequence = 0;

    template <class T>
    std::shared_ptr<T> get() const {
        return state ? state->template get<T>() : nullptr;
    }
};

using CommandResult = Result<json>;

inline constexpr const char* kMainOnly = "仅主窗口可使用该功能";

// Succeeds only for the window labelled exactly "main".
inline Status ensure_main_window(const CommandContext& ctx) {
    if (ctx.label == "main") return {};
    return error_from_message(kMainOnly);
}

}  // namespace fw::app
