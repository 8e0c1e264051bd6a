/*
 * Runs one blocking libcurl GET per call and passes the body to a sink chunk by chunk. A Transfer
 * on get_streamed's stack carries the state between libcurl's callbacks and the caller: a callback
 * that wants to stop stores its reason in error and returns CURL_WRITEFUNC_ERROR. The status is
 * checked before the first chunk reaches the sink, or after the transfer when no body came. get
 * builds on this with a sink that gathers the body under a size cap.
 */
#include "services/update/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "api/transfer_failure.h"

namespace fw::services::update {

namespace {

// call_once makes concurrent first fetches wait until the one global initialisation has finished.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string status_text(long status, const std::string& url) {
    return "HTTP 状态错误 " + std::to_string(status) + "：" + url;
}

struct Transfer {
    CURL* curl = nullptr;
    const std::string* url = nullptr;
    const ChunkSink* sink = nullptr;
    std::optional<std::string> error;  // our own reason for stopping
    bool status_checked = false;
    // Summed over the whole transfer and not reset between answers, so the headers of redirects
    // count towards kMaxHeaderBytes too.
    std::size_t header_bytes = 0;
    FetchInfo info;
};

std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    t.header_bytes += size * count;
    if (t.header_bytes > kMaxHeaderBytes) {
        t.error = "服务器响应头过大";
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

// false (and t.error set) when the answer's status is an error
bool check_status(Transfer& t) {
    if (t.status_checked) return true;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && status <= 599) {
        t.error = status_text(status, *t.url);
        return false;
    }
    t.status_checked = true;
    // libcurl reports -1 for an unknown length; content_length then stays empty, which keeps it
    // distinct from a real length of 0.
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        t.info.content_length = static_cast<std::uint64_t>(length);
    return true;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!check_status(t)) return CURL_WRITEFUNC_ERROR;
    // Returning 0 equals the size offered, so libcurl goes on, and the sink is spared an empty
    // chunk.
    if (n == 0) return 0;
    if (auto accepted = (*t.sink)(std::string_view(data, n), t.info); !accepted) {
        t.error = accepted.error();
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

}  // namespace

Status TimedClient::get_streamed(const std::string& url, const ChunkSink& sink) const {
    init_curl_once();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return error_from_message("无法创建网络请求");
    char message[CURL_ERROR_SIZE] = {0};
    Transfer t;
    t.curl = curl.get();
    t.url = &url;
    t.sink = &sink;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "FernWick");
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout_seconds_);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);

    CURLcode rc = curl_easy_perform(c);
    // Must come before the look at rc: a stopped callback shows up there only as a general write
    // error, which would hide the stored reason.
    if (t.error) return error_from_message(*t.error);
    // libcurl refuses one header line past its own limit as "out of memory"
    if (rc == CURLE_OUT_OF_MEMORY && !t.status_checked) return error_from_message("服务器响应头过大");
    if (rc != CURLE_OK) return error_from_message(api::transfer_failure_message(c, rc, message, url));
    // an empty body never reached on_body
    if (!check_status(t)) return error_from_message(*t.error);
    return ok();
}

Result<std::string> TimedClient::get(const std::string& url, std::size_t max_bytes) const {
    std::string body;
    FW_TRY_VOID(get_streamed(url, [&](std::string_view chunk, const FetchInfo& info) -> Status {
        // The subtraction cannot wrap, since body never grows past max_bytes. With max_bytes 100
        // and 90 bytes gathered, a chunk of 11 fails (11 > 10); an announced length of 101 fails
        // at the first chunk.
        if ((info.content_length && *info.content_length > max_bytes) || chunk.size() > max_bytes - body.size())
            return error_from_message("服务器响应过大");
        body.append(chunk);
        return ok();
    }));
    return body;
}

}  // namespace fw::services::update
