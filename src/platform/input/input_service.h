// The desktop input service: the shared `Input` object through which the
// `desktop_input` command reconfigures the input thread, and the thread-side
// handling of one request (hotkey id alternation, raw-input registration,
// commit). The platform backends (Win32 message-only window, X11) supply the
// registration calls and the wake-up.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "platform/input/raw_counter.h"

namespace fw::platform::input {

inline constexpr const char* kServiceUnavailable = "系统输入服务不可用";
inline constexpr const char* kWakeFailed = "设置快捷键失败";
inline constexpr const char* kHotkeyTaken = "投喂快捷键已被占用，请换一个组合。";
inline constexpr const char* kDevicesRefused = "无法启用桌面操作计数";
inline constexpr const char* kChannelClosed = "sending on a closed channel";
inline constexpr const char* kReplyTimeout = "timed out waiting on channel";

struct InputRequest {
    bool has_hotkey = false;
    std::uint32_t modifiers = 0;
    std::uint32_t virtual_key = 0;
    bool count = false;
    bool pet = false;
    std::shared_ptr<std::promise<Status>> reply;
};

// FIFO of requests between the command and the input thread.
class RequestQueue {
public:
    Status push(InputRequest request);
    std::optional<InputRequest> pop();
    // Takes back a request whose wake-up could not be delivered, so that it
    // is never applied in place of a later one.
    void withdraw(const std::shared_ptr<std::promise<Status>>& reply);
    void close();

private:
    std::mutex mutex_;
    std::deque<InputRequest> requests_;
    bool closed_ = false;
};

// What the input thread reports once it runs.
struct InputChannel {
    std::shared_ptr<RequestQueue> queue;
    std::function<bool()> wake;  // false when the wake-up could not be delivered
    std::uint64_t window = 0;    // the thread's window handle, where it has one
};

// Shared state object: the running input thread, or no service.
class Input {
public:
    explicit Input(std::optional<InputChannel> channel) : channel_(std::move(channel)) {}

    // One call replaces the whole configuration: counting, pet taps, hotkey.
    // `key` is the hotkey text or absent for none.
    Result<json> configure(bool count, bool pet, const std::optional<std::string>& key,
                           std::chrono::milliseconds wait = std::chrono::seconds(2));

    bool available() const;

private:
    mutable std::mutex mutex_;
    std::optional<InputChannel> channel_;
};

// The registration calls a backend makes on the input thread.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual bool register_hotkey(int id, std::uint32_t modifiers, std::uint32_t virtual_key) = 0;
    virtual void unregister_hotkey(int id) = 0;
    // Switches the devices whose wanted state changed (absent = unchanged),
    // in one registration call. False when the system refuses.
    virtual bool set_devices(std::optional<bool> mouse, std::optional<bool> keyboard) = 0;
};

// State owned by the input thread alone.
struct ThreadState : CounterState {
    int hotkey_id = 1;
    bool hotkey_registered = false;
    std::uint32_t modifiers = 0;
    std::uint32_t virtual_key = 0;
    bool mouse_on = false;
    bool keyboard_on = false;
};

// Where the input thread's events go. `main_in_background` is true when a
// window labelled "main" exists and is not the foreground window; only then
// are counts broadcast (while main is in front its own page counts).
struct InputSink {
    std::function<bool()> main_in_background;
    std::function<void(const json&)> background_count;
    std::function<void()> feeding_hotkey;
};

// Routes one counted payload by the rule above.
inline void emit_count(const InputSink& sink, const json& payload) {
    if (sink.main_in_background && sink.main_in_background() && sink.background_count) sink.background_count(payload);
}

// Applies one request; the result is also what its caller receives.
Status apply_request(ThreadState& state, InputBackend& backend, const InputRequest& request);

// A wake-up: takes the oldest waiting request, if any, applies it and replies.
void handle_wake(ThreadState& state, InputBackend& backend, RequestQueue& queue);

// Whether a hotkey message with this id is the current registration's.
inline bool hotkey_fires(const ThreadState& state, int id) { return state.hotkey_registered && id == state.hotkey_id; }

}  // namespace fw::platform::input
