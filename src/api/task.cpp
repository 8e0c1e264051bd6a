/*
 * Maps each task action to a checked HTTP request, sends it and returns the server's answer.
 * task_request does the validation without touching the network, so bad data ends as an error
 * before anything is sent. run_task sends the request with the token held in the context and
 * passes the reply to finish_reply. The two uploads go through run_upload instead, which builds
 * and posts a multipart form.
 */
#include "api/task.h"

#include "api/upload.h"

namespace fw::api {

Result<TaskRequest> task_request(const std::string& action, const json& data) {
    if (action == "tasks") return TaskRequest{"GET", "/task-center?platformCode=fernWick", data};
    if (action == "claim" || action == "signIn" || action == "submit" || action == "submissions") {
        if (!data.is_object()) return error_from_message(kInvalidTaskArgs);
        json args = data;
        // Set after the copy, so a platformCode in the caller's data is overwritten.
        args["platformCode"] = "fernWick";
        if (action == "submissions") return TaskRequest{"GET", "/task-submissions/my", std::move(args)};
        const char* path = action == "claim"    ? "/task-center/claim"
                           : action == "signIn" ? "/task-center/sign-in"
                                                : "/task-submissions";
        return TaskRequest{"POST", path, std::move(args)};
    }
    if (action == "resolve") return TaskRequest{"POST", "/file/resolve", data};
    if (action == "cancel") {
        if (!data.is_string() || data.get_ref<const std::string&>().empty()) return error_from_message(kInvalidTaskId);
        const std::string& id = data.get_ref<const std::string&>();
        // The id becomes a path segment, so only digits pass: "42" gives /task-submissions/42,
        // while "4/2" and "-1" are refused.
        for (char c : id)
            if (c < '0' || c > '9') return error_from_message(kInvalidTaskId);
        return TaskRequest{"DELETE", "/task-submissions/" + id, nullptr};
    }
    return error_from_message(kUnknownTaskRequest);
}

namespace {

Result<json> run_task(ActionContext& ctx) {
    TaskRequest request = FW_TRY(task_request(ctx.action, ctx.data));
    json reply = FW_TRY(send_api_request(ctx.api, request.method, request.path, ctx.start_token, request.args));
    return finish_reply(ctx, std::move(reply));
}

Result<json> run_upload(ActionContext& ctx) {
    UploadForm form = FW_TRY(upload_request(ctx.action, ctx.data));
    json body = FW_TRY(send_upload(ctx.api, form, ctx.start_token));
    // Checked after the transfer because the session can change while it runs; on failure the body
    // is dropped and the check's error is returned.
    FW_TRY_VOID(ctx.api.with_state([&](json& state) { return check_same_session(state, ctx.start_token); }));
    return body;
}

}  // namespace

std::vector<ActionEntry> task_actions() {
    std::vector<ActionEntry> actions;
    // Each name needs a branch in task_request, or it ends as kUnknownTaskRequest.
    for (const char* name : {"tasks", "claim", "signIn", "submit", "submissions", "cancel", "resolve"})
        actions.push_back({name, WithoutSession::Fail, run_task});
    actions.push_back({"upload", WithoutSession::Fail, run_upload});
    actions.push_back({"publish", WithoutSession::Fail, run_upload});
    return actions;
}

}  // namespace fw::api
