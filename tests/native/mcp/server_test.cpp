/*
 * Drives the MCP server over real loopback sockets, from HTTP framing up to the switch that turns
 * it on and off. switch_server gets a Service, the stored choice (kept in memory here) and an
 * emitter that leads to the fake window. Pings and protocol errors are answered by the server
 * itself, while tool methods go out through the emitter and wait until the test passes a result to
 * Service::reply. The settings and the window are reached from server threads as well as the
 * test's, so both lock, and both must outlive the service.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <poll.h>
#include <thread>

#include "mcp/raw_http.h"
#include "mcp/server.h"

namespace fw::mcp {
namespace {

using namespace std::chrono_literals;
using test::parse_response;
using test::raw_connect;
using test::raw_exchange;
using test::raw_read_all;
using test::raw_request;
using test::raw_send;
using test::RawResponse;

// Stands in for the main window: records every `mcp-call` it receives.
class FakeWindow {
public:
    Emit emitter() {
        // The returned function points into this object and runs on whichever thread handles the
        // request, hence the lock. A failing emit returns before the call is recorded, so it
        // leaves no trace in calls_.
        return [this](const json& payload) -> Status {
            std::lock_guard lock(mutex_);
            if (fail_) return error_from_message("window gone");
            calls_.push_back(payload);
            changed_.notify_all();
            return {};
        };
    }
    void fail_emits() {
        std::lock_guard lock(mutex_);
        fail_ = true;
    }
    // Waits until `count` calls arrived.
    std::vector<json> wait_for(std::size_t count, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex_);
        // The predicate covers calls that came before the wait began. When the limit passes,
        // whatever has arrived is returned, so callers check the size themselves; a limit of 0 ms
        // gives an immediate snapshot, used to show that nothing was forwarded.
        changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<json> calls_;
    bool fail_ = false;
};

// Holds the `app` section in memory in place of a settings file. Tests also edit `app` directly to
// set up a stored choice.
struct MemorySettings {
    std::mutex mutex;
    json app = json::object();
    bool fail_writes = false;
    // Returns the reader first and the writer second. Both point back to this object, so each
    // switch_server call can take a fresh pair and still see the same settings.
    SwitchSettings access() {
        return {[this]() -> Result<json> {
                    std::lock_guard lock(mutex);
                    return app;
                },
                [this](bool on) -> Status {
                    std::lock_guard lock(mutex);
                    // Fails before touching `app`, as a write that never reached the disk would.
                    if (fail_writes) return error_from_message("磁盘已满");
                    app["mcpEnabled"] = on;
                    return {};
                }};
    }
};

class McpServer : public ::testing::Test {
protected:
    // `wait` is how long a forwarded call may stay unanswered. The function returns void because
    // the ASSERT macros return from it without a value.
    void start(std::chrono::milliseconds wait = 15s) {
        service = std::make_unique<Service>(ServiceOptions{0, wait});
        auto state = switch_server(*service, true, std::nullopt, settings.access(), window.emitter());
        ASSERT_TRUE(state) << state.error();
        ASSERT_EQ((*state)["enabled"], true);
        // With port 0 the number is not known until the listener is bound, so it is read after
        // switching on.
        port = service->port();
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        // Stops the server while the window and settings it points to still exist. Tests that fail
        // before creating a service are covered by the check.
        if (service) switch_server(*service, false, std::nullopt, settings.access(), window.emitter());
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    RawResponse post(const std::string& body, std::vector<std::pair<std::string, std::string>> extra = {}) {
        // Host and type are the right ones here, and `extra` is added to them without replacing
        // them. Tests that need a wrong or missing header call raw_request directly.
        std::vector<std::pair<std::string, std::string>> headers = {{"Host", host()},
                                                                    {"Content-Type", "application/json"}};
        headers.insert(headers.end(), extra.begin(), extra.end());
        return raw_request(port, "POST", "/mcp", headers, body);
    }
    static json rpc(const RawResponse& response) { return json::parse(response.body); }
    std::future<RawResponse> post_async(std::string body) {
        // The body is copied into the task because the caller's string may be gone by the time it
        // runs. Dropping the future waits for the request to finish.
        return std::async(std::launch::async, [this, body] { return post(body); });
    }

    MemorySettings settings;
    FakeWindow window;
    // Declared after the settings and the window, so it is destroyed before them.
    std::unique_ptr<Service> service;
    int port = 0;
};

TEST_F(McpServer, HostAndOriginAreCheckedByteForByte) {
    start();
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // The port is known only at run time, so the table is built after start(). Each wrong row
    // differs from an accepted one in a single respect: the name, the port or the scheme.
    struct Case {
        std::string host;
        std::optional<std::string> origin;
        int status;
    } cases[] = {
        {host(), std::nullopt, 200},
        {host(), "http://" + host(), 200},
        {"localhost:" + std::to_string(port), std::nullopt, 403},
        {"127.0.0.1", std::nullopt, 403},
        {"127.0.0.1:" + std::to_string(port + 1), std::nullopt, 403},
        {host(), "http://localhost:" + std::to_string(port), 403},
        {host(), "https://attacker.example", 403},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> headers = {{"Host", c.host},
                                                                    {"Content-Type", "application/json"}};
        // An absent origin sends no header at all, which is not the same as an empty one.
        if (c.origin) headers.emplace_back("Origin", *c.origin);
        auto response = raw_request(port, "POST", "/mcp", headers, ping);
        EXPECT_EQ(response.status, c.status) << c.host << " " << c.origin.value_or("-");
        if (c.status == 403)
            EXPECT_EQ(response.body, "");
        else {
            EXPECT_EQ(rpc(response)["result"], json::object());
            EXPECT_EQ(response.headers["content-type"], "application/json");
        }
    }
    // No Host header at all
    auto bare = raw_request(port, "POST", "/mcp", {{"Content-Type", "application/json"}}, ping);
    EXPECT_EQ(bare.status, 403);
    // Pings are answered without the window, and refused requests must not reach it either.
    EXPECT_TRUE(window.wait_for(1, 0ms).empty());
}

TEST_F(McpServer, BodyLimitAndUnreadableBodiesAreRefusedBeforeAnyCheck) {
    start();
    // Builds a valid ping of exactly `total` bytes, so that size alone decides between the 200 and
    // the 413 below.
    auto padded = [](std::size_t total) {
        std::string head = R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")";
        std::string tail = R"("})";
        return head + std::string(total - head.size() - tail.size(), 'x') + tail;
    };
    EXPECT_EQ(post(padded(kBodyLimit)).status, 200);
    EXPECT_EQ(post(padded(kBodyLimit + 1)).status, 413);
    EXPECT_EQ(post("{not json").status, 400);
    // The body is a valid ping, so the declared type is the sole reason for the 415.
    auto wrong_type = raw_request(port, "POST", "/mcp", {{"Host", host()}, {"Content-Type", "text/plain"}},
                                  R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    EXPECT_EQ(wrong_type.status, 415);
    // A foreign Host with an unreadable body: the body is refused first.
    auto both = raw_request(port, "POST", "/mcp", {{"Host", "evil"}, {"Content-Type", "application/json"}}, "{");
    EXPECT_EQ(both.status, 400);
}

// `body` in chunks of `piece` bytes, the terminating chunk included.
std::string chunked_body(std::string_view body, std::size_t piece) {
    std::string out;
    char size[32];
    // The size is written in hexadecimal. "hello" in pieces of 2 becomes chunks of 2, 2 and 1
    // bytes; an empty body gives just the terminator. `piece` must be above zero or the loop would
    // not advance.
    for (std::size_t at = 0; at < body.size(); at += piece) {
        auto part = body.substr(at, piece);
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size;
        out += part;
        out += "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::string padded_ping(std::size_t total) {
    std::string head = R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")";
    std::string tail = R"("})";
    // Head and tail take 47 + 2 bytes, so a total of 100 leaves 51 for padding. A total under 49
    // would wrap around, the sizes being unsigned.
    return head + std::string(total - head.size() - tail.size(), 'x') + tail;
}

TEST_F(McpServer, ChunkedBodiesAreHeldToTheSameLimit) {
    start();
    const std::string head =
        "POST /mcp HTTP/1.1\r\nHost: " + host() +
        "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // The limit counts the decoded body: one of exactly kBodyLimit passes although its chunk
    // framing makes it longer on the wire. The 40-byte ping in pieces of 7 travels as five full
    // chunks and one of 5. The last two rows go over the limit in one declared chunk and by adding
    // up many small ones.
    struct Case {
        std::string body;
        std::size_t piece;
        int status;
    } cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", 7, 200},
        {padded_ping(kBodyLimit), 65536, 200},
        {padded_ping(kBodyLimit + 1), 65536, 413},
        {padded_ping(kBodyLimit + 1), kBodyLimit + 1, 413},  // one chunk that declares too much
        {padded_ping(3 * kBodyLimit / 2), 1000, 413},
    };
    for (const auto& c : cases) {
        // The server may refuse before it has read everything; raw_exchange then stops sending and
        // still reads the answer.
        auto response = raw_exchange(port, head + chunked_body(c.body, c.piece));
        EXPECT_EQ(response.status, c.status) << c.body.size() << " in pieces of " << c.piece;
        if (c.status == 200) EXPECT_EQ(rpc(response)["result"], json::object());
    }

    // A body that never ends is cut off soon after the limit, not read whole.
    int fd = raw_connect(port);
    ASSERT_GE(fd, 0);
    raw_send(fd, head);
    // Size line (5 hex digits and a line break), data and closing line break make 65536 + 9 bytes.
    // Cutting there drops the terminating chunk, so the block can be repeated without ever ending
    // the body.
    const std::string chunk = chunked_body(std::string(65536, 'x'), 65536).substr(0, 65536 + 9);
    std::size_t sent = 0;
    // 256 MiB, so a server that kept reading makes the test fail instead of run on.
    const std::size_t give_up = 256u << 20;
    while (sent < give_up) {
        std::size_t n = raw_send(fd, chunk);
        sent += n;
        // raw_send comes up short only when the socket refuses more, which means the server has
        // stopped taking the body.
        if (n < chunk.size()) break;
    }
    EXPECT_LT(sent, give_up);
    // Being cut off is not enough; the 413 must still be readable on the same connection.
    EXPECT_EQ(parse_response(raw_read_all(fd)).status, 413);
    ::close(fd);

    // A body with neither length nor chunks is empty; the answer does not
    // wait for the client to close.
    int open_fd = raw_connect(port, 20s);
    ASSERT_GE(open_fd, 0);
    // This head has no Connection: close and the client keeps its side open. The empty body is not
    // JSON, which gives the 400.
    raw_send(open_fd, "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\n\r\n");
    EXPECT_EQ(parse_response(raw_read_all(open_fd)).status, 400);
    ::close(open_fd);
    // After the refusals and the endless body, an ordinary request must still be served.
    EXPECT_EQ(rpc(post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})"))["result"], json::object());
}

// Whether the server has closed `fd` (or sent something on it).
bool closed_by_server(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A zero timeout makes this a look and not a wait. An end of stream counts as readable, and
    // poll reports errors and hang-ups without being asked.
    return ::poll(&p, 1, 0) > 0;
}

TEST_F(McpServer, SlowClientsDoNotKeepOthersWaiting) {
    start();
    // More slow connections than there are handler threads, each sending a
    // header line now and then and never finishing its request.
    std::vector<int> slow;
    for (int i = 0; i < 48; ++i) {
        int fd = raw_connect(port);
        ASSERT_GE(fd, 0);
        // There is no blank line at the end, so the server has to regard the head as unfinished.
        raw_send(fd, "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\n");
        slow.push_back(fd);
    }
    struct Trickle {
        std::atomic<bool> stop{false};
        std::thread thread;
        // A failing ASSERT returns from the test early, and destroying a thread that is still
        // joinable would end the whole process. Being declared after `slow`, this is destroyed
        // first, while the thread may still be reading that list.
        ~Trickle() {
            stop.store(true);
            if (thread.joinable()) thread.join();
        }
    } trickle;
    // Started after the struct exists because the loop reads its stop flag.
    trickle.thread = std::thread([&] {
        for (int line = 0; !trickle.stop.load(); ++line) {
            for (int fd : slow)
                raw_send(fd, "X-Slow-" + std::to_string(line) + ": 1\r\n");
            std::this_thread::sleep_for(100ms);
        }
    });
    const std::string ping = R"({"jsonrpc":"2.0","id":"now","method":"ping"})";
    std::vector<std::pair<std::string, std::string>> headers = {{"Host", host()}, {"Content-Type", "application/json"}};
    // Each answer comes while every slow connection is still open.
    for (int i = 0; i < 5; ++i) {
        // If the slow clients held up the server, the read would give up after 10 seconds and the
        // status would be 0.
        int fd = raw_connect(port, 10s);
        ASSERT_GE(fd, 0);
        raw_send(fd, "POST /mcp HTTP/1.1\r\nHost: " + host() +
                         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(ping.size()) +
                         "\r\nConnection: close\r\n\r\n" + ping);
        auto response = parse_response(raw_read_all(fd));
        ::close(fd);
        ASSERT_EQ(response.status, 200) << "answer " << i;
        EXPECT_EQ(rpc(response)["id"], "now");
    }
    // Without this the answers could have come merely because the server had dropped the slow
    // clients.
    for (int fd : slow)
        EXPECT_FALSE(closed_by_server(fd));
    // The thread has to end before the sockets close, or it could write to a descriptor number
    // already in use for something else. The destructor then finds nothing left to join.
    trickle.stop.store(true);
    trickle.thread.join();
    for (int fd : slow)
        ::close(fd);
}

TEST_F(McpServer, EachConnectionHasDeadlinesForItsHeadAndItsBody) {
    // Short deadlines keep the test quick. start() sets just the port and the wait, so the service
    // is made here.
    service = std::make_unique<Service>(ServiceOptions{.port = 0, .head_deadline = 300ms, .body_deadline = 600ms});
    auto state = switch_server(*service, true, std::nullopt, settings.access(), window.emitter());
    ASSERT_TRUE(state) << state.error();
    port = service->port();

    // At one byte per 50 ms, 4000 bytes would take 200 seconds, so no row finishes its request
    // within the 30 seconds allowed. The steady drip means a timeout that restarts with each byte
    // would not fire; the deadline has to cover the whole part. The idle row sends nothing at all.
    struct Case {
        const char* name;
        std::string start;  // sent at once
        std::string drip;   // then one byte of it every 50 ms
    } cases[] = {
        {"head", "POST /mcp HTTP/1.1\r\n", std::string(4000, 'h')},
        {"body",
         "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n",
         std::string(4000, ' ')},
        {"chunks",
         "POST /mcp HTTP/1.1\r\nHost: " + host() +
             "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
         std::string(4000, '1')},
        {"idle", "", ""},
    };
    for (const auto& c : cases) {
        int fd = raw_connect(port);
        ASSERT_GE(fd, 0);
        raw_send(fd, c.start);
        const auto began = std::chrono::steady_clock::now();
        bool closed = false;
        for (std::size_t i = 0; !closed && std::chrono::steady_clock::now() - began < 30s; ++i) {
            if (i < c.drip.size()) raw_send(fd, c.drip.substr(i, 1));
            pollfd p{fd, POLLIN, 0};
            // The poll is also the 50 ms pause between bytes. An answer counts as an end just as a
            // plain close does.
            closed = ::poll(&p, 1, 50) > 0;
        }
        EXPECT_TRUE(closed) << c.name;
        ::close(fd);
    }
    // Cutting those clients off must leave the server answering others.
    EXPECT_EQ(rpc(post(R"({"jsonrpc":"2.0","id":3,"method":"ping"})"))["result"], json::object());
}

TEST_F(McpServer, AKeptAliveConnectionCarriesSeveralRequests) {
    start();
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // No Connection: close here, since the same socket is to be used again.
    const std::string request = "POST /mcp HTTP/1.1\r\nHost: " + host() +
                                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(ping.size()) +
                                "\r\n\r\n" + ping;
    int fd = raw_connect(port, 10s);
    ASSERT_GE(fd, 0);
    // One after the other, then two sent together.
    for (int round = 0; round < 2; ++round) {
        raw_send(fd, request);
        std::string raw;
        char buffer[4096];
        // The connection stays open, so reading until it closes would wait in vain. The end of the
        // ping result marks a whole answer, and one recv may bring just part of it.
        while (raw.find(R"("result":{}})") == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            ASSERT_GT(n, 0) << "round " << round;
            raw.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(parse_response(raw).status, 200);
    }
    // Both requests arrive back to back, so the bytes after the first one must be kept for the
    // second.
    raw_send(fd, request + request);
    std::string raw;
    char buffer[4096];
    std::size_t answers = 0;
    while (answers < 2) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        raw.append(buffer, static_cast<std::size_t>(n));
        // Counted afresh over all the bytes each time, because an answer can be split between two
        // reads and both can come in one.
        answers = 0;
        for (auto at = raw.find(R"("result":{}})"); at != std::string::npos; at = raw.find(R"("result":{}})", at + 1))
            ++answers;
    }
    ::close(fd);
}

TEST_F(McpServer, AClientThatExpectsContinueIsToldToGoOn) {
    start();
    const std::string ping = R"({"jsonrpc":"2.0","id":4,"method":"ping"})";
    int fd = raw_connect(port, 10s);
    ASSERT_GE(fd, 0);
    // The head goes alone. The body is held back until the server says to continue, as a client
    // using this header does.
    raw_send(fd, "POST /mcp HTTP/1.1\r\nHost: " + host() +
                     "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n" +
                     "Content-Length: " + std::to_string(ping.size()) + "\r\nConnection: close\r\n\r\n");
    char buffer[256];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    // An exact match also shows that no final answer was sent along before the body had arrived.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "HTTP/1.1 100 Continue\r\n\r\n");
    raw_send(fd, ping);
    // The interim answer has already been taken off the socket, so parse_response sees the final
    // one first.
    auto response = parse_response(raw_read_all(fd));
    ::close(fd);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(rpc(response)["id"], 4);
}

TEST_F(McpServer, OtherMethodsAndPaths) {
    start();
    for (const char* method : {"GET", "DELETE", "PUT"}) {
        // No content type is given, so the 405 is decided by the method and not by the body.
        auto response = raw_request(port, method, "/mcp", {{"Host", host()}});
        EXPECT_EQ(response.status, 405) << method;
        EXPECT_EQ(response.headers["allow"], "POST") << method;
    }
    EXPECT_EQ(
        raw_request(port, "POST", "/other", {{"Host", host()}, {"Content-Type", "application/json"}}, "{}").status,
        404);
}

TEST_F(McpServer, JsonRpcAnswersOverHttp) {
    start();
    auto note = post(R"({"jsonrpc":"2.0","method":"initialize"})");
    EXPECT_EQ(note.status, 202);
    EXPECT_EQ(note.body, "");

    auto unknown = rpc(post(R"({"jsonrpc":"2.0","id":7,"method":"prompts/list"})"));
    EXPECT_EQ(unknown["id"], 7);
    EXPECT_EQ(unknown["error"]["code"], -32601);
    EXPECT_EQ(unknown["error"]["message"], "Method not found");

    auto old = rpc(post(R"({"jsonrpc":"1.0","id":1,"method":"ping"})"));
    EXPECT_EQ(old["error"]["code"], -32600);
    EXPECT_EQ(old["error"]["message"], "Invalid Request");

    // A batch is not accepted: the whole array gets one error with a null id, although the ping
    // inside it is valid and has an id.
    auto array = rpc(post(R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])"));
    EXPECT_TRUE(array["id"].is_null());
    EXPECT_EQ(array["error"]["code"], -32600);
    EXPECT_TRUE(window.wait_for(1, 0ms).empty());
}

TEST_F(McpServer, DeeplyNestedRequestsAreInvalidAndTheServerLivesOn) {
    start();
    // 100,000 levels, enough to exhaust the stack of a parser that recurses without a bound.
    const std::string deep_ids = std::string(100'000, '[') + std::string(100'000, ']');
    const std::string bodies[] = {
        R"({"jsonrpc":"2.0","id":)" + deep_ids + R"(,"method":"tools/call","params":{}})",
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)" + deep_ids + "}",
        R"({"jsonrpc":"2.0","method":"tools/call","params":)" + deep_ids + "}",  // a notification too
    };
    for (const auto& body : bodies) {
        auto response = post(body);
        ASSERT_EQ(response.status, 200);
        auto answer = rpc(response);
        // The id is null even for the second body, whose id is a plain 1, because the body is
        // refused before its fields are looked at. For the same reason the third one gets an error
        // and not the 202 of a notification.
        EXPECT_TRUE(answer["id"].is_null());
        EXPECT_EQ(answer["error"]["code"], -32600);
        EXPECT_EQ(answer["error"]["message"], "Invalid Request");
    }
    // Refused by Host before anything else is said about the body.
    auto foreign =
        raw_request(port, "POST", "/mcp", {{"Host", "evil"}, {"Content-Type", "application/json"}}, bodies[1]);
    // Broken JSON from a foreign Host gives 400, but JSON that is merely too deep gives 403, so
    // the Host check lies between those two refusals.
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(rpc(post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})"))["result"], json::object());
    EXPECT_TRUE(window.wait_for(1, 0ms).empty());
}

TEST_F(McpServer, ToolCallsGoToTheWindowAndBack) {
    start();
    // The request returns only after the reply below, so it runs on another thread.
    auto answer =
        post_async(R"({"jsonrpc":"2.0","id":"call-1","method":"tools/call","params":{"name":"cat_get_draft"}})");
    auto calls = window.wait_for(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["method"], "tools/call");
    EXPECT_EQ(calls[0]["params"], json::parse(R"({"name":"cat_get_draft"})"));
    // The event carries a number given out by the service. The client's "call-1" stays behind and
    // reappears in the final answer.
    ASSERT_TRUE(calls[0]["id"].is_number_unsigned());

    // An unknown id must neither finish the waiting call nor disturb it; the right reply follows.
    service->reply(calls[0]["id"].get<std::uint64_t>() + 1000, "nobody waits");  // ignored
    json result = json::parse(R"({"content":[{"type":"text","text":"{\"revision\":\"3\"}"}]})");
    service->reply(calls[0]["id"].get<std::uint64_t>(), result);
    auto response = answer.get();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers["content-type"], "application/json");
    EXPECT_EQ(rpc(response), json({{"jsonrpc", "2.0"}, {"id", "call-1"}, {"result", result}}));
    EXPECT_EQ(service->pending_count(), 0u);

    // ids advance per call, a list call carries null params
    auto second = post_async(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
    // The window keeps earlier calls, so this waits for a total of two and the new one is at index
    // 1.
    calls = window.wait_for(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1]["id"].get<std::uint64_t>(), calls[0]["id"].get<std::uint64_t>() + 1);
    EXPECT_TRUE(calls[1]["params"].is_null());
    service->reply(calls[1]["id"].get<std::uint64_t>(), json::parse(R"({"tools":[]})"));
    EXPECT_EQ(rpc(second.get())["result"], json::parse(R"({"tools":[]})"));
}

TEST_F(McpServer, SeventeenthConcurrentCallIsBusy) {
    start();
    std::vector<std::future<RawResponse>> waiting;
    for (int i = 0; i < 16; ++i)
        waiting.push_back(post_async(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"tools/call"})"));
    // All 16 places must be taken before the next request goes out. Otherwise that one could get a
    // place and one of these would be turned away instead.
    auto calls = window.wait_for(16);
    ASSERT_EQ(calls.size(), 16u);

    // Answered at once and not queued, so a plain blocking post is enough.
    auto busy = rpc(post(R"({"jsonrpc":"2.0","id":99,"method":"tools/call"})"));
    EXPECT_EQ(busy["id"], 99);
    EXPECT_EQ(busy["error"]["code"], -32000);
    EXPECT_EQ(busy["error"]["message"], "Workshop busy");
    // housekeeping still answers while the workshop is full
    EXPECT_EQ(rpc(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"))["result"], json::object());

    // The 16 requests come from separate threads in no fixed order, so each reply uses the id of
    // the event it answers.
    for (auto& call : calls)
        service->reply(call["id"].get<std::uint64_t>(), call["id"]);
    for (auto& future : waiting)
        EXPECT_EQ(future.get().status, 200);
    EXPECT_EQ(service->pending_count(), 0u);
}

TEST_F(McpServer, SwitchingOffFailsWaitingCallsAtOnce) {
    start();
    auto waiting = post_async(R"({"jsonrpc":"2.0","id":5,"method":"tools/call"})");
    // Makes sure the call is already waiting when the server is switched off.
    window.wait_for(1);
    auto began = std::chrono::steady_clock::now();
    auto state = switch_server(*service, false, std::nullopt, settings.access(), window.emitter());
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["enabled"], false);
    auto response = waiting.get();
    // The call could have waited 15 seconds by itself, so an answer in under 5 comes from the
    // switch and not from the timeout, although the error text is the same.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    EXPECT_EQ(rpc(response)["error"]["message"], "Workshop timeout");
    EXPECT_EQ(rpc(response)["id"], 5);
    EXPECT_EQ(settings.app["mcpEnabled"], false);
    // the port is free again
    EXPECT_EQ(raw_request(port, "POST", "/mcp", {{"Host", host()}}, "{}").status, 0);
}

TEST_F(McpServer, UnansweredCallTimesOut) {
    // Nobody replies in this test, so the short wait is what ends the call.
    start(200ms);
    auto response = rpc(post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"));
    EXPECT_EQ(response["error"]["code"], -32000);
    EXPECT_EQ(response["error"]["message"], "Workshop timeout");
    EXPECT_EQ(service->pending_count(), 0u);
    // a late answer is discarded
    service->reply(window.wait_for(1)[0]["id"].get<std::uint64_t>(), json::object());
    // A reply after the timeout must not bring the removed entry back.
    EXPECT_EQ(service->pending_count(), 0u);
}

TEST_F(McpServer, UndeliverableCallIsUnavailable) {
    start();
    // Set after start(), so the server is running normally and it is the delivery of the call that
    // fails.
    window.fail_emits();
    auto response = rpc(post(R"({"jsonrpc":"2.0","id":4,"method":"tools/list"})"));
    // Differs from the -32000 for a busy or silent window. The call's place is given back as well,
    // or 16 such failures would fill the workshop.
    EXPECT_EQ(response["error"]["code"], -32603);
    EXPECT_EQ(response["error"]["message"], "Workshop unavailable");
    EXPECT_EQ(service->pending_count(), 0u);
}

TEST_F(McpServer, RestoreFollowsTheStoredChoiceAndNeverStops) {
    // start() would switch the server on, and this test needs it off at first.
    service = std::make_unique<Service>(ServiceOptions{0});
    // The third argument is the request to restore. An empty section holds no choice, which counts
    // as off.
    auto off = switch_server(*service, std::nullopt, true, settings.access(), window.emitter());
    ASSERT_TRUE(off);
    EXPECT_EQ((*off)["enabled"], false);

    settings.app["mcpEnabled"] = true;
    auto on = switch_server(*service, std::nullopt, true, settings.access(), window.emitter());
    ASSERT_TRUE(on);
    EXPECT_EQ((*on)["enabled"], true);
    EXPECT_EQ((*on)["url"], "http://127.0.0.1:" + std::to_string(service->port()) + "/mcp");
    EXPECT_EQ((*on)["error"], "");

    // The stored choice and the argument both say off, yet the server stays on: a restore can
    // start the server but does not stop it, and it overrides the explicit value.
    settings.app["mcpEnabled"] = false;
    auto kept = switch_server(*service, false, true, settings.access(), window.emitter());  // restore wins
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["enabled"], true);

    // With neither argument the call just reports the state.
    auto query = switch_server(*service, std::nullopt, std::nullopt, settings.access(), window.emitter());
    EXPECT_EQ((*query)["enabled"], true);

    // A plain switch off does stop it, and the next restore has to start from there.
    ASSERT_TRUE(switch_server(*service, false, std::nullopt, settings.access(), window.emitter()));
    settings.app["mcpEnabled"] = "true";  // only the JSON value true counts
    auto text = switch_server(*service, std::nullopt, true, settings.access(), window.emitter());
    EXPECT_EQ((*text)["enabled"], false);
}

TEST_F(McpServer, BindFailureRejectsWithTheSystemText) {
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address has port 0, so the system picks one, and getsockname below tells which.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening, and not just being bound, keeps the port taken on Linux even against a socket
    // that allows address reuse.
    ASSERT_EQ(::listen(holder, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len);

    service = std::make_unique<Service>(ServiceOptions{ntohs(addr.sin_port)});
    auto state = switch_server(*service, true, std::nullopt, settings.access(), window.emitter());
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error(), "Address already in use");
    // The choice is stored only once the port is held, so a failed start is not remembered as on.
    EXPECT_FALSE(settings.app.contains("mcpEnabled"));
    ::close(holder);
}

TEST_F(McpServer, SettingsWriteFailureReleasesTheListener) {
    int fixed = 0;
    {
        // find a free port to use as a fixed one
        Service probe(ServiceOptions{0});
        // Here bind and stop are called without switch_server, so the test takes the server lock
        // itself. Declared after the probe, it is released before the probe goes.
        auto lock = probe.lock_server();
        ASSERT_TRUE(probe.bind(window.emitter()));
        // Read before stop(), while the listener still holds the port.
        fixed = probe.port();
        probe.stop();
    }
    // The fixed port is what gives the second attempt its meaning: with port 0 it would get
    // another port and succeed even if the first listener were still open.
    service = std::make_unique<Service>(ServiceOptions{fixed});
    settings.fail_writes = true;
    auto state = switch_server(*service, true, std::nullopt, settings.access(), window.emitter());
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error(), "磁盘已满");
    settings.fail_writes = false;
    // Works only if the failed write above let go of the port.
    auto again = switch_server(*service, true, std::nullopt, settings.access(), window.emitter());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ((*again)["enabled"], true);
}

// Closes the listening socket of `port` behind the server's back, the way a
// failing network stack would end its accept loop.
void break_listener(int port) {
    // Starts past the three standard streams and tries each number in turn, because the server
    // does not give out its descriptor. Numbers that are closed or not sockets fail getsockname
    // and are skipped.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        int listening = 0;
        socklen_t optlen = sizeof listening;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) continue;
        // Accepted connections have the same local port as the listener, so the port alone is not
        // enough to find it.
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optlen) != 0 || !listening) continue;
        // Shutting down ends the listening but leaves the descriptor open, so its number cannot be
        // reused before the server closes it.
        if (ntohs(addr.sin_port) == port) ::shutdown(fd, SHUT_RDWR);
    }
}

TEST_F(McpServer, ServerThatEndedByItselfIsReportedAsEnded) {
    start();
    auto waiting = post_async(R"({"jsonrpc":"2.0","id":1,"method":"tools/call"})");
    // The call must be waiting before the listener breaks, or there would be nothing to let go.
    window.wait_for(1);
    break_listener(port);
    // the waiting call is let go rather than held for the full wait
    EXPECT_EQ(rpc(waiting.get())["error"]["message"], "Workshop timeout");

    // A plain query has to notice the end by itself: nobody switched the server off, so the state
    // must say both that it is off and why.
    auto state = switch_server(*service, std::nullopt, std::nullopt, settings.access(), window.emitter());
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["enabled"], false);
    EXPECT_NE((*state)["error"].get<std::string>(), "");
    EXPECT_TRUE((*state)["error"].get<std::string>().starts_with("MCP 服务已停止运行"));

    // switching on again brings it back
    auto again = switch_server(*service, true, std::nullopt, settings.access(), window.emitter());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ((*again)["enabled"], true);
    EXPECT_EQ((*again)["error"], "");
    // Port 0 may give a different number the second time, and post() uses this field for both the
    // address and the Host header.
    port = service->port();
    EXPECT_EQ(rpc(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"))["result"], json::object());
}

}  // namespace
}  // namespace fw::mcp
