/*
 * Turns the text of a reply into its payload or into an error text. read_envelope parses under the
 * default JSON bounds, notes whether the reply refuses the session and only then unwraps it,
 * because a failed unwrap keeps the message and loses the code.
 */
#include "api/envelope.h"

#include "core/bounded_json.h"

namespace fw::api {

Result<json> unwrap_envelope(const json& value) {
    if (!value.is_object()) return value;
    auto code = value.find("code");
    if (code == value.end()) return value;
    // A float such as 200.0 matches neither form and counts as a failure.
    bool success = (code->is_number_integer() && *code == 200) ||
                   (code->is_string() && code->get_ref<const std::string&>() == "200");
    if (success) {
        auto body = value.find("body");
        return body == value.end() ? json(nullptr) : *body;
    }
    auto message = value.find("message");
    if (message != value.end() && message->is_string())
        return error_from_message(message->get_ref<const std::string&>());
    return error_from_message(kRequestFailed);
}

bool refuses_session(const json& value) {
    if (!value.is_object()) return false;
    auto code = value.find("code");
    if (code == value.end()) return false;
    return (code->is_number_integer() && *code == 401) ||
           (code->is_string() && code->get_ref<const std::string&>() == "401");
}

Result<json> read_envelope(std::string_view text, std::string* detail, bool* session_refused) {
    // Cleared before parsing, so text that does not parse never reads as a refusal.
    if (session_refused) *session_refused = false;
    auto value = core::parse_json_bounded(text, core::JsonBounds{}, detail);
    if (!value) return error_from_message(kRequestFailed);
    if (session_refused) *session_refused = refuses_session(*value);
    return unwrap_envelope(*value);
}

}  // namespace fw::api
