// The maker's server wraps every JSON answer as {"code", "message", "body"}.
#pragma once

#include "core/json.h"
#include "core/result.h"

namespace fw::api {

inline constexpr const char* kRequestFailed = "接口请求失败";

// code 200 (the integer or the text "200") gives "body" (null when absent);
// any other code fails with "message" when it is text, else "接口请求失败".
// Values that are not objects, or have no "code", pass through unchanged.
Result<json> unwrap_envelope(const json& value);

}  // namespace fw::api
