// The start-up threads: a joined thread with a stack of a given size (the
// configuration is built on one of 8 MiB), the detached thread that reports
// once (run_on_new_thread, for the raw-input thread) and the detached
// tracking thread.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "core/result.h"

namespace fw::shell {
class Shell;
}

namespace fw::app {

class SharedState;

inline constexpr std::size_t kConfigStackSize = 8u * 1024 * 1024;
inline constexpr const char* kConfigThreadFailure = "unable to create thread with 8MiB stack";

// Runs `body` on a new thread with a stack of `stack_size` bytes and joins
// it; fails when the thread cannot be created.
Status run_with_stack(std::size_t stack_size, std::function<void()> body);

// The sending end of a one-shot channel: the first value sent is the answer;
// dropping the sender without a value answers nothing.
template <class T>
class OneShotSender {
public:
    explicit OneShotSender(std::shared_ptr<std::promise<std::optional<T>>> p) : promise_(std::move(p)) {}
    OneShotSender(OneShotSender&&) = default;
    OneShotSender& operator=(OneShotSender&&) = default;
    OneShotSender(const OneShotSender&) = delete;
    ~OneShotSender() { drop(); }

    void send(T value) {
        if (!promise_) return;
        promise_->set_value(std::move(value));
        promise_.reset();
    }
    void drop() {
        if (!promise_) return;
        promise_->set_value(std::nullopt);
        promise_.reset();
    }

private:
    std::shared_ptr<std::promise<std::optional<T>>> promise_;
};

// Starts a detached thread (default stack) running body with the sender and
// blocks, without a time limit, until it sends or drops the sender. Aborts
// when the thread cannot be created.
void start_detached_thread(std::function<void()> body);

template <class T>
std::optional<T> run_on_new_thread(std::function<void(OneShotSender<T>)> body) {
    auto promise = std::make_shared<std::promise<std::optional<T>>>();
    auto answer = promise->get_future();
    auto shared_body = std::make_shared<std::function<void(OneShotSender<T>)>>(std::move(body));
    start_detached_thread([shared_body, promise]() mutable { (*shared_body)(OneShotSender<T>(std::move(promise))); });
    return answer.get();
}

// Starts the tracking loop on a detached thread.
void spawn_tracking_thread(shell::Shell& shell, SharedState& state);

}  // namespace fw::app
