/*
 * Holds sockets in one polling thread until a whole request has arrived, then lends each to a
 * handler thread and takes it back when it is kept alive. New and returned connections enter
 * through incoming_, with an eventfd to interrupt the poll; the gate thread moves them to its own
 * waiting map, and a finished request goes with its connection to ready_. Ownership travels by
 * unique_ptr, so dropping a connection at any stage closes its socket. mutex_ guards the two
 * queues and the start and stop flags, while the map belongs to the gate thread alone. start must
 * precede admit.
 */
#include "mcp/connection_gate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "mcp/request_framing.h"

namespace fw::mcp {

namespace {

using Clock = std::chrono::steady_clock;

// After a refusal the client may still be sending; what it sends is read and
// dropped for a moment, so that closing does not reset the connection before
// the client has read the answer.
constexpr std::chrono::milliseconds kDrainTime{1000};
// Bounds the dropping by size as kDrainTime does by time: 4u << 20 is 4194304 bytes, counted after
// the refusal.
constexpr std::size_t kDrainLimit = 4u << 20;
// Keeps one fast sender from occupying the gate thread. Sixteen full reads of 16384 bytes reach
// 262144 and end the turn; the rest stays in the kernel, and the next poll reports it.
constexpr std::size_t kReadPerTurn = 256 * 1024;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string_view refusal(RequestFramer::State state) {
    switch (state) {
        case RequestFramer::State::TooLarge:
            return "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        case RequestFramer::State::HeadTooLarge:
            return "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        default: return "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
}

void send_now(int fd, std::string_view bytes) {
    // Small answers into an empty send buffer; a client that does not read
    // them loses them.
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

// A socket with its received bytes and the progress of its current request. Its fields need no
// lock because one thread owns it at a time and the queues hand it over under mutex_.
struct ConnectionGate::Connection {
    enum class Mode { Idle, Reading, Draining };

    Connection(int fd, const GateOptions& options) : fd(fd), framer(options.head_limit, options.body_limit) {}
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }

    int fd;
    std::string buffer;  // received and not yet handed on
    RequestFramer framer;
    Mode mode = Mode::Reading;
    // Set when a stage begins and not moved by arriving bytes, so a trickle of data cannot prolong
    // the stage.
    Clock::time_point deadline;
    std::uint64_t order = 0;  // admission order, oldest first
    // Counts requests over the connection's whole life; give_back leaves it alone while resetting
    // the per-request fields.
    std::size_t served = 0;
    std::size_t drained = 0;
    bool head_seen = false;
    bool continued = false;
};

struct ConnectionGate::Ready {
    std::unique_ptr<Connection> connection;
    std::string request;
};

ConnectionGate::ConnectionGate(GateOptions options, RequestHandler handler)
    : options_(options), handler_(std::move(handler)) {}

ConnectionGate::~ConnectionGate() { stop(); }

void ConnectionGate::start() {
    std::lock_guard lock(mutex_);
    if (started_ || stopping_) return;
    started_ = true;
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    gate_thread_ = std::thread([this] { gate_loop(); });
    for (std::size_t i = 0; i < options_.handler_threads; ++i)
        handlers_.emplace_back([this] { handler_loop(); });
}

// The eventfd adds up writes, so several wakes before the gate reads it merge into one, and a wake
// sent before poll begins still ends that poll.
void ConnectionGate::wake() {
    std::uint64_t one = 1;
    if (wake_fd_ >= 0) (void)!::write(wake_fd_, &one, sizeof one);
}

void ConnectionGate::admit(int fd) {
    // The gate reads until recv reports EAGAIN; on a blocking socket that last recv would stall
    // all the other connections.
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    auto connection = std::make_unique<Connection>(fd, options_);
    connection->deadline = Clock::now() + options_.head_deadline;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !started_) return;  // closed by the connection's destructor
        incoming_.push_back(std::move(connection));
    }
    wake();
}

// Called on a handler thread after an answer. The framer must be new because its offsets count
// from the start of a request, and the finished request has been cut from the buffer.
void ConnectionGate::give_back(std::unique_ptr<Connection> connection) {
    connection->framer = RequestFramer(options_.head_limit, options_.body_limit);
    connection->head_seen = false;
    connection->continued = false;
    const auto now = Clock::now();
    // Leftover bytes belong to a next request sent early, so the head deadline applies at once
    // instead of the idle one.
    if (connection->buffer.empty()) {
        connection->mode = Connection::Mode::Idle;
        connection->deadline = now + options_.idle_deadline;
    } else {
        connection->mode = Connection::Mode::Reading;
        connection->deadline = now + options_.head_deadline;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        incoming_.push_back(std::move(connection));
    }
    wake();
}

// Waits for handlers that are in the middle of a request. It must not run on a gate or handler
// thread, which would then join itself.
void ConnectionGate::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake();
    ready_changed_.notify_all();
    if (gate_thread_.joinable()) gate_thread_.join();
    for (auto& handler : handlers_)
        if (handler.joinable()) handler.join();
    handlers_.clear();
    // Both kinds of thread have ended, so nothing polls or wakes the eventfd from them any more.
    // Clearing the queues closes the sockets still in them.
    std::lock_guard lock(mutex_);
    incoming_.clear();
    ready_.clear();
    if (wake_fd_ >= 0) ::close(wake_fd_);
    wake_fd_ = -1;
}

void ConnectionGate::handler_loop() {
    for (;;) {
        std::unique_ptr<Ready> item;
        {
            std::unique_lock lock(mutex_);
            ready_changed_.wait(lock, [&] { return stopping_ || !ready_.empty(); });
            // Requests still queued at stop go unanswered; stop closes their connections.
            if (stopping_) return;
            item = std::move(ready_.front());
            ready_.pop_front();
        }
        auto& connection = item->connection;
        // With a limit of 5, served is 4 when the fifth request arrives, and 4 + 1 >= 5 makes it
        // the last.
        const bool last = connection->served + 1 >= options_.requests_per_connection;
        // Runs without the lock, so up to handler_threads calls may be inside handler_ at the same
        // time.
        const bool keep = handler_(connection->fd, item->request, last);
        ++connection->served;
        // Otherwise the connection dies with item at the end of this turn, which closes the
        // socket.
        if (keep && !last) give_back(std::move(connection));
    }
}

void ConnectionGate::gate_loop() {
    std::uint64_t next_order = 0;
    std::map<int, std::unique_ptr<Connection>> waiting;  // by descriptor

    // Answers, ends the sending side so the client sees the end of the answer, and keeps the
    // connection in the waiting set to swallow what still arrives.
    auto refuse = [&](Connection& c, RequestFramer::State state) {
        send_now(c.fd, refusal(state));
        ::shutdown(c.fd, SHUT_WR);
        c.mode = Connection::Mode::Draining;
        c.buffer.clear();
        c.buffer.shrink_to_fit();
        c.deadline = Clock::now() + kDrainTime;
    };

    // Looks at what a connection has sent; true when it leaves the waiting set.
    auto evaluate = [&](std::unique_ptr<Connection>& c) -> bool {
        if (c->mode == Connection::Mode::Draining) {
            c->drained += c->buffer.size();
            c->buffer.clear();
            return false;
        }
        if (c->buffer.empty()) return false;
        // The first byte of the next request ends the silence and starts the head deadline.
        if (c->mode == Connection::Mode::Idle) {
            c->mode = Connection::Mode::Reading;
            c->deadline = Clock::now() + options_.head_deadline;
        }
        auto state = c->framer.advance(c->buffer);
        // Happens once per request: the body gets its own time, counted from the end of the head.
        // The interim 100 goes out only if the body is still incomplete, since a client that has
        // sent it all is not waiting.
        if (!c->head_seen && c->framer.head_complete()) {
            c->head_seen = true;
            c->deadline = Clock::now() + options_.body_deadline;
            if (state == RequestFramer::State::NeedMore && c->framer.expect_continue() && !c->continued) {
                c->continued = true;
                send_now(c->fd, kContinue);
            }
        }
        switch (state) {
            case RequestFramer::State::NeedMore: return false;
            case RequestFramer::State::Complete: {
                auto ready = std::make_unique<Ready>();
                // Length and expectation are read before the connection is moved away. The
                // expectation's offsets fit the copied text because both start at the request's
                // first byte.
                const std::size_t length = c->framer.request_length();
                ready->request = c->buffer.substr(0, length);
                // This gate has answered the expectation already.
                if (auto line = c->framer.expect_continue())
                    ready->request.erase(line->first, line->second - line->first);
                // Bytes past the request stay for the next one, which give_back and take_incoming
                // pick up.
                c->buffer.erase(0, length);
                ready->connection = std::move(c);
                {
                    std::lock_guard lock(mutex_);
                    ready_.push_back(std::move(ready));
                }
                ready_changed_.notify_one();
                return true;
            }
            default: refuse(*c, state); return false;
        }
    };

    auto take_incoming = [&] {
        // The swap keeps the lock short and, above all, releases it before evaluate, which locks
        // mutex_ itself when a request is complete.
        std::vector<std::unique_ptr<Connection>> arrived;
        {
            std::lock_guard lock(mutex_);
            arrived.swap(incoming_);
        }
        for (auto& c : arrived) {
            if (waiting.size() >= options_.max_waiting) {
                auto oldest = std::min_element(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
                    return a.second->order < b.second->order;
                });
                waiting.erase(oldest);
            }
            // A returned connection gets a new number too, so its age counts from this entry into
            // the waiting set.
            c->order = next_order++;
            // A kept-alive connection may hold the next request already.
            if (evaluate(c)) continue;
            const int fd = c->fd;
            waiting[fd] = std::move(c);
        }
    };

    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        fds.clear();
        fds.push_back({wake_fd_, POLLIN, 0});
        auto earliest = Clock::time_point::max();
        for (auto& [fd, c] : waiting) {
            fds.push_back({fd, POLLIN, 0});
            earliest = std::min(earliest, c->deadline);
        }
        int timeout = -1;
        if (earliest != Clock::time_point::max()) {
            // The cast drops fractions: 0.4 ms left becomes 0, and a zero timeout would spin until
            // the deadline. Adding 1 waits just past it. An overdue deadline clamps to 0, and one
            // beyond 60 seconds simply takes another round.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
        }
        int n = ::poll(fds.data(), fds.size(), timeout);
        // After an interrupted poll the revents are still the zeros set above, so the round goes
        // on to the queue and the deadlines.
        if (n < 0 && errno != EINTR) break;

        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            while (::read(wake_fd_, &count, sizeof count) > 0) {}
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            auto it = waiting.find(fds[i].fd);
            if (it == waiting.end()) continue;
            auto& c = it->second;
            bool gone = false;
            char chunk[16384];
            std::size_t read_now = 0;
            while (read_now < kReadPerTurn) {
                ssize_t got = ::recv(c->fd, chunk, sizeof chunk, 0);
                if (got > 0) {
                    c->buffer.append(chunk, static_cast<std::size_t>(got));
                    read_now += static_cast<std::size_t>(got);
                    continue;
                }
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                if (got < 0 && errno == EINTR) continue;
                gone = true;  // closed by the client, or broken
                break;
            }
            if (gone && c->mode != Connection::Mode::Draining) {
                // What arrived before the close may still be a whole request.
                if (!c->buffer.empty() && evaluate(c)) {
                    waiting.erase(it);
                    continue;
                }
                waiting.erase(it);
                continue;
            }
            if (gone) {
                waiting.erase(it);
                continue;
            }
            // evaluate has moved the connection out, leaving a null pointer in the map. The entry
            // must go before the deadline scans dereference it.
            if (evaluate(c)) {
                waiting.erase(it);
                continue;
            }
            if (c->mode == Connection::Mode::Draining && c->drained > kDrainLimit) waiting.erase(it);
        }
        // Comes after the read loop, because the fds entries describe the waiting set as it was
        // before poll.
        take_incoming();

        const auto now = Clock::now();
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (it->second->deadline <= now)
                it = waiting.erase(it);
            else
                ++it;
        }
    }
    waiting.clear();
}

}  // namespace fw::mcp
