// What makes a session token fit to be sent: the login actions, the account
// profile and the request headers all ask the same question.
#pragma once

#include <string_view>

namespace fw::api {

// A token that can be sent as a header value: not empty, and free of control
// characters (a CR LF in it would add a header of its own).
inline bool usable_token(std::string_view token) {
    if (token.empty()) return false;
    for (unsigned char c : token)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace fw::api
