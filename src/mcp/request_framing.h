// Where one HTTP/1.1 request ends among the bytes a connection has sent so
// far: the head up to its blank line, then the body by its Content-Length or
// its chunks. The endpoint only hands a request to a handler thread once the
// whole of it has arrived, so this is read before the HTTP server sees
// anything; it decides nothing about the request itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fw::mcp {

class RequestFramer {
public:
    enum class State {
        NeedMore,      // the request has not fully arrived
        Complete,      // request_length() bytes make the request
        TooLarge,      // the body passes the limit (413), however it is framed
        Malformed,     // no request can be read (400)
        HeadTooLarge,  // no end of the head within the head limit (431)
    };

    RequestFramer(std::size_t head_limit, std::size_t body_limit) : head_limit_(head_limit), body_limit_(body_limit) {}

    // Looks at the bytes received since the request began; `bytes` only
    // grows between calls. Work already done is not repeated.
    State advance(std::string_view bytes);

    State state() const { return state_; }
    bool head_complete() const { return phase_ != Phase::Head; }
    // Only once Complete.
    std::size_t request_length() const { return position_; }
    // The "Expect: 100-continue" line of the head, [begin, end), when there is one.
    std::optional<std::pair<std::size_t, std::size_t>> expect_continue() const { return expect_line_; }

private:
    enum class Phase { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };

    State fail(State state) { return state_ = state; }
    State read_head(std::string_view bytes);
    State header_line(std::string_view line, std::size_t begin, std::size_t end);
    State finish_head();
    State read_body(std::string_view bytes);

    std::size_t head_limit_;
    std::size_t body_limit_;
    State state_ = State::NeedMore;
    Phase phase_ = Phase::Head;
    std::size_t position_ = 0;  // bytes consumed so far
    bool first_line_ = true;
    std::optional<std::uint64_t> content_length_;
    bool chunked_ = false;
    bool other_coding_ = false;
    bool repeated_length_ = false;
    std::optional<std::pair<std::size_t, std::size_t>> expect_line_;
    std::uint64_t body_total_ = 0;
    std::uint64_t chunk_left_ = 0;
    std::size_t trailer_start_ = 0;
};

}  // namespace fw::mcp
