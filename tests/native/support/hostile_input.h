// Inputs that have ended the program or held it before they were bounded,
// and the means to call a reader on them without the test itself hanging or
// dying with the program: a document nested far past any depth bound, a FIFO
// or a device in a file's place, a sparse file of any size, and the peak
// memory of the process around one call.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fw::testing {

// `[[[…]]]` nested `depth` deep (two bytes a level).
inline std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A settings document of four sections with `deep` as the member "x" of the
// section `section`.
inline std::string settings_with(const std::string& section, const std::string& deep) {
    std::string out = "{";
    const char* names[] = {"app", "pet", "widget", "workshop"};
    for (int i = 0; i < 4; ++i) {
        if (i) out += ",";
        out += "\"" + std::string(names[i]) + "\":";
        out += section == names[i] ? "{\"x\":" + deep + "}" : std::string("{}");
    }
    return out + "}";
}

enum class Blocker { Fifo, DevZero };

inline const char* blocker_name(Blocker b) { return b == Blocker::Fifo ? "fifo" : "/dev/zero"; }

// Puts a FIFO, or a link to /dev/zero, at `path` (its folder is created).
inline void place_blocker(const std::filesystem::path& path, Blocker kind) {
    std::filesystem::create_directories(path.parent_path());
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (kind == Blocker::Fifo)
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else
        std::filesystem::create_symlink("/dev/zero", path);
}

// A sparse file of `size` bytes (no disk space is taken).
inline void make_sparse(const std::filesystem::path& path, std::uintmax_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
}

// Runs `call` on a thread of its own and waits up to `limit` for it. When it
// has not returned by then, every FIFO in `fifos` is opened for writing and
// closed, which ends a reader waiting on it; a call that still runs (reading
// a device without end) is left behind on its detached thread, which ends
// with the test's process. Answers the call's result, or nothing when it did
// not return in time.
template <class F>
auto within(std::chrono::milliseconds limit, F call, std::vector<std::filesystem::path> fifos = {})
    -> std::optional<decltype(call())> {
    using R = decltype(call());
    auto promise = std::make_shared<std::promise<R>>();
    std::future<R> future = promise->get_future();
    std::thread([promise, call = std::move(call)]() mutable { promise->set_value(call()); }).detach();
    if (future.wait_for(limit) == std::future_status::ready) return future.get();
    for (const auto& fifo : fifos) {
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return std::nullopt;
}

// The process's peak resident memory in bytes (VmHWM), and a way to start
// measuring it afresh: writing 5 to clear_refs resets the peak to the memory
// now in use.
inline std::size_t peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

inline std::size_t resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

inline bool reset_peak_resident() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.close();
    return static_cast<bool>(refs);
}

}  // namespace fw::testing
