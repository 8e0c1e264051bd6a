// The JSON-RPC side of the workshop endpoint: the fixed constants, the
// Host/Origin check, and the decision what to do with one request body. No
// sockets here; the server (server.h) feeds requests in and writes answers out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json.h"
#include "core/version.h"

namespace fw::mcp {

inline constexpr std::string_view kHost = "127.0.0.1";
inline constexpr int kPort = 39287;
inline constexpr const char* kPath = "/mcp";
inline constexpr std::size_t kBodyLimit = 2 * 1024 * 1024;
inline constexpr std::string_view kProtocolVersion = "2025-06-18";
inline constexpr std::string_view kServerName = "fern-wick-cat-workshop";
inline constexpr std::string_view kServerVersion = kBuildVersion;
inline constexpr std::string_view kInstructions = "先调用 cat_get_guide 和 cat_get_draft，修改时使用最新 revision。";
inline constexpr std::chrono::milliseconds kReplyWait{15000};
inline constexpr std::size_t kMaxPending = 16;
inline constexpr std::chrono::milliseconds kHeadDeadline{10000};
inline constexpr std::chrono::milliseconds kBodyDeadline{30000};
// Deepest nesting of arrays and objects a request body may have (the request
// object itself counts as one level). Everything that later walks a value
// (copies, comparisons, the answer's text) recurses, so the bound is
// enforced while parsing, before any value deeper than it exists.
inline constexpr std::size_t kMaxNesting = 64;

// JSON-RPC error codes and the endpoint's own messages.
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerError = -32000;
inline constexpr std::string_view kBusy = "Workshop busy";
inline constexpr std::string_view kUnavailable = "Workshop unavailable";
inline constexpr std::string_view kTimeout = "Workshop timeout";

// "127.0.0.1:<port>", the only Host a request may name.
std::string address(int port);
// "http://127.0.0.1:<port>/mcp".
std::string endpoint_url(int port);

// A request is let in when its Host is exactly the address and its Origin,
// when it sends one, exactly "http://" + the address. Anything else (another
// port, "localhost", a web page's origin) is refused with 403.
bool request_allowed(std::string_view address, std::optional<std::string_view> host,
                     std::optional<std::string_view> origin);

// Whether a Content-Type header declares JSON ("application/json" or an
// "application/...+json" type, parameters ignored).
bool declares_json(std::string_view content_type);

// Why a request body has no value: not JSON at all, or nested deeper than
// kMaxNesting (answered as an invalid request).
enum class BodyProblem { NotJson, TooDeep };

struct ParsedBody {
    std::optional<BodyProblem> problem;  // none: `value` is the body
    json value;
    explicit operator bool() const { return !problem; }
};

// Parses a request body with the nesting bound. The parser itself works
// without recursion, so any input is safe to give it.
ParsedBody parse_body(std::string_view text);

// An answer ready to be written: HTTP status and body (empty for 202).
struct Answer {
    int status = 200;
    std::string body;
};

// A call that the main window's workshop answers (tools/list, tools/call).
struct Forward {
    json id;
    std::string method;
    json params;  // null when the request had none
};

// Decides one parsed request body: answered here (housekeeping, errors,
// notifications) or forwarded to the workshop.
std::variant<Answer, Forward> classify(const json& body);

Answer result_answer(const json& id, const json& result);
Answer error_answer(const json& id, int code, std::string_view message);

}  // namespace fw::mcp
