/*
 * Builds the application state at start-up and carries API requests from URL and headers to the
 * unwrapped answer. init_api_state picks the environment, reads the saved session and hands the
 * result to an ApiState, whose mutex guards the state object and the ended-session message.
 * send_api_request sends without holding that mutex, then read_api_reply unwraps the text and, on
 * a refused session, takes the mutex to end it. For that reason no request may be sent from inside
 * with_state: the mutex is not recursive and the thread would block on itself.
 */
#include "api/client.h"

#include <curl/curl.h>

#include <cstdio>
#include <system_error>
#include <utility>

#include "api/account.h"
#include "api/session_file.h"
#include "core/version.h"

namespace fw::api {

// The two paths are built from the members environment_ and data_dir_, since the parameters have
// already been moved from. This relies on those members being declared before the paths in the
// class.
ApiState::ApiState(ApiEnvironment environment, std::filesystem::path data_dir, std::shared_ptr<HttpClient> http,
                   std::shared_ptr<platform::UserSecret> secret, json state)
    : environment_(std::move(environment)),
      data_dir_(std::move(data_dir)),
      session_file_(data_dir_ / environment_.session_file),
      products_dir_(data_dir_ / "data" / "products"),
      http_(std::move(http)),
      secret_(std::move(secret)),
      state_(std::move(state)) {}

json ApiState::copy_state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void ApiState::end_refused_session(const std::string& token, const std::string& message) const {
    if (token.empty()) return;
    std::lock_guard lock(mutex_);
    // Compared under the lock, so a late refusal of an old token cannot sign out a user who has
    // logged in again meanwhile.
    if (session_token(state_) != token) return;
    // The token is dead whether or not the file can be written: a file left
    // behind only brings it back at the next start, where its first request
    // is refused and ends it again.
    if (Status cleared = clear_session_file(session_file_); !cleared)
        std::fprintf(stderr, "无法清除已失效的登录信息：%s\n", cleared.error().c_str());
    state_["session"] = nullptr;
    state_["store"]["products"] = json::array();
    ended_session_ = message;
}

std::optional<std::string> ApiState::take_ended_session() const {
    std::lock_guard lock(mutex_);
    // Reading and emptying happen under one lock, so two callers cannot both receive the same
    // message.
    return std::exchange(ended_session_, std::nullopt);
}

namespace {

// A null session means signed out. The store starts without a products member; the first
// assignment to it creates one. The paths are only written down here, no folder is created.
json initial_state(const ApiEnvironment& env, const std::filesystem::path& data_dir, json session) {
    json state = json::object();
    state["version"] = app_version();
    state["appName"] = "蕨芯小屋";
    state["ready"] = true;
    state["authConfig"] = {{"apiBaseUrl", env.base_url},
                           {"apiEnvKey", env.key},
                           {"apiEnvName", env.name},
                           {"productCode", "fernWick"},
                           {"productName", "蕨芯随行授权"}};
    state["session"] = std::move(session);
    state["sessionRefreshing"] = false;
    state["store"] = {{"busy", false}, {"error", ""}};
    state["cursorSize"] = {{"level", 1}, {"available", false}};
    state["cursorBaseSize"] = 32;
    state["marketing"] = json::object();
    state["paths"] = {{"dataDir", data_dir.string()},
                      {"productsDir", (data_dir / "data" / "products").string()},
                      {"logsDir", (data_dir / "logs").string()},
                      {"configDir", (data_dir / "config").string()}};
    return state;
}

// A token that an earlier version stored in the clear is sealed at once,
// rather than waiting for the next login to rewrite the file.
void seal_plain_token(const std::filesystem::path& path, const SessionDocument& session, platform::UserSecret& secret) {
    Status sealed = write_session_file(path, session.token, session.user, secret);
    if (!sealed) std::fprintf(stderr, "无法保护已保存的登录凭据：%s\n", sealed.error().c_str());
}

}  // namespace

Result<std::shared_ptr<ApiState>> init_api_state(const std::filesystem::path& data_dir, const ApiOptions& options) {
    std::string key = FW_TRY(api_env_from_args(options.args, options.env_fallback));
    ApiEnvironment env = api_environment(key);
    if (options.base_url) env.base_url = *options.base_url;
    std::shared_ptr<platform::UserSecret> secret =
        options.secret ? options.secret
                       : std::shared_ptr<platform::UserSecret>(platform::make_user_secret(options.key_file));

    // Only prod falls back to the older file, and only when its own session file does not exist. A
    // missing file sets no error code, so ec means the check itself failed, and that ends the
    // start.
    std::filesystem::path session_path = data_dir / env.session_file;
    std::filesystem::path read_path = session_path;
    if (env.key == "prod") {
        std::error_code ec;
        bool present = std::filesystem::exists(session_path, ec);
        if (ec) return error_from_message(ec.message());
        if (!present) read_path = data_dir / "config" / "auth_session.json";
    }
    SessionDocument stored;
    if (auto read = read_session_file(read_path, *secret)) {
        stored = std::move(*read);
    } else {
        // Refusing the start would lock the user out until the file is
        // deleted by hand; the file stays for a look and the next login
        // replaces it.
        const std::string line = kSessionUnreadable + read.error();
        if (options.report)
            options.report(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    // The sealed copy goes to session_path even when the older file was read, so the next start
    // finds it there. A failed write is only printed, and the session is still used for this run.
    if (stored.plain_token) {
        seal_plain_token(session_path, stored, *secret);
        // the legacy file is not read again once the new one exists, but it
        // must not keep the token in the clear either
        if (read_path != session_path) seal_plain_token(read_path, stored, *secret);
    }

    json session = nullptr;
    // A stored token or user that account_profile rejects is no start-up error: the session stays
    // null and the user starts signed out.
    if (auto profile = account_profile(stored.token, stored.user)) session = std::move(*profile);

    auto http = FW_TRY(HttpClient::create(kUserAgent, options.timeout));
    return std::make_shared<ApiState>(env, data_dir, std::move(http), std::move(secret),
                                      initial_state(env, data_dir, std::move(session)));
}

Result<std::shared_ptr<ApiState>> init_api_state(const std::filesystem::path& data_dir,
                                                 const std::vector<std::string>& args,
                                                 std::function<void(const std::string&)> report) {
    ApiOptions options;
    options.args = args;
    options.report = std::move(report);
    options.env_fallback = api_env_fallback_from_environment();
    return init_api_state(data_dir, options);
}

json session_snapshot(const ApiState& api) {
    json copy = api.copy_state();
    auto session = copy.find("session");
    if (session != copy.end() && session->is_object()) {
        // Only the copy is changed. A subAccountId of 7 gives "session-7", a missing one
        // "session-null", and a string id keeps its JSON quotes.
        auto id = session->find("subAccountId");
        (*session)["token"] = "session-" + (id == session->end() ? json(nullptr) : *id).dump();
    }
    return copy;
}

Result<std::string> update_channel_url(const ApiState& api, std::string_view value) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
    if (!url) return error_from_message("无法解析接口地址");
    // Setting a relative URL on a handle that already holds one resolves it against that base. The
    // base's trailing slash therefore matters: with value 1.2, a base path of /v1/ gives
    // /v1/data/1.2/, but /v1 gives /data/1.2/.
    CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, api.base_url().c_str(), 0);
    if (code != CURLUE_OK) return error_from_message(curl_url_strerror(code));
    std::string relative = "data/" + std::string(value) + "/";
    code = curl_url_set(url.get(), CURLUPART_URL, relative.c_str(), CURLU_URLENCODE);
    if (code != CURLUE_OK) return error_from_message(curl_url_strerror(code));
    char* text = nullptr;
    code = curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    if (code != CURLUE_OK) return error_from_message(curl_url_strerror(code));
    std::string out(text);
    curl_free(text);
    return out;
}

std::string session_token(const json& state) {
    auto session = state.find("session");
    if (session == state.end() || !session->is_object()) return {};
    auto token = session->find("token");
    if (token == session->end() || !token->is_string()) return {};
    return token->get<std::string>();
}

std::string bearer_header(std::string_view token, bool strip_all) {
    constexpr std::string_view prefix = "Bearer ";
    // a line break in the value would start a header of its own
    if (!usable_token(token)) return {};
    // The body runs at least once, so one prefix is dropped even without strip_all. "Bearer Bearer
    // abc" sends "Bearer abc" as its credential by default and "abc" with strip_all.
    do {
        if (token.starts_with(prefix))
            token.remove_prefix(prefix.size());
        else
            break;
    } while (strip_all);
    return "Authorization: Bearer " + std::string(token);
}

namespace {

std::string escape(std::string_view text) {
    // libcurl measures the text with strlen when the length is 0, so an empty view must still
    // point at a terminated string, as the std::string arguments in api_url do.
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

// Strings go in without JSON quotes and null as an empty value; other values use their JSON text,
// so true becomes "true".
std::string query_text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

}  // namespace

std::string api_url(const ApiState& api, std::string_view path, const json& query) {
    std::string url = api.base_url() + std::string(path);
    if (!query.is_object() || query.empty()) return url;
    // A path that already has a query is extended with '&'. For the path /list and {"page": 2,
    // "tag": null} the result ends in /list?page=2&tag=.
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : query.items()) {
        url += separator;
        url += escape(name) + "=" + escape(query_text(value));
        separator = '&';
    }
    return url;
}

Result<json> send_api_request(const ApiRequest& request) {
    const ApiState& api = *request.api;
    HttpRequest http;
    http.method = request.method;
    if (std::string auth = bearer_header(request.token); !auth.empty()) http.headers.push_back(std::move(auth));
    if (request.method == "GET") {
        http.url = api_url(api, request.path, request.body);
    } else {
        http.url = api.base_url() + request.path;
        if (!request.body.is_null()) {
            // Invalid UTF-8 in a string is replaced with U+FFFD; the default handler would throw
            // instead.
            http.body = request.body.dump(-1, ' ', false, json::error_handler_t::replace);
            http.headers.push_back("Content-Type: application/json");
        }
    }
    http.max_reply = request.max_reply;
    HttpResponse response = FW_TRY(api.http().send(http));
    return read_api_reply(api, request.token, response.body, request.method + " " + request.path);
}

Result<json> read_api_reply(const ApiState& api, const std::string& token, std::string_view text,
                            std::string_view what) {
    std::string detail;
    bool refused = false;
    // detail is filled for an answer that cannot be parsed and goes only to the error stream,
    // while the caller gets the error in value.
    auto value = read_envelope(text, &detail, &refused);
    if (!value && !detail.empty())
        std::fprintf(stderr, "接口响应无法解析（%.*s）：%s\n", static_cast<int>(what.size()), what.data(),
                     detail.c_str());
    // The session ends before the error is returned, so a caller that sees the refusal finds the
    // state already signed out if the token was still live.
    if (refused) api.end_refused_session(token, value ? std::string() : value.error());
    return value;
}

Result<json> send_api_request(const ApiState& api, std::string method, std::string path, std::string token, json body,
                              std::size_t max_reply) {
    return send_api_request(
        ApiRequest{&api, std::move(method), std::move(path), std::move(token), std::move(body), max_reply});
}

}  // namespace fw::api
