/*
 * Hands jobs either to a shared pool or to detached threads; destruction waits for the pool's
 * threads but not for detached ones.
 */
#include "app/async_runtime.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

namespace fw::app {

namespace {
std::size_t pool_size(std::size_t wanted) {
    if (wanted) return wanted;
    // hardware_concurrency() may be 0 when unknown, hence the inner max. 2 hardware threads give
    // 8, 12 give 24.
    return std::max<std::size_t>(8, 2 * std::max(1u, std::thread::hardware_concurrency()));
}
}  // namespace

AsyncRuntime::AsyncRuntime(std::size_t threads) : threads_(pool_size(threads)), pool_(threads_) {}

AsyncRuntime::~AsyncRuntime() {
    // Jobs still queued are dropped; join then waits for those already running.
    pool_.stop();
    pool_.join();
}

void AsyncRuntime::spawn(std::function<void()> job) { asio::post(pool_, std::move(job)); }

void AsyncRuntime::spawn_blocking(std::function<void()> job) {
    // Shared, so the job survives a thread that could not start.
    auto shared = std::make_shared<std::function<void()>>(std::move(job));
    try {
        std::thread([shared] { (*shared)(); }).detach();
    } catch (const std::system_error&) {
        asio::post(pool_, [shared] { (*shared)(); });
    }
}

}  // namespace fw::app
