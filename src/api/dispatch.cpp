/*
 * Runs a named action: it looks the name up in one table gathered from the account, store and task
 * areas, settles what happens without a session, and calls the handler with a snapshot of the
 * state.
 */
#include "api/dispatch.h"

#include <algorithm>

#include "api/auth.h"
#include "api/store.h"
#include "api/task.h"

namespace fw::api {

namespace {

const std::vector<ActionEntry>& action_table() {
    // Built on the first call and shared afterwards; the language makes this initialisation safe
    // when several threads arrive at once.
    static const std::vector<ActionEntry> table = [] {
        std::vector<ActionEntry> all;
        for (auto area : {account_actions, store_actions, task_actions}) {
            auto entries = area();
            std::move(entries.begin(), entries.end(), std::back_inserter(all));
        }
        return all;
    }();
    return table;
}

}  // namespace

Result<json> api_dispatch(const ApiState& api, std::string_view action, const json& data) {
    ActionContext ctx{api, std::string(action), data, api.copy_state(), {}};
    // Taken from the copy, not the live state, so the token and the state the handler sees belong
    // together.
    ctx.start_token = session_token(ctx.state);

    const auto& table = action_table();
    auto entry = std::find_if(table.begin(), table.end(), [&](const ActionEntry& e) { return e.name == action; });
    // Without a session even an unknown name answers with the login message.
    if (entry == table.end()) return error_from_message(ctx.has_session() ? kUnknownAction : kLoginRequired);
    if (!ctx.has_session()) {
        switch (entry->without_session) {
            case WithoutSession::Run: break;
            case WithoutSession::AnswerNull: return json(nullptr);
            case WithoutSession::AnswerEmpty: return json{{"items", json::array()}, {"scope", 0}};
            case WithoutSession::Fail: return error_from_message(kLoginRequired);
        }
    }
    return entry->handler(ctx);
}

}  // namespace fw::api
