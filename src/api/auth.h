// Login and account: the account actions of the `network` command and the
// account profile kept as the state object's `session`.
#pragma once

#include <string>

#include "core/json.h"
#include "core/result.h"

namespace fw::api {

inline constexpr const char* kAccountInvalid = "账号信息无效";
inline constexpr const char* kAccountArgsInvalid = "账号参数无效";
inline constexpr const char* kNoLoginToken = "未获取到登录凭据";

// The server's account object with displayName, isMember, roleLabel, the
// three point counts, summaryText and the token added. Fails with
// "账号信息无效" for an empty token or an account that is not an object.
Result<json> account_profile(const std::string& token, const json& account);

}  // namespace fw::api
