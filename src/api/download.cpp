/*
 * Fetches one file into memory over a handle from the shared HTTP client. While curl_easy_perform
 * runs, on_header counts header bytes and on_body appends data, both working on one Transfer that
 * lives on the stack of download_file. start() does its work once, at the first body chunk or
 * after an empty answer, and checks the declared length before a byte is stored. A callback that
 * stops the transfer leaves its text in Transfer::error, which is read before libcurl's own code.
 */
#include "api/download.h"

#include <curl/curl.h>

#include <memory>

#include "api/transfer_failure.h"

namespace fw::api {

namespace {

struct Transfer {
    CURL* curl = nullptr;
    const DownloadRequest* request = nullptr;
    const DownloadHooks* hooks = nullptr;
    std::string body;
    // Empty when the server declared no length, which libcurl reports as -1; a declared length of
    // 0 is kept as 0.
    std::optional<std::uint64_t> declared;
    bool started = false;
    std::optional<std::string> error;  // our own reason for stopping
    std::size_t header_bytes = 0;
};

// The flag is set before the checks, so a second call answers ok even when the first one failed.
// The caller therefore has to act on the first failure at once.
Status start(Transfer& t) {
    if (t.started) return ok();
    t.started = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        t.declared = static_cast<std::uint64_t>(length);
    if (t.declared && *t.declared > t.request->cap) return error_from_message(kDownloadTooLarge);
    if (t.declared) t.body.reserve(static_cast<std::size_t>(*t.declared));
    if (t.hooks->on_start) return t.hooks->on_start(t.declared);
    return ok();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    auto stop = [&](std::string text) {
        t.error = std::move(text);
        return std::size_t(CURL_WRITEFUNC_ERROR);
    };
    if (auto started = start(t); !started) return stop(started.error());
    if (n == 0) return 0;
    // The body never grows past the cap, so the subtraction cannot wrap, while adding n to the
    // size first could.
    if (n > t.request->cap - t.body.size()) return stop(kDownloadTooLarge);
    t.body.append(data, n);
    if (t.hooks->on_chunk) {
        if (auto accepted = t.hooks->on_chunk(t.body.size(), t.declared); !accepted) return stop(accepted.error());
    }
    return n;
}

std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    // The handle follows redirects, and the count runs on over the headers of each hop.
    t.header_bytes += size * count;
    if (t.header_bytes > kMaxReplyHeaderBytes) {
        t.error = kReplyHeadersTooLarge;
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

}  // namespace

Result<std::string> download_file(const DownloadRequest& request, const DownloadHooks& hooks) {
    const ApiState& api = *request.api;
    CURL* curl = api.http().new_handle(request.timeout);
    if (!curl) return error_from_message("无法创建网络请求");
    std::unique_ptr<CURL, void (*)(CURL*)> guard(curl, curl_easy_cleanup);

    const std::string url = api.base_url() + request.path;
    char detail[CURL_ERROR_SIZE] = {0};
    Transfer t;
    t.curl = curl;
    t.request = &request;
    t.hooks = &hooks;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // A status of 400 or more ends the transfer with CURLE_HTTP_RETURNED_ERROR, so an error page
    // is not taken for the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    // a compressed answer would make the declared length meaningless
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_slist* headers = nullptr;
    std::string auth = bearer_header(request.token, true);
    if (!auth.empty()) headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps the pointer and does not copy the list, so it has to live until the transfer
    // is over.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> header_guard(headers, curl_slist_free_all);

    CURLcode code = curl_easy_perform(curl);
    // A stop by a callback reaches us as a general write error, so the recorded text has to win
    // over the code.
    if (t.error) return error_from_message(*t.error);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_HTTP_RETURNED_ERROR)
        return error_from_message("HTTP 状态错误 " + std::to_string(status) + "：" + url);
    if (code == CURLE_OUT_OF_MEMORY && !t.started) return error_from_message(kReplyHeadersTooLarge);
    if (code != CURLE_OK) return error_from_message(transfer_failure_message(curl, code, detail, url));
    // an empty body never reached on_body
    FW_TRY_VOID(start(t));
    return std::move(t.body);
}

}  // namespace fw::api
