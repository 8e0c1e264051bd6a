// The program's supervising parent. Software GL drivers (Mesa's llvmpipe on
// a machine without a GPU) can end the whole process from the web engine's
// GPU thread; a desktop companion should not vanish for that. So the process
// the user starts does no more than run the program as its child and wait:
// when the child ends by a fault signal that nobody asked for, it is started
// again (with the same arguments, so the pet, the widget and the skin come
// back on from the stored settings), a few times at most within a short span
// so that a crash at start-up cannot loop. Any other end (an exit code, a
// signal sent to the supervisor and passed on, a signal such as SIGTERM or
// SIGKILL sent to the child by someone) is the program's end: the supervisor
// ends the same way.
//
// The child is a fork of the supervisor that goes on to run the program (a
// child started in another way finds kSupervisedVariable in its environment
// and runs the program); after a restart kRestartedVariable names the signal that ended
// the run before (setup writes one line about it to the report log).
// kNoSupervisorVariable set to a non-empty value runs the program without a
// supervisor. On Windows the program runs without one.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace fw::app {

inline constexpr const char* kSupervisedVariable = "FERNWICK_SUPERVISED";
inline constexpr const char* kRestartedVariable = "FERNWICK_RESTARTED";
inline constexpr const char* kNoSupervisorVariable = "FERNWICK_NO_SUPERVISOR";

// At most kMaxRestarts restarts within any kRestartSpan.
inline constexpr int kMaxRestarts = 3;
inline constexpr std::chrono::seconds kRestartSpan{600};

// The signals of a program fault (what a driver's crash ends a process with).
bool is_fault_signal(int signal);

// "SIGSEGV" for 11; "signal N" for one without a name here.
std::string signal_name(int signal);

// The restarts of the last span.
class RestartBudget {
public:
    using Clock = std::chrono::steady_clock;
    // True (and the restart is counted) when fewer than kMaxRestarts
    // restarts happened within kRestartSpan before `now`.
    bool take(Clock::time_point now);

private:
    std::deque<Clock::time_point> restarts_;
};

// What the supervisor does once its child has ended.
struct AfterEnd {
    enum class Kind { exit, raise, restart } kind;
    int value;  // the exit code, or the signal to end with (raise) or that ended the child (restart)
};

// `exited`: the child's exit code, or nothing when it ended by `signal`.
// `forwarded`: a signal the supervisor received and passed on to the child.
AfterEnd decide_after_end(std::optional<int> exited, int signal, bool forwarded, RestartBudget& budget,
                          RestartBudget::Clock::time_point now);

// In the process the user started: runs the program as a supervised child
// until it ends for good, then answers the exit code to end with (or ends by
// the child's signal itself). In the supervised child, and where there is no
// supervision: nothing, and the caller runs the program.
std::optional<int> supervise(int argc, char** argv);

// Taken by setup in a restarted child (and removed from the environment, so
// that programs it starts do not inherit it): the signal name, or nothing.
std::optional<std::string> take_restart_reason();

}  // namespace fw::app
