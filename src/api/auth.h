// Login and account: the account actions of the `network` command and the
// account profile kept as the state object's `session`.
#pragma once

#include <vector>

#include "api/account.h"
#include "api/action.h"

namespace fw::api {

inline constexpr const char* kAccountArgsInvalid = "账号参数无效";
inline constexpr const char* kNoLoginToken = "未获取到登录凭据";

std::vector<ActionEntry> account_actions();

}  // namespace fw::api
