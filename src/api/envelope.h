// The maker's server wraps every JSON answer as {"code", "message", "body"}.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace fw::api {

inline constexpr const char* kRequestFailed = "接口请求失败";

// code 200 (the integer or the text "200") gives "body" (null when absent);
// any other code fails with "message" when it is text, else "接口请求失败".
// Values that are not objects, or have no "code", pass through unchanged.
Result<json> unwrap_envelope(const json& value);

// The refusal that says the bearer's session is no longer valid (the token
// expired, or the server forgot it): code 401, the integer or the text "401".
bool refuses_session(const json& value);

// A reply's text read as one JSON value, nested at most core::kMaxJsonDepth
// deep, then unwrapped. Text that is not JSON (an empty answer included) or
// nests deeper fails with "接口请求失败"; when `detail` is given it receives
// what was wrong (the parser's text), for the log rather than the page.
// `session_refused`, when given, tells whether the reply refused the session.
Result<json> read_envelope(std::string_view text, std::string* detail = nullptr, bool* session_refused = nullptr);

}  // namespace fw::api
