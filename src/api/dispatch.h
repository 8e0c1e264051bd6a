// The action table of the `network` command: the account, store and task
// actions, each defined beside its handlers (api/auth, api/store, api/task).
#pragma once

#include <string_view>

#include "api/action.h"

namespace fw::api {

inline constexpr const char* kUnknownAction = "未知网络请求";

// Runs one action of the table.
Result<json> api_dispatch(const ApiState& api, std::string_view action, const json& data);

}  // namespace fw::api
