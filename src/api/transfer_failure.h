// What a failed transfer means to the user. libcurl's own texts are English
// and name sockets and ports; the pages show one of a few plain reasons
// instead, chosen from libcurl's result code (and, for a connection that did
// not come about, the system's error number), and libcurl's words go to the
// error stream for whoever looks into it.
#pragma once

#include <string>
#include <string_view>

typedef void CURL;

namespace fw::api {

enum class TransferFailure {
    NoNetwork,    // no route to any network, or the server's name cannot be looked up
    Unreachable,  // the server refused or did not take the connection
    TimedOut,     // the time limit of the request ran out
    Insecure,     // the secure connection could not be set up or its certificate was refused
    BadReply,     // the server answered with something that is no usable HTTP answer
    Other,        // anything else libcurl reports
};

inline constexpr const char* kNoNetwork = "网络不可用，请检查网络连接";
inline constexpr const char* kServerUnreachable = "无法连接服务器，请稍后再试";
inline constexpr const char* kServerTimedOut = "连接服务器超时，请稍后再试";
inline constexpr const char* kInsecureConnection = "无法与服务器建立安全连接";
inline constexpr const char* kBadServerReply = "服务器响应异常，请稍后再试";
inline constexpr const char* kTransferFailed = "网络请求失败，请稍后再试";

// `os_error` is the system's error number of the last connection attempt
// (0 when there was none).
TransferFailure classify_transfer_failure(int curl_code, long os_error);

const char* transfer_failure_text(TransferFailure failure);

// The user's text for a transfer of `url` that libcurl ended with `code`;
// writes one line with libcurl's own words (`detail`, its error buffer, when
// it filled it) to the error stream.
std::string transfer_failure_message(CURL* curl, int code, const char* detail, std::string_view url);

}  // namespace fw::api
