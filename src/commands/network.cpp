/*
 * Runs a server action for the main window and tells the windows what changed. `network` fetches
 * the api and storage, run_network performs the action and only collects its events, and
 * emit_broadcasts sends them through the shell. Events of an ended session follow the action's
 * own. Storage may be null; the state then lacks the cursor view.
 */
#include "commands/network.h"

#include <algorithm>
#include <array>

#include "api/dispatch.h"
#include "app/command_bodies.h"
#include "services/cursor/cursor_state.h"
#include "shell/shell.h"
#include "storage/storage.h"

namespace fw::commands {

namespace {

// The actions after which the main window gets the refreshed state.
constexpr std::array<std::string_view, 15> kRefreshing = {
    "login",  "emailLogin", "resetPassword", "logout",   "restore", "bindEmail",    "store",    "claim",
    "signIn", "buyCat",     "buyAccessory",  "buyStore", "acquire", "installStore", "marketing"};
// Each name here must also be in kRefreshing, because run_network returns before testing this list
// for an action that is not.
constexpr std::array<std::string_view, 4> kAccountChanging = {"login", "emailLogin", "resetPassword", "logout"};

bool listed(const auto& names, std::string_view action) {
    return std::find(names.begin(), names.end(), action) != names.end();
}

}  // namespace

json page_state(const api::ApiState& api, const storage::Storage* storage) {
    json state = api::session_snapshot(api);
    // The cursor view: installed products, store install marks, pointer size.
    if (storage) services::cursor::cursor_state(state, *storage, platform::cursor::CursorEnvironment::system());
    return state;
}

std::vector<Broadcast> ended_session_broadcasts(const api::ApiState& api, const storage::Storage* storage) {
    std::optional<std::string> message = api.take_ended_session();
    if (!message) return {};
    return {{"account-changed", 0}, {"state", page_state(api, storage)}, {"session-expired", {{"message", *message}}}};
}

Result<NetworkOutcome> run_network(const api::ApiState& api, const storage::Storage* storage, std::string_view action,
                                   const json& data) {
    NetworkOutcome outcome;
    // A failed action returns here without events; the snapshot below is taken afterwards so that
    // it shows the action's effect.
    outcome.answer = FW_TRY(api::api_dispatch(api, action, data));
    if (!listed(kRefreshing, action)) return outcome;

    json snapshot = page_state(api, storage);
    // Copied, not moved, because `restore` also broadcasts the snapshot below. `store` sends no
    // event: its caller alone gets the state, as the answer.
    if (action == "store" || action == "restore") outcome.answer = snapshot;
    if (listed(kAccountChanging, action)) {
        // 0 stands for no account, and remains when the session is not an object or has no
        // subAccountId. A login thus yields "account-changed" then "state", a claim only "state".
        json id = 0;
        if (const json& session = snapshot["session"]; session.is_object())
            if (auto found = session.find("subAccountId"); found != session.end()) id = *found;
        outcome.broadcasts.push_back({"account-changed", id});
    }
    if (action != "store") outcome.broadcasts.push_back({"state", std::move(snapshot)});
    return outcome;
}

Status emit_broadcasts(const CommandContext& ctx, const std::vector<Broadcast>& broadcasts) {
    for (const Broadcast& broadcast : broadcasts) {
        // Tested inside the loop so that an action without events succeeds even with no shell. The
        // first failed send drops the remaining events.
        if (!ctx.shell) return error_from_message("窗口外壳不可用");
        FW_TRY_VOID(ctx.shell->emit_all(broadcast.event, broadcast.payload));
    }
    return ok();
}

CommandResult network(const CommandContext& ctx, const std::string& action, const std::optional<json>& data) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto api = ctx.get<api::ApiState>();
    if (!api) return error_from_message("接口状态尚未就绪");
    auto storage = ctx.get<storage::Storage>();
    Result<NetworkOutcome> outcome = run_network(*api, storage.get(), action, data.value_or(json(nullptr)));
    // A refused session is told even when the action failed with the refusal.
    std::vector<Broadcast> broadcasts = outcome ? std::move(outcome->broadcasts) : std::vector<Broadcast>{};
    for (Broadcast& ended : ended_session_broadcasts(*api, storage.get()))
        broadcasts.push_back(std::move(ended));
    // Sent before the action's own error is returned, or a refused session would go unannounced. A
    // failed send replaces the action's result, even a successful one.
    FW_TRY_VOID(emit_broadcasts(ctx, broadcasts));
    if (!outcome) return std::unexpected(std::move(outcome).error());
    return std::move(outcome->answer);
}

}  // namespace fw::commands
