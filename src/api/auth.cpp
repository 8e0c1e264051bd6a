/*
 * Sends the login and account requests and keeps the saved session file and the live session in
 * step. A request that can change the session goes on to refresh_profile, which picks the token,
 * fetches the account and stores both under the state lock; a request for a mailed code ends in
 * finish_reply instead. Logging out takes neither path and only clears local data.
 */
#include "api/auth.h"

#include "api/action.h"
#include "api/session_file.h"
#include "api/text.h"

namespace fw::api {

namespace {

// The last return serves resetPassword, the one remaining name that account_actions routes to
// account_request; a new action added there needs its own line here.
const char* account_path(const std::string& action) {
    if (action == "login") return "/account/officialAccountLogin";
    if (action == "emailLogin") return "/account/emailLogin";
    if (action == "bindCode") return "/account/email/bindCode";
    if (action == "resetCode") return "/account/email/resetCode";
    if (action == "bindEmail") return "/account/email/bind";
    return "/account/email/resetPassword";
}

// Reads the account of `token` (unless the reply already is the account),
// then stores the session in the file and the state object together.
Result<json> refresh_profile(ActionContext& ctx, const json& reply) {
    // Which token counts depends on the action: a login must bring a new one, a password reset may
    // bring one, and bindEmail and restore keep the start token.
    std::string token;
    if (ctx.action == "login" || ctx.action == "emailLogin") {
        auto found = reply.is_object() ? reply.find("token") : reply.end();
        if (!reply.is_object() || found == reply.end() || !found->is_string()) return error_from_message(kNoLoginToken);
        token = found->get<std::string>();
        // a token that cannot travel as a header value is no credential
        if (!usable_token(token)) return error_from_message(kNoLoginToken);
    } else if (ctx.action == "resetPassword") {
        // A password reset made while signed out has no session to renew, so it reports success
        // and stores nothing.
        if (!ctx.has_session()) return json(true);
        auto found = reply.is_object() ? reply.find("token") : reply.end();
        token = reply.is_object() && found != reply.end() && found->is_string() ? found->get<std::string>()
                                                                                : ctx.start_token;
        if (!usable_token(token)) return error_from_message(kNoLoginToken);
    } else {
        token = ctx.start_token;
    }

    json account =
        ctx.action == "restore"
            ? reply
            : FW_TRY(send_api_request(ctx.api, "POST", "/account/info", token, nullptr, kMaxAccountReplyBytes));
    // Built before the lock is taken, so an unusable account leaves the file and the state
    // untouched.
    json profile = FW_TRY(account_profile(token, account));

    return ctx.api.with_state([&](json& state) -> Result<json> {
        FW_TRY_VOID(check_same_session(state, ctx.start_token));
        // The file comes before the state: if the write fails, the live session stays as it was.
        FW_TRY_VOID(write_session_file(ctx.api.session_file(), token, account, ctx.api.secret()));
        // Compared before the session is replaced, because afterwards the two tokens would be
        // equal. A new login empties the store list, while a restore with the same token keeps it.
        if (session_token(state) != token) state["store"]["products"] = json::array();
        state["session"] = std::move(profile);
        return json(nullptr);
    });
}

Result<json> account_request(ActionContext& ctx) {
    if (!ctx.data.is_object()) return error_from_message(kAccountArgsInvalid);
    json body = ctx.data;
    // Set after the copy, so it overrides a loginPlatform sent by the page.
    body["loginPlatform"] = "fernWick";
    json reply = FW_TRY(
        send_api_request(ctx.api, "POST", account_path(ctx.action), ctx.start_token, body, kMaxAccountReplyBytes));
    if (ctx.action == "bindCode" || ctx.action == "resetCode") return finish_reply(ctx, std::move(reply));
    return refresh_profile(ctx, reply);
}

Result<json> restore(ActionContext& ctx) {
    json reply =
        FW_TRY(send_api_request(ctx.api, "POST", "/account/info", ctx.start_token, ctx.data, kMaxAccountReplyBytes));
    return refresh_profile(ctx, reply);
}

// The server has no way to revoke a token: logging out forgets it here.
Result<json> logout(ActionContext& ctx) {
    // There is no session check here: whichever session is live when the lock is taken ends. A
    // failure to clear the file leaves the user signed in.
    return ctx.api.with_state([&](json& state) -> Result<json> {
        FW_TRY_VOID(clear_session_file(ctx.api.session_file()));
        state["session"] = nullptr;
        state["store"]["products"] = json::array();
        return json(nullptr);
    });
}

}  // namespace

std::vector<ActionEntry> account_actions() {
    std::vector<ActionEntry> actions;
    for (const char* name : {"login", "emailLogin", "bindCode", "resetCode", "bindEmail", "resetPassword"})
        actions.push_back({name, WithoutSession::Run, account_request});
    actions.push_back({"logout", WithoutSession::Run, logout});
    actions.push_back({"restore", WithoutSession::AnswerNull, restore});
    return actions;
}

}  // namespace fw::api
