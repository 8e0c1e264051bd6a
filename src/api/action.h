// One action of the `network` command: what it is handed, how it behaves
// without a session, and the reply path the actions share. Every action
// starts from a copy of the state object taken under its lock; the session
// token in that copy (the start token) is the bearer of every request of the
// action, and the one the session-changed check compares against before
// anything changes.
#pragma once

#include <functional>
#include <string>

#include "api/client.h"

namespace fw::api {

inline constexpr const char* kLoginRequired = "请先登录";
inline constexpr const char* kAccountSwitched = "账号已切换";

struct ActionContext {
    const ApiState& api;
    std::string action;
    json data;                // null when the page sent none
    json state;               // the state object at the action's start
    std::string start_token;  // empty without a session

    bool has_session() const { return !start_token.empty(); }
};

using ActionHandler = std::function<Result<json>(ActionContext&)>;

// What an action answers when it is called without a session.
enum class WithoutSession {
    Run,          // it runs all the same (logins, marketing, ...)
    AnswerNull,   // it answers null at once
    AnswerEmpty,  // it answers {scope: 0, items: []}
    Fail,         // "请先登录"
};

struct ActionEntry {
    std::string name;
    WithoutSession without_session;
    ActionHandler handler;
};

// Fails with "账号已切换" when the state's session token is no longer the
// start token (two absent tokens are equal).
Status check_same_session(const json& state, const std::string& start_token);

// The common reply path: under the lock, the session-changed check, then the
// points update from "afterPoints", then the action's own step (may be empty).
Result<json> finish_reply(const ActionContext& ctx, json reply,
                          const std::function<Status(json& state, json& reply)>& post = {});

}  // namespace fw::api
