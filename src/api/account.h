// The account profile kept as the state object's `session`, built from the
// server's account object. Used by the login actions and by start-up, which
// restores the saved session.
#pragma once

#include <string>

#include "core/json.h"
#include "core/result.h"

namespace fw::api {

inline constexpr const char* kAccountInvalid = "账号信息无效";

// The server's account object with displayName, isMember, roleLabel, the
// three point counts, summaryText and the token added. Fails with
// "账号信息无效" for an empty token or an account that is not an object.
Result<json> account_profile(const std::string& token, const json& account);

}  // namespace fw::api
