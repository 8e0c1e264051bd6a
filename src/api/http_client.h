// The one HTTP client of the process (libcurl): a user agent, a total time
// limit per request and a connection cache shared by every request, so that
// requests from any number of threads reuse each other's connections.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

typedef void CURL;

namespace fw::api {

// Caps on what a reply may bring, counted after decoding (a compressed
// answer counts by what it unpacks to): each request kind has one, far above
// any real answer of its kind.
inline constexpr std::size_t kMaxReplyBytes = 32u << 20;  // a JSON answer of the API (catalogue pages with pictures)
inline constexpr std::size_t kMaxAccountReplyBytes = 1u << 20;   // account answers: stored in the session file
inline constexpr std::size_t kMaxReplyHeaderBytes = 256u << 10;  // all response headers of one answer
inline constexpr const char* kReplyTooLarge = "服务器响应过大";
inline constexpr const char* kReplyHeadersTooLarge = "服务器响应头过大";

struct HttpRequest {
    std::string method = "GET";  // GET, POST, DELETE, ...
    std::string url;
    std::vector<std::string> headers;                  // "Name: value"
    std::optional<std::string> body;                   // sent as it stands; absent = no body
    std::optional<std::chrono::milliseconds> timeout;  // overrides the client's limit
    std::size_t max_reply = kMaxReplyBytes;            // more fails with "服务器响应过大"
};

// The body of a transfer collected under a cap, and the response headers
// counted against kMaxReplyHeaderBytes. collect_into() sets the write and
// header callbacks of a handle (and tells libcurl the cap, so a declared
// length above it is refused before any of the body arrives); failure_text()
// then names a stop that was ours, or answers nothing.
struct BoundedReply {
    explicit BoundedReply(std::size_t cap) : cap(cap) {}
    std::string body;
    std::size_t cap;
    std::size_t header_bytes = 0;
    bool body_over = false;
    bool headers_over = false;

    void collect_into(CURL* curl);
    std::optional<std::string> failure_text(int code) const;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

class HttpClient {
public:
    static Result<std::shared_ptr<HttpClient>> create(std::string user_agent, std::chrono::milliseconds timeout);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and reads the whole answer. Transport failures and
    // the time limit fail with the plain reason of transfer_failure.h; a status from 400 to 599
    // fails before the body is read, with a text naming the status and URL.
    Result<HttpResponse> send(const HttpRequest& request) const;

    // For transfers of another shape (multipart uploads, streamed downloads):
    // a fresh handle with the client's user agent, time limit, protocol
    // limits and shared connection cache already set; the caller sets the
    // rest, performs it and cleans it up.
    CURL* new_handle(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

    const std::string& user_agent() const { return user_agent_; }
    std::chrono::milliseconds timeout() const { return timeout_; }

private:
    HttpClient(std::string user_agent, std::chrono::milliseconds timeout);
    struct Share;
    std::string user_agent_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<Share> share_;
};

}  // namespace fw::api
