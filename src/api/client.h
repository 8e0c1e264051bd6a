// ApiState: the API environment, the session file, the process's HTTP client
// and the application state object that the main window renders. Every call
// to the maker's server goes through send_api_request.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/envelope.h"
#include "api/environment.h"
#include "api/http_client.h"
#include "api/token.h"
#include "core/json.h"
#include "core/result.h"
#include "platform/user_secret.h"

namespace fw::api {

inline constexpr std::chrono::milliseconds kRequestTimeout{15'000};
inline constexpr const char* kUserAgent = "FernWick";

class ApiState {
public:
    ApiState(ApiEnvironment environment, std::filesystem::path data_dir, std::shared_ptr<HttpClient> http,
             std::shared_ptr<platform::UserSecret> secret, json state);

    const ApiEnvironment& environment() const { return environment_; }
    const std::string& base_url() const { return environment_.base_url; }
    const std::filesystem::path& session_file() const { return session_file_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    const std::filesystem::path& products_dir() const { return products_dir_; }
    const HttpClient& http() const { return *http_; }
    platform::UserSecret& secret() const { return *secret_; }

    // A copy of the state object, taken under its lock.
    json copy_state() const;

    // Runs fn(state object) under the lock. Keep it short: never a network
    // request inside (the session-file write of a login or logout is the one
    // file write that belongs there).
    template <class F>
    decltype(auto) with_state(F&& fn) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(fn)(state_);
    }

    // The server refused `token` as a session it no longer knows. While it is
    // still the live session it ends here as a logout ends it (the session
    // file emptied, the session and the store list cleared), and `message`
    // (the server's words) waits for take_ended_session(). A token that was
    // replaced or already ended changes nothing, so requests refused together
    // end the session once.
    void end_refused_session(const std::string& token, const std::string& message) const;

    // The server's message of a session ended since the last call, once.
    std::optional<std::string> take_ended_session() const;

private:
    ApiEnvironment environment_;
    std::filesystem::path data_dir_;
    std::filesystem::path session_file_;
    std::filesystem::path products_dir_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<platform::UserSecret> secret_;
    mutable std::mutex mutex_;
    mutable json state_;
    mutable std::optional<std::string> ended_session_;  // under mutex_
};

struct ApiOptions {
    std::vector<std::string> args;                 // the command line after the program path
    std::optional<std::string> env_fallback;       // the value of EMBER_QUORVANE_API_ENV
    std::optional<std::string> base_url;           // replaces the environment's server (tests)
    std::filesystem::path key_file;                // the per-user key (Linux); empty: default
    std::shared_ptr<platform::UserSecret> secret;  // replaces the platform's protection
    std::chrono::milliseconds timeout = kRequestTimeout;
    std::function<void(const std::string&)> report;  // one line for the report log; empty: stderr
};

inline constexpr const char* kSessionUnreadable = "无法读取保存的登录信息，本次以未登录状态启动，文件保持原样：";

// Chooses the environment, restores the saved session and builds the state
// object and the HTTP client. Called once by setup; an error ends start-up.
// A session file that cannot be read (damaged, nested too deep, too large,
// no regular file, or refused by the system) is no session: the start goes
// on signed out, the file is left exactly as it is (the next login replaces
// it), and `report` gets kSessionUnreadable followed by the reader's text.
Result<std::shared_ptr<ApiState>> init_api_state(const std::filesystem::path& data_dir, const ApiOptions& options);

// The form setup uses: the command line, and EMBER_QUORVANE_API_ENV from the
// process environment.
Result<std::shared_ptr<ApiState>> init_api_state(const std::filesystem::path& data_dir,
                                                 const std::vector<std::string>& args,
                                                 std::function<void(const std::string&)> report = {});

// A copy of the state object for pages: the session's token is replaced by
// "session-" and the JSON text of its subAccountId.
json session_snapshot(const ApiState& api);

// The folder of a release: "data/<value>/" resolved against the API base.
Result<std::string> update_channel_url(const ApiState& api, std::string_view value);

// The live session token of a state object (empty without a session).
std::string session_token(const json& state);

// The Authorization header for a token, or empty for an empty token (and for
// one that is not usable). One leading "Bearer " of a stored token is dropped
// (every one with strip_all, as the uploads and downloads do).
std::string bearer_header(std::string_view token, bool strip_all = false);

struct ApiRequest {
    const ApiState* api = nullptr;
    std::string method = "GET";              // GET, POST or DELETE
    std::string path;                        // appended to the base URL as it stands
    std::string token;                       // empty: no Authorization header
    json body = nullptr;                     // GET: query pairs; others: a JSON body; null: neither
    std::size_t max_reply = kMaxReplyBytes;  // the cap of this kind of answer
};

// One attempt: a transport failure carries its plain reason (no network, the
// server unreachable, the time limit, ...; libcurl's words go to the error
// stream), a status failure names the status and the URL,
// an answer past its cap "服务器响应过大", an unparsable or too deeply nested
// answer "接口请求失败" (the parser's text goes to the error stream), a
// refusal the server's message. A refusal of the session ends it.
Result<json> send_api_request(const ApiRequest& request);

Result<json> send_api_request(const ApiState& api, std::string method, std::string path, std::string token,
                              json body = nullptr, std::size_t max_reply = kMaxReplyBytes);

// The answer of a request sent with `token`, read and unwrapped as
// read_envelope does; a refusal of the session ends it (end_refused_session).
// `what` names the request in the error stream when the answer is no JSON.
Result<json> read_api_reply(const ApiState& api, const std::string& token, std::string_view text,
                            std::string_view what);

// The URL of a GET: path plus the members of body as query pairs.
std::string api_url(const ApiState& api, std::string_view path, const json& query);

}  // namespace fw::api
