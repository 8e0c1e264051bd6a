#include "core/posix_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace fw::core {
namespace {

std::atomic<int> signals_seen{0};
void count_signal(int) { signals_seen.fetch_add(1); }

// The system call the thread `tid` of this process is blocked in, or -1.
long blocked_in(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (!(in >> number)) return -1;  // "running"
    return number;
}

// A thread that runs one blocking call, and SIGUSR1 without SA_RESTART, so
// that the call returns EINTR when the signal arrives while it waits.
class InterruptedThread {
public:
    explicit InterruptedThread(std::function<void()> body) {
        struct sigaction action {};
        action.sa_handler = count_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous_);
        thread_ = std::thread([this, body = std::move(body)] {
            tid_.store(::gettid());
            body();
            done_.store(true);
        });
    }
    ~InterruptedThread() {
        if (thread_.joinable()) thread_.join();
        sigaction(SIGUSR1, &previous_, nullptr);
    }

    // Sends `count` signals, each while the thread is blocked in `syscall`;
    // stops early once the thread's body has returned.
    void interrupt(long syscall, int count) {
        while (tid_.load() == 0)
            std::this_thread::yield();
        for (int i = 0; i < count; ++i) {
            while (!done_.load() && blocked_in(tid_.load()) != syscall)
                std::this_thread::yield();
            if (done_.load()) return;
            const int seen = signals_seen.load();
            pthread_kill(thread_.native_handle(), SIGUSR1);
            while (signals_seen.load() == seen && !done_.load())
                std::this_thread::yield();
        }
    }
    void join() { thread_.join(); }

private:
    struct sigaction previous_ {};
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        close_read();
        close_write();
    }
    int read_end() const { return fds[0]; }
    int write_end() const { return fds[1]; }
    void close_read() {
        if (fds[0] >= 0) ::close(std::exchange(fds[0], -1));
    }
    void close_write() {
        if (fds[1] >= 0) ::close(std::exchange(fds[1], -1));
    }
};

TEST(PosixIo, ReadToEndGoesOnAfterSignalsInterruptIt) {
    Pipe pipe;
    std::expected<std::string, int> got;
    InterruptedThread reader([&] { got = read_to_end(pipe.read_end()); });

    // The reader waits on an empty pipe while the signals arrive.
    reader.interrupt(SYS_read, 5);
    ASSERT_TRUE(write_all(pipe.write_end(), "first half, "));
    reader.interrupt(SYS_read, 5);
    ASSERT_TRUE(write_all(pipe.write_end(), "second half"));
    pipe.close_write();
    reader.join();

    ASSERT_TRUE(got) << errno_text(got.error());
    EXPECT_EQ(*got, "first half, second half");
}

// Fills the pipe to capacity, so that the next write blocks before it has
// written anything (a write interrupted after some bytes answers their count).
std::size_t fill(const Pipe& pipe) {
    const int flags = ::fcntl(pipe.write_end(), F_GETFL);
    ::fcntl(pipe.write_end(), F_SETFL, flags | O_NONBLOCK);
    std::size_t filled = 0;
    const std::string chunk(4096, 'f');
    for (ssize_t n; (n = ::write(pipe.write_end(), chunk.data(), chunk.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    ::fcntl(pipe.write_end(), F_SETFL, flags);
    return filled;
}

TEST(PosixIo, WriteAllGoesOnAfterSignalsInterruptIt) {
    Pipe pipe;
    const std::size_t filled = fill(pipe);
    const std::string bytes(100'000, 'x');
    std::expected<void, int> wrote;
    InterruptedThread writer([&] {
        wrote = write_all(pipe.write_end(), bytes);
        pipe.close_write();
    });

    writer.interrupt(SYS_write, 5);
    auto got = read_to_end(pipe.read_end());
    writer.join();

    ASSERT_TRUE(wrote) << errno_text(wrote.error());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), filled + bytes.size());
}

TEST(PosixIo, ReadToEndStopsPastTheLimit) {
    Pipe pipe;
    ASSERT_TRUE(write_all(pipe.write_end(), std::string(100, 'a')));
    pipe.close_write();
    auto got = read_to_end(pipe.read_end(), 99);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), EFBIG);
}

TEST(PosixIo, ErrnoTextIsTheSystemsText) {
    EXPECT_EQ(errno_text(ENOENT), "No such file or directory");
    EXPECT_EQ(errno_text(EEXIST), "File exists");
}

}  // namespace
}  // namespace fw::core
