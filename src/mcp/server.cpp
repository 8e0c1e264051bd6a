/*
 * Serves MCP calls over HTTP by parking each one until another thread supplies its answer. The
 * accept loop passes sockets through the inline task queue to the gate, whose callback runs
 * httplib's request processing over the buffered bytes. The POST handler checks and classifies the
 * body, then blocks in `forward`, which registers a slot in `pending_`, emits the payload and
 * sleeps until `reply` fills the slot, `drop_pending` gives it up or the wait runs out. Starting
 * takes two steps, `bind` and then `serve_mcp`, and both they and `stop` expect the caller to hold
 * the server lock. Handler threads never take that lock, so `stop` can hold it while it waits for
 * the serving thread.
 */
#include "mcp/server.h"

#include "mcp/connection_gate.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/posix_io.h"

namespace fw::mcp {

namespace {

constexpr int kHandlerThreads = 32;      // more than the pending limit, so housekeeping still answers
constexpr time_t kKeepAliveSeconds = 2;  // how long a kept-alive connection may wait for its next request
constexpr std::size_t kRequestsPerConnection = 5;

using core::errno_text;

// A request that the gate has read whole, given to httplib as its stream:
// reads come from the buffered bytes (and end with them), writes go to the
// socket, each within the write timeout.
class BufferedRequestStream : public httplib::Stream {
public:
    BufferedRequestStream(int fd, std::string_view request) : fd_(fd), request_(request) {}

    bool is_readable() const override { return position_ < request_.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        // Once the request is used up, n is 0, which httplib takes as the end of the stream, so
        // parsing can't wait on the socket for more bytes.
        const std::size_t n = std::min(size, request_.size() - position_);
        std::memcpy(ptr, request_.data() + position_, n);
        position_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        // The deadline is set once per call, so partial sends don't extend it: if the first wait
        // takes 3 of the 5 seconds, later waits share the remaining 2. A response sent through
        // several calls gets a fresh deadline for each.
        const auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
        std::size_t sent = 0;
        while (sent < size) {
            // MSG_NOSIGNAL turns a send to a closed peer into an error return; without it SIGPIPE
            // would by default end the whole process.
            ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                pollfd p{fd_, POLLOUT, 0};
                if (left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) > 0) continue;
            }
            return -1;
        }
        return static_cast<ssize_t>(sent);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        describe(::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0, addr, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        describe(::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0, addr, ip, port);
    }
    socket_t socket() const override { return fd_; }

private:
    static constexpr std::chrono::seconds kWriteTimeout{5};
    static void describe(bool known, const sockaddr_in& addr, std::string& ip, int& port) {
        char text[INET_ADDRSTRLEN] = "";
        if (known && addr.sin_family == AF_INET) ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
        ip = text;
        port = known ? ntohs(addr.sin_port) : 0;
    }

    int fd_;
    std::string_view request_;
    std::size_t position_ = 0;
};

// httplib's server with a handle on its listening socket, so that the socket
// can be closed whether or not the accept loop has started. Accepted
// connections go to the gate, which reads each request whole before httplib
// answers it on a handler thread.
class Listener : public httplib::Server {
public:
    // httplib listens with a backlog of 5; a burst of parallel clients would
    // then wait for SYN retransmits. Listening again only widens the queue.
    void widen_backlog() {
        socket_t sock = svr_sock_.load();
        if (sock != INVALID_SOCKET) ::listen(sock, 128);
    }
    void close_listener() {
        // The exchange lets only one caller obtain the descriptor, so a repeated call can't close
        // a number the system has since given to another file. The shutdown comes before the close
        // because closing alone need not wake a thread blocked on the socket.
        socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock != INVALID_SOCKET) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
    }
    void open_gate(GateOptions options) {
        // The callback runs on the gate's side and uses this object's routes, so the gate must be
        // stopped before the listener goes away. It answers true only if the request was processed
        // and httplib did not mark the connection for closing.
        gate_ = std::make_unique<ConnectionGate>(options, [this](int fd, std::string_view request, bool last) {
            BufferedRequestStream stream(fd, request);
            bool closed = false;
            const bool answered = process_request(stream, last, closed, nullptr);
            return answered && !closed;
        });
        gate_->start();
    }
    void close_gate() {
        if (gate_) gate_->stop();
    }
    // Covers a listener whose accept loop never ran, where no task queue existed to close the
    // gate. After a served run this is a second call to the gate's stop.
    ~Listener() override { close_gate(); }

private:
    // Replaces httplib's own handling of an accepted socket. The descriptor is handed to the gate
    // and must not be touched here afterwards; without a gate it is closed at once so that it
    // doesn't leak.
    bool process_and_close_socket(socket_t sock) override {
        if (gate_)
            gate_->admit(sock);
        else
            ::close(sock);
        return true;
    }
    std::unique_ptr<ConnectionGate> gate_;
};

// The accept loop's task queue: accepted sockets go straight to the gate, so
// nothing waits here. Its shutdown is the moment the accept loop has ended.
class GateQueue : public httplib::TaskQueue {
public:
    GateQueue(Listener& listener, std::function<void(int)> loop_ended)
        : listener_(listener), loop_ended_(std::move(loop_ended)) {}
    // Runs on the accept thread itself, so whatever the task does delays the next accept. That is
    // acceptable only because the task merely admits the socket to the gate.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {
        // errno is saved first, before another call can overwrite the accept loop's error. The
        // callback then runs before the gate is closed, so that handlers blocked in `forward` are
        // released before the gate has to stop.
        int err = errno;
        if (loop_ended_) loop_ended_(err);
        listener_.close_gate();
    }

private:
    Listener& listener_;
    std::function<void(int)> loop_ended_;
};

// The returned view points into the request's own header storage and is valid only while `req`
// lives.
std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
    auto it = req.headers.find(name);
    if (it == req.headers.end()) return std::nullopt;
    return std::string_view(it->second);
}

void write_answer(httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    if (!answer.body.empty()) res.set_content(answer.body, "application/json");
}

void refuse_method(const httplib::Request&, httplib::Response& res) {
    res.status = 405;
    res.set_header("Allow", "POST");
}

}  // namespace

// Lives on the heap at a fixed address because the serving thread and the queue callback hold raw
// pointers to it. It may be freed only after the thread is joined. `stopping` tells a requested
// stop from a loop that ended by itself, and only the latter sets `ended` and `reason`.
struct Service::Running {
    Listener http;
    std::thread thread;
    bool served = false;
    std::atomic<bool> stopping{false};
    std::atomic<bool> ended{false};
    std::mutex reason_mutex;
    std::string reason;  // why the loop ended by itself
};

Service::Service(ServiceOptions options) : options_(options), port_(options.port) {}

Service::~Service() {
    auto lock = lock_server();
    stop();
}

Status Service::bind(Emit emit) {
    // A second bind while a server is held succeeds without effect: the new `emit` is discarded
    // and the earlier one stays in use.
    if (server_) return {};
    auto running = std::make_unique<Running>();
    Running* run = running.get();
    Listener& http = running->http;

    // SO_REUSEADDR only: a second process must not share the port.
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_payload_max_length(kBodyLimit);
    http.set_tcp_nodelay(true);  // answers leave in one go, not after a delayed ACK
    http.set_keep_alive_timeout(kKeepAliveSeconds);
    http.set_keep_alive_max_count(kRequestsPerConnection);
    // The gate reads a request before httplib sees it, so it needs the limits itself. Both are fed
    // from the same constants; if they differed, one side could refuse what the other had let
    // through.
    GateOptions gate;
    gate.body_limit = kBodyLimit;
    gate.head_deadline = options_.head_deadline;
    gate.body_deadline = options_.body_deadline;
    gate.idle_deadline = std::chrono::seconds(kKeepAliveSeconds);
    gate.requests_per_connection = kRequestsPerConnection;
    gate.handler_threads = kHandlerThreads;
    // The gate starts before the port is bound. If binding fails, `running` is destroyed on return
    // and the Listener destructor stops the gate again.
    http.open_gate(gate);
    http.new_task_queue = [this, run]() -> httplib::TaskQueue* {
        return new GateQueue(run->http, [this, run](int err) {
            // In a requested stop, `stop` drops the pending calls itself, so nothing is recorded
            // as a failure.
            if (run->stopping.load()) return;
            {
                std::lock_guard lock(run->reason_mutex);
                run->reason = "MCP 服务已停止运行";
                if (err != 0) run->reason += "：" + errno_text(err);
            }
            // Set only after the reason is written, so whoever sees `ended` can read the full
            // text. The loop can't release its own server, since a thread can't join itself;
            // `reap_ended` does that later under the server lock.
            run->ended.store(true);
            drop_pending();
        });
    };

    http.Post(kPath, [this](const httplib::Request& req, httplib::Response& res) {
        // The order of the checks decides the status when several fail: a body that is not JSON is
        // answered 400 even if its Origin would have led to 403.
        auto content_type = header(req, "Content-Type");
        if (!content_type || !declares_json(*content_type)) {
            res.status = 415;
            res.set_content("Expected request with `Content-Type: application/json`", "text/plain");
            return;
        }
        auto body = parse_body(req.body);
        if (body.problem == BodyProblem::NotJson) {
            res.status = 400;
            res.set_content("Failed to parse the request body as JSON", "text/plain");
            return;
        }
        // `port()` is the port actually bound, so the comparison also works when the options asked
        // for port 0.
        if (!request_allowed(address(port()), header(req, "Host"), header(req, "Origin"))) {
            res.status = 403;
            return;
        }
        if (!body) {  // nested too deep to be looked at
            write_answer(res, error_answer(nullptr, kInvalidRequest, "Invalid Request"));
            return;
        }
        auto decision = classify(body.value);
        // `classify` yields either a finished answer or a call to pass on. Only the second kind
        // occupies a pending slot and keeps this handler thread waiting.
        if (auto* answer = std::get_if<Answer>(&decision)) {
            write_answer(res, *answer);
            return;
        }
        auto& call = std::get<Forward>(decision);
        auto outcome = forward(call.method, call.params);
        if (outcome)
            write_answer(res, result_answer(call.id, *outcome));
        else
            write_answer(res, error_answer(call.id, outcome.error().code, outcome.error().message));
    });
    // Without these routes httplib would answer 404 for the path, hiding that it exists for POST.
    for (auto route : {&httplib::Server::Get, &httplib::Server::Delete, &httplib::Server::Options}) {
        (http.*route)(kPath, refuse_method);
    }
    http.Put(kPath, httplib::Server::Handler(refuse_method));
    http.Patch(kPath, httplib::Server::Handler(refuse_method));

    // Cleared so that a zero after a failed bind means no system call set an error, which is
    // reported as an address that could not be resolved.
    errno = 0;
    int bound = 0;
    if (options_.port == 0) {
        bound = http.bind_to_any_port(std::string(kHost));
        if (bound <= 0) bound = -1;
    } else if (http.bind_to_port(std::string(kHost), options_.port)) {
        bound = options_.port;
    } else {
        bound = -1;
    }
    if (bound < 0) {
        int err = errno;
        if (err == 0) return error_from_message("could not resolve to any address");
        return error_from_message(errno_text(err));
    }
    http.widen_backlog();
    // The number stays after a stop, so the reported URL keeps naming the last bound port. With
    // port 0 in the options, the next bind picks a new one.
    port_.store(bound);
    {
        std::lock_guard lock(pending_mutex_);
        emit_ = std::move(emit);
    }
    last_error_.clear();
    // Ownership moves to the service only once everything has succeeded, so a failed bind leaves
    // `server_` empty and `held()` false.
    server_ = std::move(running);
    return {};
}

void Service::serve_mcp() {
    if (!server_ || server_->served) return;
    {
        // Opened before the thread starts; otherwise the first request could reach `forward` while
        // it still refuses calls. Clients that connect between bind and this point wait in the
        // listen queue.
        std::lock_guard lock(pending_mutex_);
        accepting_ = true;
    }
    Running* run = server_.get();
    run->served = true;
    run->thread = std::thread([run] { run->http.listen_after_bind(); });
}

void Service::stop() {
    last_error_.clear();
    if (!server_) return;
    // The flag must be set before the socket closes, or the ending loop would record this stop as
    // a failure. Dropping the calls must come before the join, because the serving thread closes
    // the gate on its way out while handlers may still be waiting for replies. A server that never
    // served has no thread to join, and `reset` alone stops its gate.
    server_->stopping.store(true);
    server_->http.close_listener();  // the port is free from here on
    drop_pending();                  // waiting calls answer at once
    if (server_->thread.joinable()) server_->thread.join();
    server_.reset();
}

std::optional<std::string> Service::reap_ended() {
    if (!server_ || !server_->ended.load()) return std::nullopt;
    std::string reason;
    {
        std::lock_guard lock(server_->reason_mutex);
        reason = server_->reason;
    }
    server_->stopping.store(true);
    server_->http.close_listener();
    // `ended` is set before the loop's callback has dropped the pending calls, so the join also
    // makes sure that work is complete before the object is freed.
    if (server_->thread.joinable()) server_->thread.join();
    server_.reset();
    last_error_ = reason;
    return reason;
}

json Service::state_json() const { return {{"enabled", server_ != nullptr}, {"url", url()}, {"error", last_error_}}; }

void Service::drop_pending() {
    // The map is emptied under its own lock and the slots are woken after its release, so the two
    // kinds of lock are never held together here.
    std::map<std::uint64_t, std::shared_ptr<Slot>> dropped;
    {
        std::lock_guard lock(pending_mutex_);
        accepting_ = false;
        dropped.swap(pending_);
    }
    for (auto& [id, slot] : dropped) {
        std::lock_guard lock(slot->mutex);
        // The flag stays set, so a caller that has not begun to wait yet still sees it; a
        // notification alone would be lost.
        slot->dropped = true;
        slot->ready.notify_all();
    }
}

std::expected<json, Service::CallError> Service::forward(const std::string& method, const json& params) {
    const std::uint64_t id = next_id_.fetch_add(1);
    // Shared ownership keeps the slot alive for a `reply` that has already taken it from the map
    // when this call times out.
    auto slot = std::make_shared<Slot>();
    Emit emit;
    {
        std::lock_guard lock(pending_mutex_);
        if (!accepting_) return std::unexpected(CallError{kServerError, std::string(kTimeout)});
        // The size check and the insertion share one lock, so parallel calls can't push the map
        // past the limit.
        if (pending_.size() >= kMaxPending) return std::unexpected(CallError{kServerError, std::string(kBusy)});
        // Registered before the payload goes out, so an answer that arrives during `emit` finds
        // its slot. `emit_` is copied so that it can be called without the lock, which `reply`
        // needs too.
        pending_.emplace(id, slot);
        emit = emit_;
    }
    // Clears the entry on every way out, including a failed emit and a timeout, so a late reply
    // finds nothing. It is declared before the slot lock and is therefore destroyed after it,
    // which keeps the slot's mutex from being held while the map's is taken.
    struct Remove {
        Service* service;
        std::uint64_t id;
        const std::shared_ptr<Slot>& slot;
        ~Remove() {
            std::lock_guard lock(service->pending_mutex_);
            auto it = service->pending_.find(id);
            if (it != service->pending_.end() && it->second == slot) service->pending_.erase(it);
        }
    } remove{this, id, slot};

    json payload = {{"id", id}, {"method", method}, {"params", params}};
    if (!emit || !emit(payload)) return std::unexpected(CallError{kInternalError, std::string(kUnavailable)});

    std::unique_lock lock(slot->mutex);
    // The condition is tested before sleeping and again at the timeout, so an early answer or a
    // spurious wake-up is handled correctly.
    slot->ready.wait_for(lock, options_.reply_wait, [&] { return slot->value.has_value() || slot->dropped; });
    if (slot->value) return std::move(*slot->value);
    return std::unexpected(CallError{kServerError, std::string(kTimeout)});
}

void Service::reply(std::uint64_t id, json result) {
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(pending_mutex_);
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // Whoever removes the entry owns the outcome: a slot gets either a value here or the
        // dropped flag from `drop_pending`, never both. Its place in the map is free at once, even
        // before the waiter wakes.
        slot = std::move(it->second);
        pending_.erase(it);
    }
    std::lock_guard lock(slot->mutex);
    slot->value = std::move(result);
    slot->ready.notify_all();
}

std::size_t Service::pending_count() const {
    std::lock_guard lock(pending_mutex_);
    return pending_.size();
}

Result<json> switch_server(Service& service, std::optional<bool> enabled, std::optional<bool> restore,
                           const SwitchSettings& settings, Emit emit) {
    auto lock = service.lock_server();
    // Reaping first makes `held()` false for a server whose loop has died, so switching on binds a
    // new one instead of doing nothing.
    service.reap_ended();

    std::optional<bool> wish;
    // `restore` takes precedence over `enabled`. If the stored value is anything but JSON true,
    // `wish` stays empty and only the state is returned.
    if (restore.value_or(false)) {
        json app = FW_TRY(settings.read_app());
        if (app.is_object() && app.contains("mcpEnabled") && app["mcpEnabled"] == json(true)) wish = true;
    } else {
        wish = enabled;
    }

    if (wish == true && !service.held()) {
        // Binding comes before the write so that a port in use is not saved as enabled, and
        // serving comes after it so that no request is answered if the write fails.
        FW_TRY_VOID(service.bind(std::move(emit)));
        if (auto written = settings.write_enabled(true); !written) {
            service.stop();  // releases the listener that never served
            return std::unexpected(written.error());
        }
        service.serve_mcp();
    } else if (wish == false) {
        // Written before stopping, so a failed write leaves the server running, in line with the
        // stored setting.
        FW_TRY_VOID(settings.write_enabled(false));
        service.stop();
    }
    return service.state_json();
}

}  // namespace fw::mcp
