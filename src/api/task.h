// The task center actions of the `network` command: the task list, daily
// sign-in, reward claims, promotion submissions and their attachments.
#pragma once

#include <string>
#include <vector>

#include "api/action.h"

namespace fw::api {

inline constexpr const char* kInvalidTaskArgs = "请求参数无效";
inline constexpr const char* kInvalidTaskId = "无效的任务编号";
inline constexpr const char* kUnknownTaskRequest = "未知任务请求";

struct TaskRequest {
    std::string method;
    std::string path;
    json args;  // null: none
};

// The method, path and arguments of one task action.
Result<TaskRequest> task_request(const std::string& action, const json& data);

std::vector<ActionEntry> task_actions();  // the task actions and the two uploads

}  // namespace fw::api
