// The `network` command: the main window's one way to the maker's server.
// After the actions that change what the main window shows, the command
// sends it the fresh application state ("state") and, after a change of
// account, the new account id ("account-changed"); when the server refused
// the session, the end of it ("session-expired").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/client.h"
#include "core/json.h"
#include "core/result.h"

namespace fw::storage {
class Storage;
}

namespace fw::app {
struct CommandContext;
}

namespace fw::commands {

struct Broadcast {
    std::string event;
    json payload;
};

struct NetworkOutcome {
    json answer;
    std::vector<Broadcast> broadcasts;  // in the order they are sent
};

// The application state as pages may see it: the session token masked and
// the cursor store view merged in.
json page_state(const api::ApiState& api, const storage::Storage* storage);

// The events that tell the windows a session ended because the server
// refused it (ApiState::end_refused_session): "account-changed" with 0, the
// fresh "state", then "session-expired" with {message}. Empty when no session
// ended since the last call; one ending is told once.
std::vector<Broadcast> ended_session_broadcasts(const api::ApiState& api, const storage::Storage* storage);

// Sends `broadcasts` to every window, in order.
Status emit_broadcasts(const app::CommandContext& ctx, const std::vector<Broadcast>& broadcasts);

// Runs one action and works out the answer and the events; the command body
// sends the events.
Result<NetworkOutcome> run_network(const api::ApiState& api, const storage::Storage* storage, std::string_view action,
                                   const json& data);

}  // namespace fw::commands
