// The task center (list, daily sign-in, reward claims, submissions) and the
// two multipart uploads: a task attachment and the publication of a cat work.
#include "support/server_double/server_double.h"

namespace fw::testing {

namespace {

// Serves the task center, task submissions, file uploads and the publication of works from the
// state in DoubleData. Handlers lock data.mutex and resolve the account before they touch that
// state. Sign-in and claims pay out through data.charge with a negative amount, after setting the
// flag that stops a second payout. Submissions, uploaded files and works draw their numbers from
// the one counter data.next_id, and a published work goes into data.works, the list the cat work
// routes read.
Reply need_session() { return refuse(401, "登录已失效，请重新登录"); }

// Serves as the key of the sign-in state and as a new work's authorId. work_for reads the
// account's id with the same fallback of 0, so an uploaded work is recognised as its author's.
std::int64_t account_id(const json& account) { return account.value("subAccountId", std::int64_t{0}); }

// The task list: the daily sign-in first, promotion tasks (type 4) in their
// own section, the account's points.
json task_center(DoubleData& data, const json& account) {
    bool signed_in = data.signed_in[account_id(account)];
    // Built here for each request and not kept in data.tasks. Signing in pays at once, so
    // completed and claimed change together and no separate claim follows.
    json daily = json::array({{{"taskId", "daily_sign"},
                               {"taskCode", "daily_sign"},
                               {"taskName", "每日签到"},
                               {"iconType", "sign"},
                               {"target", 1},
                               {"progress", signed_in ? 1 : 0},
                               {"completed", signed_in},
                               {"claimed", signed_in},
                               {"rewardPoints", 5}}});
    json promotion = json::array();
    // The conditional picks one of the two arrays by reference, so the task is added to the chosen
    // one. A task without a taskType reads as 0 and lands in the daily list.
    for (const auto& task : data.tasks)
        (task.value("taskType", 0) == 4 ? promotion : daily).push_back(task);
    // The weekly and achievement lists are sent empty so that their keys are present in the
    // answer.
    return {{"points", {{"current", data.points_of(account)}, {"total", account.value("totalEarnedPoints", 0)}}},
            {"dailyTasks", daily},
            {"weeklyTasks", json::array()},
            {"achievementTasks", json::array()},
            {"promotionTasks", promotion}};
}

Reply sign_in(DoubleData& data, const RecordedRequest& request) {
    std::lock_guard lock(data.mutex);
    json* account = data.account_of(request);
    if (!account) return need_session();
    // Check and flag are under one lock, so two sign-ins at the same time pay only once.
    if (data.signed_in[account_id(*account)]) return refuse(400, "今日已签到");
    data.signed_in[account_id(*account)] = true;
    // A negative charge adds points: a balance of 20 becomes 20 - (-5) = 25.
    std::int64_t left = data.charge(*account, -5);
    return ok({{"afterPoints", left}, {"points", 5}, {"rewardPoints", 5}});
}

Reply claim(DoubleData& data, const RecordedRequest& request) {
    json body = request.json_body();
    std::lock_guard lock(data.mutex);
    json* account = data.account_of(request);
    if (!account) return need_session();
    // A body that is no object is read as an empty code instead of failing.
    std::string code = body.is_object() ? body.value("taskCode", "") : "";
    for (auto& task : data.tasks) {
        if (task.value("taskCode", "") != code) continue;
        if (task.value("claimed", false)) return refuse(400, "奖励已领取");
        // task is a reference into data.tasks, so the mark lasts and a second claim gets the 400
        // above.
        task["claimed"] = true;
        // A task without rewardPoints pays 0 but is still marked as claimed.
        std::int64_t reward = task.value("rewardPoints", 0);
        return ok({{"afterPoints", data.charge(*account, -reward)}, {"points", reward}, {"rewardPoints", reward}});
    }
    return refuse(404, "任务不存在");
}

Reply submit(DoubleData& data, const RecordedRequest& request) {
    json body = request.json_body();
    std::lock_guard lock(data.mutex);
    if (!data.account_of(request)) return need_session();
    if (!body.is_object()) return refuse(400, "参数错误");
    json submission = body;
    // Set after the body is copied, so an id or status sent by the client is overwritten.
    submission["id"] = std::to_string(data.next_id++);
    submission["status"] = "pending";
    data.submissions.push_back(submission);
    return ok(submission);
}

Reply my_submissions(DoubleData& data, const RecordedRequest& request) {
    std::lock_guard lock(data.mutex);
    if (!data.account_of(request)) return need_session();
    // A missing or empty taskCode turns the filter off.
    std::string code = request.query.count("taskCode") ? request.query.at("taskCode") : "";
    json out = json::array();
    for (const auto& s : data.submissions)
        if (code.empty() || s.value("taskCode", "") == code) out.push_back(s);
    return ok(out);
}

Reply cancel(DoubleData& data, const RecordedRequest& request) {
    std::lock_guard lock(data.mutex);
    if (!data.account_of(request)) return need_session();
    std::string id = request.segment(1);
    for (auto it = data.submissions.begin(); it != data.submissions.end(); ++it) {
        // submit stores ids as text, so the path segment can be compared directly;
        // "/task-submissions/7" has its id at segment 1.
        if ((*it)["id"] == id) {
            // Erasing invalidates the iterator, so the loop must be left at once.
            data.submissions.erase(it);
            return ok(true);
        }
    }
    return refuse(404, "提交不存在");
}

Reply upload(DoubleData& data, const RecordedRequest& request) {
    std::lock_guard lock(data.mutex);
    if (!data.account_of(request)) return need_session();
    const RecordedPart* file = request.part("file");
    // An empty file is refused just like a missing one.
    if (!file || file->content.empty()) return refuse(400, "缺少文件");
    // Only the description of the file is answered; its content is not stored. With next_id at 7
    // the fileId is "f7" and the counter moves to 8.
    return ok({{"fileId", "f" + std::to_string(data.next_id++)},
               {"name", file->filename},
               {"size", file->content.size()},
               {"type", file->content_type}});
}

Reply publish(DoubleData& data, const RecordedRequest& request) {
    std::lock_guard lock(data.mutex);
    json* account = data.account_of(request);
    if (!account) return need_session();
    // Guards the pointers dereferenced below and names the first field that is missing. A part
    // that is present but empty passes.
    for (const char* name : {"sourceId", "name", "description", "pricePoints", "cover", "archive"})
        if (!request.part(name)) return refuse(400, std::string("缺少字段：") + name);
    // The price text becomes a number, "120" giving 120 and text without digits 0, so purchase
    // later reads it as an integer. cover and archive must be sent but are not kept in the record.
    json work = {{"id", std::to_string(data.next_id++)},
                 {"name", request.part("name")->content},
                 {"description", request.part("description")->content},
                 {"pricePoints", std::atoll(request.part("pricePoints")->content.c_str())},
                 {"sourceId", request.part("sourceId")->content},
                 {"authorId", account_id(*account)},
                 {"published", true},
                 {"status", 1}};
    // Growing the list may move its records, so a pointer from find_by_id must not be kept beyond
    // its lock.
    data.works.push_back(work);
    return ok(work);
}

}  // namespace

void add_task_routes(RouteTable& routes) {
    routes.push_back({"GET", "/task-center", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          json* account = data.account_of(request);
                          if (!account) return need_session();
                          // task_center takes no lock of its own, so it must be called while this
                          // one is held.
                          return ok(task_center(data, *account));
                      }});
    routes.push_back({"POST", "/task-center/sign-in", sign_in});
    routes.push_back({"POST", "/task-center/claim", claim});
    routes.push_back({"POST", "/task-submissions", submit});
    routes.push_back({"GET", "/task-submissions/my", my_submissions});
    routes.push_back({"DELETE", "/task-submissions/*", cancel});
    routes.push_back({"POST", "/file/resolve", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          if (!data.account_of(request)) return need_session();
                          json ids = request.json_body();
                          json out = json::array();
                          // A body that is not an array gives an empty list, not an error.
                          if (ids.is_array())
                              for (const auto& id : ids)
                                  out.push_back({{"fileId", id}, {"url", "/files/" + id.dump()}});
                          return ok(out);
                      }});
    routes.push_back({"POST", "/file/upload", upload});
    // Shares its path with the listing of cat works; the method alone tells the two apart.
    routes.push_back({"POST", "/fern-wick/cat-works", publish});
}

}  // namespace fw::testing
