/*
 * Runs work on threads of its own: run_with_stack waits for a pthread with a chosen stack size,
 * while start_detached_thread lets a std::thread go and ends the process if it cannot start.
 */
#include "app/threads.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "app/thread_bodies.h"

namespace fw::app {

namespace {
void* run_body(void* arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    (*body)();
    return nullptr;
}
}  // namespace

Status run_with_stack(std::size_t stack_size, std::function<void()> body) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return error_from_message(kConfigThreadFailure);
    pthread_attr_setstacksize(&attr, stack_size);
    // The body moves to the heap because run_body takes ownership of it through the void pointer;
    // when pthread_create fails, no thread will, so it is deleted here.
    auto* heap_body = new std::function<void()>(std::move(body));
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, run_body, heap_body);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete heap_body;
        return error_from_message(kConfigThreadFailure);
    }
    pthread_join(thread, nullptr);
    return {};
}

void start_detached_thread(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
        std::abort();
    }
}

void spawn_tracking_thread(shell::Shell& shell, SharedState& state) {
    // Both references are used for as long as the detached loop runs.
    start_detached_thread([&shell, &state] { windows::run_tracking_loop(shell, state); });
}

}  // namespace fw::app
