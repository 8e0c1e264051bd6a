#include "app/supervisor.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#ifndef _WIN32
#include <cerrno>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fw::app {

bool is_fault_signal(int signal) {
    switch (signal) {
#ifndef _WIN32
        case SIGBUS:
        case SIGTRAP:
        case SIGSYS:
#endif
        case SIGSEGV:
        case SIGILL:
        case SIGFPE:
        case SIGABRT: return true;
        default: return false;
    }
}

std::string signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
#ifndef _WIN32
        case SIGBUS: return "SIGBUS";
        case SIGTRAP: return "SIGTRAP";
        case SIGSYS: return "SIGSYS";
        case SIGKILL: return "SIGKILL";
        case SIGHUP: return "SIGHUP";
        case SIGQUIT: return "SIGQUIT";
#endif
        default: return "signal " + std::to_string(signal);
    }
}

bool RestartBudget::take(Clock::time_point now) {
    while (!restarts_.empty() && now - restarts_.front() >= kRestartSpan)
        restarts_.pop_front();
    if (static_cast<int>(restarts_.size()) >= kMaxRestarts) return false;
    restarts_.push_back(now);
    return true;
}

AfterEnd decide_after_end(std::optional<int> exited, int signal, bool forwarded, RestartBudget& budget,
                          RestartBudget::Clock::time_point now) {
    if (exited) return {AfterEnd::Kind::exit, *exited};
    if (forwarded || !is_fault_signal(signal) || !budget.take(now)) return {AfterEnd::Kind::raise, signal};
    return {AfterEnd::Kind::restart, signal};
}

std::optional<std::string> take_restart_reason() {
    const char* reason = std::getenv(kRestartedVariable);
    if (!reason || !*reason) return std::nullopt;
    std::string text = reason;
#ifndef _WIN32
    unsetenv(kRestartedVariable);
#endif
    return text;
}

#ifdef _WIN32

std::optional<int> supervise(int, char**) { return std::nullopt; }

#else

namespace {

// The signals passed on to the child: an end someone asked for.
constexpr int kForwardedSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

volatile sig_atomic_t child_pid = 0;
volatile sig_atomic_t forwarded_signal = 0;

void forward(int signal) {
    forwarded_signal = signal;
    if (child_pid > 0) ::kill(static_cast<pid_t>(child_pid), signal);
}

sigset_t forwarded_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kForwardedSignals)
        sigaddset(&set, s);
    return set;
}

// The child: the program itself, in the supervisor's copy of this process.
// It is not a fresh image of the executable: the supervisor has run nothing
// but this loop (no thread, no engine, no window), and loading the web
// engine's libraries a second time costs the start tens of milliseconds.
// Answers false when the supervisor is already gone.
bool become_child(pid_t supervisor) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s : kForwardedSignals)
        ::sigaction(s, &dfl, nullptr);
    ::sigaction(SIGPIPE, &dfl, nullptr);
    // The program does not outlive its supervisor, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != supervisor) return false;
    sigset_t set = forwarded_set();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // Programs this one starts (the installer, a later FernWick) are not supervised by us.
    unsetenv(kSupervisedVariable);
    return true;
}

// Ends this process by `signal`, the way the child ended, without a core of
// its own (the child left its own).
[[noreturn]] void end_by(int signal) {
    std::fflush(nullptr);
    struct rlimit none {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &none);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

std::optional<int> supervise(int argc, char** argv) {
    if (const char* supervised = std::getenv(kSupervisedVariable); supervised && *supervised) {
        // Programs this one starts (the installer, a later FernWick) are not supervised by us.
        unsetenv(kSupervisedVariable);
        return std::nullopt;
    }
    if (const char* off = std::getenv(kNoSupervisorVariable); off && *off) return std::nullopt;
    if (argc < 1 || !argv || !argv[0]) return std::nullopt;

    struct sigaction pass {};
    pass.sa_handler = forward;
    sigemptyset(&pass.sa_mask);
    pass.sa_flags = SA_RESTART;
    for (int s : kForwardedSignals)
        ::sigaction(s, &pass, nullptr);
    // A closed error stream must not end the supervisor (and with it the program).
    ::signal(SIGPIPE, SIG_IGN);
    setenv(kSupervisedVariable, "1", 1);

    const pid_t self = ::getpid();
    const sigset_t blocked = forwarded_set();
    RestartBudget budget;
    for (;;) {
        // Signals wait while the child is made, so that each reaches it.
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
        child_pid = 0;
        // Nothing buffered is written twice.
        std::fflush(nullptr);
        std::cout.flush();
        std::cerr.flush();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!become_child(self)) ::_exit(1);
            return std::nullopt;
        }
        if (pid < 0) {
            // No child: run the program in this process, unsupervised.
            ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
            unsetenv(kSupervisedVariable);
            return std::nullopt;
        }
        child_pid = pid;
        ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);

        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return 1;
        }
        child_pid = 0;
        const std::optional<int> exited =
            WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::optional<int>();
        const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        const AfterEnd after =
            decide_after_end(exited, signal, forwarded_signal != 0, budget, RestartBudget::Clock::now());
        switch (after.kind) {
            case AfterEnd::Kind::exit: return after.value;
            case AfterEnd::Kind::raise:
                if (is_fault_signal(after.value) && forwarded_signal == 0)
                    std::cerr << "FernWick 不再重新启动：" << kRestartSpan.count() / 60 << " 分钟内已意外结束 "
                              << kMaxRestarts + 1 << " 次（" << signal_name(after.value) << "）" << std::endl;
                end_by(after.value);
            case AfterEnd::Kind::restart:
                std::cerr << "FernWick 重新启动：上次运行因 " << signal_name(after.value) << " 意外结束" << std::endl;
                setenv(kRestartedVariable, signal_name(after.value).c_str(), 1);
                break;
        }
    }
}

#endif

}  // namespace fw::app
