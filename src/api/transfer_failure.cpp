/*
 * Reduces libcurl's many result codes to a few reasons and gives each a fixed text for the user.
 * transfer_failure_message joins the steps: it reads the system error from the handle, logs the
 * technical details to the error stream, then classifies the code and returns the text. It must
 * therefore run before the handle is cleaned up or reused.
 */
#include "api/transfer_failure.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>

namespace fw::api {

TransferFailure classify_transfer_failure(int curl_code, long os_error) {
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return TransferFailure::NoNetwork;
        case CURLE_COULDNT_CONNECT:
            // libcurl reports one code for every failed connection, so the system error decides:
            // ENETUNREACH means no network, while ECONNREFUSED falls through to Unreachable.
            if (os_error == ENETUNREACH || os_error == ENETDOWN) return TransferFailure::NoNetwork;
            return TransferFailure::Unreachable;
        case CURLE_OPERATION_TIMEDOUT: return TransferFailure::TimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_USE_SSL_FAILED: return TransferFailure::Insecure;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_RANGE_ERROR: return TransferFailure::BadReply;
        // Codes not listed, such as a failed write callback, get the general text.
        default: return TransferFailure::Other;
    }
}

const char* transfer_failure_text(TransferFailure failure) {
    switch (failure) {
        case TransferFailure::NoNetwork: return kNoNetwork;
        case TransferFailure::Unreachable: return kServerUnreachable;
        case TransferFailure::TimedOut: return kServerTimedOut;
        case TransferFailure::Insecure: return kInsecureConnection;
        case TransferFailure::BadReply: return kBadServerReply;
        // Leaves the switch for the return below, which also covers a value outside the
        // enumeration.
        case TransferFailure::Other: break;
    }
    return kTransferFailed;
}

std::string transfer_failure_message(CURL* curl, int code, const char* detail, std::string_view url) {
    long os_error = 0;
    // With a null handle os_error stays 0, so a failed connection is classed as Unreachable.
    if (curl) curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_error);
    // The error buffer can be empty even after a failure; libcurl's general text for the code then
    // stands in.
    const std::string words = detail && *detail ? detail : curl_easy_strerror(static_cast<CURLcode>(code));
    // the query may carry what the user typed; the address says enough
    const std::string_view where = url.substr(0, url.find_first_of("?#"));
    // The view has no terminating NUL at the cut, so its length is passed as the precision.
    std::fprintf(stderr, "网络请求失败（%.*s）：%s（libcurl %d）\n", static_cast<int>(where.size()), where.data(),
                 words.c_str(), code);
    return transfer_failure_text(classify_transfer_failure(code, os_error));
}

}  // namespace fw::api
