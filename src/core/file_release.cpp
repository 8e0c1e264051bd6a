#include "core/file_release.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace fw::core {

namespace fs = std::filesystem;

namespace {

// One thread, started on first use and kept for the life of the process (it
// is never joined: a removal still waiting at exit is swept at the next start).
class Releaser {
public:
    void add(fs::path path) {
        std::unique_lock lock(mutex_);
        if (!started_ && !start()) {
            lock.unlock();
            ::unlink(path.c_str());
            return;
        }
        queue_.push_back(std::move(path));
        ++queued_;
        wake_.notify_one();
    }

    void settle() {
        std::unique_lock lock(mutex_);
        const std::uint64_t wanted = queued_;
        done_.wait(lock, [&] { return removed_ >= wanted; });
    }

private:
    bool start() {
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            return false;
        }
        started_ = true;
        return true;
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            fs::path path = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            ::unlink(path.c_str());  // a name already gone is fine
            lock.lock();
            ++removed_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<fs::path> queue_;
    std::uint64_t queued_ = 0;
    std::uint64_t removed_ = 0;
    bool started_ = false;
};

// Never destroyed: its thread may still run while static objects are torn down.
Releaser& releaser() {
    static Releaser* instance = new Releaser;
    return *instance;
}

}  // namespace

void release_later(fs::path path) { releaser().add(std::move(path)); }

void settle_releases() { releaser().settle(); }

}  // namespace fw::core
