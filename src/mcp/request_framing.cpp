/*
 * Finds the end of one request by walking its bytes as a resumable state machine. advance repeats
 * small steps, read_head for one line at a time and then read_body for one piece of the body,
 * while position_ and phase_ remember the place between calls. header_line only gathers the length
 * facts, and finish_head decides from them how the body is framed. Offsets count from the
 * request's first byte, so the caller must keep the buffer's front in place until the request is
 * complete, and use a new framer for the next one.
 */
#include "mcp/request_framing.h"

#include <algorithm>

namespace fw::mcp {

namespace {

// Covers the size, any extension and the line end of one chunk.
constexpr std::size_t kChunkLineLimit = 1024;

// Folds ASCII letters only, so the result does not depend on the locale.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The line starting at `from` without its line end, and the offset after it.
std::optional<std::pair<std::string_view, std::size_t>> line_at(std::string_view bytes, std::size_t from) {
    // A bare newline ends a line as well as CR LF does; the returned offset counts the line end in
    // both cases.
    auto nl = bytes.find('\n', from);
    if (nl == std::string_view::npos) return std::nullopt;
    std::string_view line = bytes.substr(from, nl - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::pair{line, nl + 1};
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// A step returns NeedMore both when it has moved on and when it lacks bytes; an unchanged position
// and phase tell the two apart. Once another state is reached, later calls return it without
// looking at the bytes.
RequestFramer::State RequestFramer::advance(std::string_view bytes) {
    while (state_ == State::NeedMore) {
        const std::size_t before = position_;
        const Phase phase = phase_;
        State next = phase_ == Phase::Head ? read_head(bytes) : read_body(bytes);
        if (next != State::NeedMore) return state_ = next;
        // Chunk framing may take more room than the body it carries, within
        // reason: a body cut into tiny chunks with long extensions is not.
        if (position_ > head_limit_ + 4 * body_limit_) return fail(State::TooLarge);
        if (position_ == before && phase_ == phase) break;  // waits for more bytes
    }
    return state_;
}

RequestFramer::State RequestFramer::read_head(std::string_view bytes) {
    auto found = line_at(bytes, position_);
    if (!found) return bytes.size() > head_limit_ ? fail(State::HeadTooLarge) : State::NeedMore;
    auto [line, after] = *found;
    // Checked for a finished line too, so the verdict does not depend on whether the head came at
    // once or in pieces.
    if (after > head_limit_) return fail(State::HeadTooLarge);
    const std::size_t begin = position_;
    position_ = after;
    if (first_line_) {
        first_line_ = false;
        // The request line only has to be non-empty; its content is not read here.
        return line.empty() ? fail(State::Malformed) : State::NeedMore;
    }
    if (line.empty()) return finish_head();
    return header_line(line, begin, after);
}

// The line must not be empty, since front() is read at once; read_head sends the empty line to
// finish_head. The offsets begin and end span the line with its line end, so that cutting them out
// removes it whole.
RequestFramer::State RequestFramer::header_line(std::string_view line, std::size_t begin, std::size_t end) {
    if (line.front() == ' ' || line.front() == '\t')
        return fail(State::Malformed);  // folded lines are gone from HTTP/1.1
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return fail(State::Malformed);
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (iequals(name, "Content-Length")) {
        // Eighteen digits reach at most 999999999999999999, which fits in 64 bits, so the sum
        // below cannot overflow.
        if (value.empty() || value.size() > 18 ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return fail(State::Malformed);
        // A second Content-Length marks the head for refusal even when it repeats the same number.
        if (content_length_) repeated_length_ = true;
        std::uint64_t length = 0;
        for (char c : value)
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
        content_length_ = length;
    } else if (iequals(name, "Transfer-Encoding")) {
        // A list such as "gzip, chunked" or a second "chunked" counts as another coding.
        if (iequals(value, "chunked") && !chunked_)
            chunked_ = true;
        else
            other_coding_ = true;
    } else if (iequals(name, "Expect") && iequals(value, "100-continue")) {
        expect_line_ = std::pair{begin, end};
    }
    return State::NeedMore;
}

RequestFramer::State RequestFramer::finish_head() {
    // Lengths that disagree, or a coding other than chunked alone, leave no
    // single reading of where the body ends.
    if (other_coding_ || repeated_length_ || (chunked_ && content_length_)) return fail(State::Malformed);
    if (chunked_) {
        phase_ = Phase::ChunkSize;
        return State::NeedMore;
    }
    if (content_length_) {
        // Refused on the announced length, before any of the body has to arrive.
        if (*content_length_ > body_limit_) return fail(State::TooLarge);
        chunk_left_ = *content_length_;
        phase_ = Phase::Body;
        // For "POST / HTTP/1.1", "Content-Length: 3" and the blank line position_ is 17 + 19 + 2 =
        // 38 here; the three body bytes then bring the request length to 41.
        return chunk_left_ == 0 ? State::Complete : State::NeedMore;
    }
    phase_ = Phase::Done;  // no length and no chunks: the body is empty
    return State::Complete;
}

// Takes one step of the body. In chunked framing "5\r\nhello\r\n0\r\n\r\n" passes through
// ChunkSize, ChunkData, ChunkEnd, ChunkSize and Trailer, 15 bytes in all.
RequestFramer::State RequestFramer::read_body(std::string_view bytes) {
    const std::size_t available = bytes.size() > position_ ? bytes.size() - position_ : 0;
    switch (phase_) {
        case Phase::Body:
        case Phase::ChunkData: {
            // Takes what has arrived but not past the piece, so bytes of a following request stay
            // uncounted.
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(available, chunk_left_));
            position_ += take;
            chunk_left_ -= take;
            if (chunk_left_ > 0) return State::NeedMore;
            if (phase_ == Phase::Body) {
                phase_ = Phase::Done;
                return State::Complete;
            }
            phase_ = Phase::ChunkEnd;
            return State::NeedMore;
        }
        case Phase::ChunkEnd: {
            // Both bytes are awaited together, because the pair may be split between two reads.
            if (available < 2) return State::NeedMore;
            if (bytes[position_] != '\r' || bytes[position_ + 1] != '\n') return fail(State::Malformed);
            position_ += 2;
            phase_ = Phase::ChunkSize;
            return State::NeedMore;
        }
        case Phase::ChunkSize: {
            auto found = line_at(bytes, position_);
            if (!found) return available > kChunkLineLimit ? fail(State::Malformed) : State::NeedMore;
            auto [line, after] = *found;
            if (after - position_ > kChunkLineLimit) return fail(State::Malformed);
            // The size ends at a semicolon and an extension is ignored: "1A;x=1" gives 1 * 16 + 10
            // = 26.
            std::string_view digits = line.substr(0, line.find(';'));
            digits = trim(digits);
            if (digits.empty()) return fail(State::Malformed);
            std::uint64_t size = 0;
            for (char c : digits) {
                int v = hex_value(c);
                if (v < 0) return fail(State::Malformed);
                // Tested before the multiplication, which keeps a long row of digits from
                // overflowing size.
                if (size > (body_limit_ >> 4) + 1) return fail(State::TooLarge);  // long past the limit already
                size = size * 16 + static_cast<std::uint64_t>(v);
            }
            // body_total_ never exceeds body_limit_, because a chunk is added only after this
            // test, so the subtraction cannot wrap.
            if (size > body_limit_ - body_total_) return fail(State::TooLarge);
            body_total_ += size;
            position_ = after;
            // The zero chunk ends the data, but the request lasts until the empty line after any
            // trailer fields.
            if (size == 0) {
                phase_ = Phase::Trailer;
                trailer_start_ = position_;
            } else {
                chunk_left_ = size;
                phase_ = Phase::ChunkData;
            }
            return State::NeedMore;
        }
        case Phase::Trailer: {
            auto found = line_at(bytes, position_);
            if (!found)
                return bytes.size() > trailer_start_ + head_limit_ ? fail(State::HeadTooLarge) : State::NeedMore;
            auto [line, after] = *found;
            // Trailer lines get a head limit of their own, counted from trailer_start_; their
            // content is not read.
            if (after - trailer_start_ > head_limit_) return fail(State::HeadTooLarge);
            position_ = after;
            if (!line.empty()) return State::NeedMore;
            phase_ = Phase::Done;
            return State::Complete;
        }
        // advance does not call this in either phase; the cases complete the switch.
        case Phase::Head:
        case Phase::Done: break;
    }
    return state_;
}

}  // namespace fw::mcp
