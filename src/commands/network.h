// The `network` command: the main window's one way to the maker's server.
// After the actions that change what the main window shows, the command
// sends it the fresh application state ("state") and, after a change of
// account, the new account id ("account-changed").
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

// Runs one action and works out the answer and the events; the command body
// sends the events.
Result<NetworkOutcome> run_network(const api::ApiState& api, const storage::Storage* storage, std::string_view action,
                                   const json& data);

}  // namespace fw::commands
