/*
 * Finds where one HTTP request ends in a buffer that may hold less or more than that.
 * RequestFramer is given everything received so far, from the first byte, on each call and answers
 * NeedMore until the request is complete or refused. The table runs each input through frame(),
 * which checks that arrival in one piece and arrival byte by byte lead to the same result.
 */
#include "mcp/request_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace fw::mcp {
namespace {

using State = RequestFramer::State;

// Small limits for the head and the body, so that the cases can cross them with short strings.
constexpr std::size_t kHead = 1024;
constexpr std::size_t kBody = 100;

struct Outcome {
    State state;
    std::size_t length;
};

// Fed whole, and fed one byte at a time as a slow client sends it: both
// readings agree.
Outcome frame(const std::string& bytes) {
    RequestFramer whole(kHead, kBody);
    State state = whole.advance(bytes);
    RequestFramer slow(kHead, kBody);
    State dripped = State::NeedMore;
    // Each step passes a longer prefix, not just the new byte, and stops at the first verdict.
    // With "helloNEXT" it stops after "hello", and the length must still match the one found with
    // all the bytes present.
    for (std::size_t n = 1; n <= bytes.size() && dripped == State::NeedMore; ++n)
        dripped = slow.advance(std::string_view(bytes).substr(0, n));
    EXPECT_EQ(dripped, state) << bytes;
    if (state == State::Complete) EXPECT_EQ(slow.request_length(), whole.request_length()) << bytes;
    return {state, state == State::Complete ? whole.request_length() : 0};
}

TEST(RequestFraming, WhereARequestEnds) {
    const std::string line = "POST /mcp HTTP/1.1\r\nHost: h\r\n";
    // Lengths are the two shared header lines plus what follows. "Content-Length: 5" and two line
    // ends make 17 + 4 = 21, then 5 for the body; the chunked header makes 26 + 4 = 30 and its
    // chunks 3 + 7 + 5 = 15. Chunk sizes are hexadecimal: 65 is 101 bytes, and 32 then 33 is 50 +
    // 51 = 101, both one over kBody. A chunk size too big for an integer is TooLarge, whereas such
    // a Content-Length is Malformed.
    struct Case {
        std::string bytes;
        State state;
        std::size_t length;  // when complete
    } cases[] = {
        {line + "Content-Length: 5\r\n\r\nhello", State::Complete, line.size() + 21 + 5},
        {line + "Content-Length: 5\r\n\r\nhelloNEXT", State::Complete, line.size() + 21 + 5},  // the next request stays
        {line + "Content-Length: 5\r\n\r\nhell", State::NeedMore, 0},
        {line + "content-length:0\r\n\r\n", State::Complete, line.size() + 20},
        {line + "\r\n", State::Complete, line.size() + 2},  // no length, no chunks: no body
        {line + "Content-Length: 100\r\n\r\n", State::NeedMore, 0},
        {line + "Content-Length: 101\r\n\r\n", State::TooLarge, 0},  // refused before the body comes
        {line + "Content-Length: 99999999999999999999\r\n\r\n", State::Malformed, 0},
        {line + "Content-Length: +5\r\n\r\nhello", State::Malformed, 0},
        {line + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello", State::Malformed, 0},
        {line + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", State::Malformed, 0},
        {line + "Transfer-Encoding: gzip, chunked\r\n\r\n", State::Malformed, 0},
        {line + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", State::Complete, line.size() + 30 + 15},
        {line + "Transfer-Encoding: CHUNKED\r\n\r\n5;ext=1\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n", State::Complete,
         line.size() + 30 + 35},
        {line + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloXX", State::Malformed, 0},
        {line + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", State::Malformed, 0},
        {line + "Transfer-Encoding: chunked\r\n\r\n65\r\n", State::TooLarge, 0},  // 101 declared at once
        {line + "Transfer-Encoding: chunked\r\n\r\n32\r\n" + std::string(50, 'a') + "\r\n33\r\n", State::TooLarge, 0},
        {line + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n", State::TooLarge, 0},
        {line + "Transfer-Encoding: chunked\r\n\r\n" + std::string(2000, '0'), State::Malformed, 0},
        {line + " folded\r\n\r\n", State::Malformed, 0},
        {line + "NoColon\r\n\r\n", State::Malformed, 0},
        {"\r\n", State::Malformed, 0},
        {line + "X-Pad: " + std::string(kHead, 'p') + "\r\n\r\n", State::HeadTooLarge, 0},
        {line + "X-Pad: " + std::string(kHead, 'p'), State::HeadTooLarge, 0},  // no line end at all
    };
    for (const auto& c : cases) {
        auto outcome = frame(c.bytes);
        EXPECT_EQ(outcome.state, c.state) << c.bytes.substr(0, 120);
        if (c.state == State::Complete) EXPECT_EQ(outcome.length, c.length) << c.bytes.substr(0, 120);
    }
}

TEST(RequestFraming, TheExpectLineIsFound) {
    const std::string head = "POST /mcp HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
    RequestFramer framer(kHead, kBody);
    // The head is complete but the two body bytes are missing, and it is in this state that the
    // Expect line has to be known.
    EXPECT_EQ(framer.advance(head), State::NeedMore);
    ASSERT_TRUE(framer.head_complete());
    ASSERT_TRUE(framer.expect_continue());
    // The pair is a start and an end offset into the buffer, the end lying just past the line
    // break.
    EXPECT_EQ(head.substr(framer.expect_continue()->first,
                          framer.expect_continue()->second - framer.expect_continue()->first),
              "Expect: 100-continue\r\n");
    EXPECT_EQ(framer.advance(head + "{}"), State::Complete);
}

}  // namespace
}  // namespace fw::mcp
