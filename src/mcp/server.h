// The workshop's MCP endpoint: an HTTP listener on the IPv4 loopback that
// answers JSON-RPC requests at /mcp, and the hand-over of tool calls to the
// main window (an `mcp-call` event out, `mcp_reply` back).
//
// `Service` is the process-wide shared state object. Its `server` lock is
// held by the `mcp` command for its whole run, so switching on and off is
// serialised; the pending map has its own lock that is never held across a
// wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "mcp/protocol.h"

namespace fw::mcp {

// Delivers the `mcp-call` payload {id, method, params} to the main window.
using Emit = std::function<Status(const json& payload)>;

struct ServiceOptions {
    int port = kPort;  // 0 takes an ephemeral port (tests)
    std::chrono::milliseconds reply_wait = kReplyWait;
    // From a connection's first byte (or the end of its previous request) to
    // the end of the request's head, and from there to the end of its body.
    std::chrono::milliseconds head_deadline = kHeadDeadline;
    std::chrono::milliseconds body_deadline = kBodyDeadline;
};

class Service {
public:
    explicit Service(ServiceOptions options = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The `server` lock: whoever switches the server holds it throughout.
    std::unique_lock<std::mutex> lock_server() { return std::unique_lock(server_mutex_); }

    // --- with the server lock held ------------------------------------------
    // Whether a server is held (switched on and not reaped).
    bool held() const { return server_ != nullptr; }
    // Binds the listener; the server does not answer until serve_mcp().
    Status bind(Emit emit);
    // Starts the server task, which answers on the bound listener until it
    // is stopped.
    void serve_mcp();
    // Stops the held server: the listener is closed at once, every waiting
    // call fails with "Workshop timeout", then the serving thread is joined.
    void stop();
    // When the held server's loop ended by itself (nobody stopped it), drops
    // it and returns the reason; the reason stays readable as last_error()
    // until the next successful bind or stop.
    std::optional<std::string> reap_ended();
    const std::string& last_error() const { return last_error_; }

    // The state answered by `mcp`: {"enabled", "url", "error"}.
    json state_json() const;

    // Port the endpoint uses (the bound one once bound) and its URL.
    int port() const { return port_.load(); }
    std::string url() const { return endpoint_url(port()); }

    // --- from any thread ------------------------------------------------------
    // Hands a call to the main window and waits for its answer. On failure the
    // value is the JSON-RPC error {code, message}.
    struct CallError {
        int code;
        std::string message;
    };
    std::expected<json, CallError> forward(const std::string& method, const json& params);

    // The main window's answer to call `id`; an id nobody waits for is ignored.
    void reply(std::uint64_t id, json result);

    std::size_t pending_count() const;

private:
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<json> value;
        bool dropped = false;
    };
    struct Running;

    void drop_pending();  // fails every waiting call and closes the door

    ServiceOptions options_;
    std::atomic<int> port_;

    std::mutex server_mutex_;
    std::unique_ptr<Running> server_;  // guarded by server_mutex_
    std::string last_error_;           // guarded by server_mutex_

    mutable std::mutex pending_mutex_;
    std::map<std::uint64_t, std::shared_ptr<Slot>> pending_;
    bool accepting_ = false;  // guarded by pending_mutex_
    Emit emit_;               // guarded by pending_mutex_
    std::atomic<std::uint64_t> next_id_{0};
};

// What `mcp` needs of the settings document: the section "app" and the
// write of its key `mcpEnabled`.
struct SwitchSettings {
    std::function<Result<json>()> read_app;
    std::function<Status(bool enabled)> write_enabled;
};

// The body of `mcp` below the window check: decides from `enabled` and
// `restore`, switches the server and answers its state.
Result<json> switch_server(Service& service, std::optional<bool> enabled, std::optional<bool> restore,
                           const SwitchSettings& settings, Emit emit);

}  // namespace fw::mcp
