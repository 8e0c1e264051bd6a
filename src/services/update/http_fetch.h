// Plain HTTP(S) GETs of release files with an overall time-out, streamed in
// the chunks the transfer delivers (with or without a content length).
#pragma once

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

// GETs the URL (following redirects over http and https). A transport failure
// or time-out answers the HTTP library's text; a status of 400 to 599 answers
// a text naming the status and the URL, before any of the body is read.
Status http_get_streamed(const std::string& url, long timeout_seconds, const ChunkSink& sink);

// The whole body.
Result<std::string> http_get(const std::string& url, long timeout_seconds);

}  // namespace fw::services::update
