// The asynchronous runtime of the process: a standalone-asio thread pool for
// the asynchronous commands, HTTP requests, timers and servers, plus threads
// of their own for jobs that block for as long as a user or a peer takes
// (modal dialogs, waits on other threads, long downloads), so that those never
// starve the pool.
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <functional>

namespace fw::app {

class AsyncRuntime {
public:
    // threads == 0: max(8, 2 x hardware threads).
    explicit AsyncRuntime(std::size_t threads = 0);
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    asio::thread_pool::executor_type executor() { return pool_.get_executor(); }
    std::size_t threads() const { return threads_; }

    // Runs the job on the pool.
    void spawn(std::function<void()> job);
    // Runs the job on a detached thread of its own (falls back to the pool
    // when no thread can be started).
    void spawn_blocking(std::function<void()> job);

private:
    std::size_t threads_;
    asio::thread_pool pool_;
};

}  // namespace fw::app
