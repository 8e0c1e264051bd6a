// Plain HTTP(S) GETs of release files with an overall time-out, streamed in
// the chunks the transfer delivers (with or without a content length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::services::update {

struct FetchInfo {
    std::optional<std::uint64_t> content_length;  // absent for a chunked answer without length
};

// Called for every chunk of the body; an error stops the transfer and becomes
// the fetch's error.
using ChunkSink = std::function<Status(std::string_view chunk, const FetchInfo& info)>;

// Response headers past this many bytes stop any fetch with
// "服务器响应头过大".
inline constexpr std::size_t kMaxHeaderBytes = 256u << 10;

// An HTTP client whose every request has the same overall time-out.
class TimedClient {
public:
    explicit TimedClient(long timeout_seconds) : timeout_seconds_(timeout_seconds) {}

    // GETs the URL (following redirects over http and https). A transport
    // failure or time-out answers its plain reason (api/transfer_failure.h);
    // a status of 400 to 599 answers a text naming the status and the URL,
    // before any of the body is read.
    Status get_streamed(const std::string& url, const ChunkSink& sink) const;

    // The whole body, at most `max_bytes` of it (counted as the body unpacks);
    // more fails with "服务器响应过大".
    Result<std::string> get(const std::string& url, std::size_t max_bytes) const;

private:
    long timeout_seconds_;
};

inline TimedClient timed_client(long seconds) { return TimedClient(seconds); }

}  // namespace fw::services::update
