// How often a window may repaint: a window whose flush is expensive (a
// full-screen translucent layer composed in software GL) waits after each
// flush for a multiple of what that flush cost, so the UI thread keeps time
// for commands, window operations and the other windows. Plain values only:
// the window feeds it the clock.
#pragma once

#include <algorithm>
#include <chrono>

namespace fw::shell::qt {

class PaintPacer {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::duration<double, std::milli>;

    // After each flush the UI thread stays free for `idle_ratio` times its
    // cost before the next; never longer than `longest_wait`.
    explicit PaintPacer(double idle_ratio = 3.0, Duration longest_wait = Duration(500))
        : idle_ratio_(idle_ratio), longest_wait_(longest_wait) {}

    // How long a flush asked for at `now` should wait (zero: flush now).
    Duration wait(Clock::time_point now) const {
        if (!flushed_) return Duration(0);
        Duration ready = Duration(last_end_ - now) + std::min(longest_wait_, cost_ * idle_ratio_);
        return std::max(Duration(0), ready);
    }

    // A flush ran from `start` to `end`; the cost follows recent flushes.
    void flushed(Clock::time_point start, Clock::time_point end) {
        Duration took = end - start;
        cost_ = flushed_ ? cost_ * 0.7 + took * 0.3 : took;
        flushed_ = true;
        last_end_ = end;
    }

    Duration cost() const { return cost_; }

private:
    double idle_ratio_;
    Duration longest_wait_;
    bool flushed_ = false;
    Duration cost_{0};
    Clock::time_point last_end_{};
};

}  // namespace fw::shell::qt
