// The door between accepted connections and the endpoint's handler threads.
// One thread waits on every connection at once (poll) and reads each request
// whole, with a deadline for its head and one for its body, before a handler
// thread sees it: a client that sends slowly, or never finishes, holds only
// its socket and its few buffered bytes, never a handler thread, and is
// closed when its deadline passes. A body over the limit is answered 413 as
// soon as its framing says so, whether it comes with a length or in chunks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fw::mcp {

struct GateOptions {
    std::size_t head_limit = 64 * 1024;
    std::size_t body_limit = 0;
    std::chrono::milliseconds head_deadline{10000};
    std::chrono::milliseconds body_deadline{30000};
    // How long a kept-alive connection may stay silent before its next request.
    std::chrono::milliseconds idle_deadline{2000};
    std::size_t requests_per_connection = 5;
    // Connections waiting for their request at once; past it the one waiting
    // longest makes room.
    std::size_t max_waiting = 256;
    std::size_t handler_threads = 32;
};

// Answers one complete request on `fd` (which stays the gate's); `last` when
// the connection takes no further request. True keeps the connection for the
// next request.
using RequestHandler = std::function<bool(int fd, std::string_view request, bool last)>;

class ConnectionGate {
public:
    ConnectionGate(GateOptions options, RequestHandler handler);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    void start();
    // A newly accepted connection; the gate owns (and closes) it from here.
    void admit(int fd);
    // Closes every connection and waits for the handler threads.
    void stop();

    struct Connection;

private:
    void gate_loop();
    void handler_loop();
    void give_back(std::unique_ptr<Connection> connection);
    void wake();

    GateOptions options_;
    RequestHandler handler_;
    int wake_fd_ = -1;
    std::thread gate_thread_;
    std::vector<std::thread> handlers_;

    std::mutex mutex_;
    std::condition_variable ready_changed_;
    bool started_ = false;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Connection>> incoming_;  // new and given back, for the gate thread
    struct Ready;
    std::deque<std::unique_ptr<Ready>> ready_;  // complete requests, for the handlers
};

}  // namespace fw::mcp
