#include "api/envelope.h"

namespace fw::api {

Result<json> unwrap_envelope(const json& value) {
    if (!value.is_object()) return value;
    auto code = value.find("code");
    if (code == value.end()) return value;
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

}  // namespace fw::api
