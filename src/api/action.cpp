/*
 * Applies a server reply to the live state in one locked step, provided the session that started
 * the action is still current, so an answer arriving after a login or logout cannot alter another
 * account's data.
 */
#include "api/action.h"

#include "api/text.h"

namespace fw::api {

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
            // A value that cannot be read as a non-negative integer leaves both the points and the
            // reply as they were.
            if (auto found = reply.find("afterPoints"); found != reply.end()) {
                if (auto points = read_non_negative_integer(*found)) {
                    (*session)["points"] = *points;
                    (*session)["summaryText"] = "当前积分：" + std::to_string(*points);
                    reply["afterPoints"] = *points;
                }
            }
        }
        // This runs with the state lock held, so post must not call copy_state or with_state on
        // the same ApiState.
        if (post) FW_TRY_VOID(post(state, reply));
        live = std::move(state);
        return reply;
    });
}

}  // namespace fw::api
