// File downloads from the maker's server (a bought cursor product, an
// accessory's model package): raw bytes, the session's bearer token, a time
// limit of their own and a size cap checked on the declared length before the
// body is read and on every chunk received.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "api/client.h"

namespace fw::api {

inline constexpr std::chrono::milliseconds kDownloadTimeout{90'000};
inline constexpr std::size_t kMaxDownloadBytes = 104'857'600;
inline constexpr const char* kDownloadTooLarge = "下载文件超过 100 MB";

struct DownloadHooks {
    // Once the answer's headers are in and its length (when declared) is
    // within the cap; an error stops the download.
    std::function<Status(std::optional<std::uint64_t> declared)> on_start;
    // After every chunk appended to the buffer.
    std::function<Status(std::size_t received, std::optional<std::uint64_t> declared)> on_chunk;
};

struct DownloadRequest {
    const ApiState* api = nullptr;
    std::string path;   // appended to the base URL
    std::string token;  // every leading "Bearer " is dropped
    std::chrono::milliseconds timeout = kDownloadTimeout;
    std::size_t cap = kMaxDownloadBytes;
};

// Transport failures and statuses 400 to 599 answer the texts that
// send_api_request answers, a length over the cap "下载文件超过 100 MB".
Result<std::string> download_file(const DownloadRequest& request, const DownloadHooks& hooks = {});

}  // namespace fw::api
