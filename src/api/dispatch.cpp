#include "api/dispatch.h"

#include <algorithm>

#include "api/store.h"
#include "api/task.h"
#include "api/text.h"

namespace fw::api {

namespace {

const std::vector<ActionEntry>& action_table() {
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
    ctx.start_token = session_token(ctx.state);

    const auto& table = action_table();
    auto entry = std::find_if(table.begin(), table.end(), [&](const ActionEntry& e) { return e.name == action; });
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

Status check_same_session(const json& state, const std::string& start_token) {
    if (session_token(state) != start_token) return error_from_message(kAccountSwitched);
    return ok();
}

Result<json> finish_reply(const ActionContext& ctx, json reply,
                          const std::function<Status(json& state, json& reply)>& post) {
    return ctx.api.with_state([&](json& live) -> Result<json> {
        FW_TRY_VOID(check_same_session(live, ctx.start_token));
        // work on a copy, so that a failing step leaves the state as it was
        json state = live;
        auto session = state.find("session");
        if (reply.is_object() && session != state.end() && session->is_object()) {
            if (auto found = reply.find("afterPoints"); found != reply.end()) {
                if (auto points = read_non_negative_integer(*found)) {
                    (*session)["points"] = *points;
                    (*session)["summaryText"] = "当前积分：" + std::to_string(*points);
                    reply["afterPoints"] = *points;
                }
            }
        }
        if (post) FW_TRY_VOID(post(state, reply));
        live = std::move(state);
        return reply;
    });
}

}  // namespace fw::api
