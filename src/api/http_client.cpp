/*
 * Builds libcurl handles that share one cache of connections, DNS answers and TLS sessions, and
 * runs whole requests on them. create() initialises libcurl once per process and fills the Share,
 * new_handle() attaches it to a fresh handle, and send() adds the request, collects the answer
 * through BoundedReply and turns the outcome into a response or an error text. Threads can send at
 * once because each transfer has its own handle and the Share guards the common data. The client
 * has to outlive the handles it gives out, since they refer to its Share.
 */
#include "api/http_client.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

#include "api/transfer_failure.h"

namespace fw::api {

// One mutex for each kind of shared data, indexed by the value libcurl passes, so a DNS lookup
// does not wait for a change to the connection cache. The access mode is ignored: readers lock
// exclusively too.
struct HttpClient::Share {
    CURLSH* handle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Share*>(self)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) { static_cast<Share*>(self)->locks[data].unlock(); }
};

namespace {

std::once_flag curl_init_once;
// Kept beside the flag because the initialisation runs once; a later create() has to report the
// same failure.
CURLcode curl_init_code = CURLE_OK;

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* out) {
    auto& reply = *static_cast<BoundedReply*>(out);
    const std::size_t n = size * count;
    // The body never exceeds the cap, so the subtraction cannot wrap. With a cap of 1048576 and
    // 1048000 bytes held, a chunk of 576 passes and one of 577 stops the transfer.
    if (n > reply.cap - reply.body.size()) {
        reply.body_over = true;
        return CURL_WRITEFUNC_ERROR;
    }
    reply.body.append(data, n);
    return n;
}

std::size_t count_header(char*, std::size_t size, std::size_t count, void* out) {
    auto& reply = *static_cast<BoundedReply*>(out);
    const std::size_t n = size * count;
    reply.header_bytes += n;
    if (reply.header_bytes > kMaxReplyHeaderBytes) {
        reply.headers_over = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

}  // namespace

// libcurl stores the address of this object, so it must neither move nor be destroyed before the
// transfer ends.
void BoundedReply::collect_into(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &count_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    // collect_body still has to count, because an answer may declare no length or unpack to more
    // than it declared.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
}

// libcurl reports a refusing callback as a general write error, so the flags carry the real
// reason. Ask here before building a text from the code.
std::optional<std::string> BoundedReply::failure_text(int code) const {
    if (body_over || code == CURLE_FILESIZE_EXCEEDED) return kReplyTooLarge;
    if (headers_over) return kReplyHeadersTooLarge;
    // libcurl refuses a single header line past its own limit as "out of
    // memory"; before any of the body came, that is what it was.
    if (code == CURLE_OUT_OF_MEMORY && body.empty()) return kReplyHeadersTooLarge;
    return std::nullopt;
}

HttpClient::HttpClient(std::string user_agent, std::chrono::milliseconds timeout)
    : user_agent_(std::move(user_agent)), timeout_(timeout), share_(std::make_unique<Share>()) {}

HttpClient::~HttpClient() {
    // Runs while share_ is still alive, because libcurl takes the locks during the cleanup and
    // needs the mutexes.
    if (share_ && share_->handle) curl_share_cleanup(share_->handle);
}

Result<std::shared_ptr<HttpClient>> HttpClient::create(std::string user_agent, std::chrono::milliseconds timeout) {
    std::call_once(curl_init_once, [] { curl_init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (curl_init_code != CURLE_OK) return error_from_message(curl_easy_strerror(curl_init_code));
    std::shared_ptr<HttpClient> client(new HttpClient(std::move(user_agent), timeout));
    CURLSH* share = curl_share_init();
    if (!share) return error_from_message("无法创建网络连接池");
    // Stored before the options are set, so that a failure below frees the handle through the
    // destructor.
    client->share_->handle = share;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, client->share_.get());
    for (curl_lock_data data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
        CURLSHcode code = curl_share_setopt(share, CURLSHOPT_SHARE, data);
        if (code != CURLSHE_OK) return error_from_message(curl_share_strerror(code));
    }
    return client;
}

CURL* HttpClient::new_handle(std::optional<std::chrono::milliseconds> timeout) const {
    CURL* curl = curl_easy_init();
    if (!curl) return nullptr;
    curl_easy_setopt(curl, CURLOPT_SHARE, share_->handle);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent_.c_str());
    // This limits the whole transfer, body included; to libcurl a value of 0 means no limit.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.value_or(timeout_).count()));
    // Keeps libcurl from using signals for its timeouts, which do not work in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    return curl;
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
    CURL* curl = new_handle(request.timeout);
    if (!curl) return error_from_message("无法创建网络请求");
    std::unique_ptr<CURL, void (*)(CURL*)> guard(curl, curl_easy_cleanup);

    char detail[CURL_ERROR_SIZE] = {0};
    HttpResponse response;
    BoundedReply reply(request.max_reply);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    reply.collect_into(curl);

    curl_slist* headers = nullptr;
    // libcurl would otherwise announce a body with "Expect: 100-continue" and
    // wait for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    for (const std::string& header : request.headers)
        headers = curl_slist_append(headers, header.c_str());

    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        // Changes just the method word; the POSTFIELDS set below make libcurl send the request the
        // way it sends a POST.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        // libcurl reads the body in place, so the request has to stay alive and unchanged until
        // the transfer ends. The explicit size lets a body with zero bytes in it go out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    } else if (request.method != "GET" && request.method != "HEAD") {
        // A request without arguments carries no body; libcurl would add a
        // form content type to an empty POST, so say there is none.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        headers = curl_slist_append(headers, "Content-Type:");
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> header_guard(headers, curl_slist_free_all);

    CURLcode code = curl_easy_perform(curl);
    // Read before the code is examined, because the error text for a refused status names it.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (code == CURLE_HTTP_RETURNED_ERROR)
        return error_from_message("HTTP 状态错误 " + std::to_string(response.status) + "：" + request.url);
    if (auto ours = reply.failure_text(code)) return error_from_message(*ours);
    if (code != CURLE_OK) return error_from_message(transfer_failure_message(curl, code, detail, request.url));
    response.body = std::move(reply.body);
    return response;
}

}  // namespace fw::api
