#include <gtest/gtest.h>

#include <csignal>

#include "app/supervisor.h"

using namespace fw::app;
using Kind = AfterEnd::Kind;
using Clock = RestartBudget::Clock;

TEST(Supervisor, RestartsOnlyAfterAFaultNobodyAskedFor) {
    struct Case {
        std::optional<int> exited;
        int signal;
        bool forwarded;
        Kind kind;
        int value;
    };
    const Case cases[] = {
        {0, 0, false, Kind::exit, 0},      // a normal quit, the tray's exit, the installer hand-over
        {101, 0, false, Kind::exit, 101},  // start-up failed: not retried
        {std::nullopt, SIGSEGV, false, Kind::restart, SIGSEGV},  // the driver's crash
        {std::nullopt, SIGABRT, false, Kind::restart, SIGABRT},
        {std::nullopt, SIGBUS, false, Kind::restart, SIGBUS},
        {std::nullopt, SIGTERM, true, Kind::raise, SIGTERM},   // asked of the supervisor, passed on
        {std::nullopt, SIGTERM, false, Kind::raise, SIGTERM},  // sent to the program by someone
        {std::nullopt, SIGKILL, false, Kind::raise, SIGKILL},
        {std::nullopt, SIGINT, true, Kind::raise, SIGINT},
        {std::nullopt, SIGSEGV, true, Kind::raise, SIGSEGV},  // a crash while ending on request
    };
    for (const auto& c : cases) {
        RestartBudget budget;
        const AfterEnd after = decide_after_end(c.exited, c.signal, c.forwarded, budget, Clock::now());
        EXPECT_EQ(after.kind, c.kind) << "signal " << c.signal << " exit " << c.exited.value_or(-1);
        EXPECT_EQ(after.value, c.value) << "signal " << c.signal;
    }
}

TEST(Supervisor, BoundsTheRestartsWithinTheSpan) {
    RestartBudget budget;
    const auto t0 = Clock::now();
    // A crash at start-up: a few restarts, then the end.
    for (int i = 0; i < kMaxRestarts; ++i)
        EXPECT_EQ(decide_after_end(std::nullopt, SIGSEGV, false, budget, t0 + std::chrono::seconds(i)).kind,
                  Kind::restart);
    EXPECT_EQ(decide_after_end(std::nullopt, SIGSEGV, false, budget, t0 + std::chrono::seconds(kMaxRestarts)).kind,
              Kind::raise);
    // Once the first restart is a span old, one more is allowed.
    EXPECT_TRUE(budget.take(t0 + kRestartSpan));
    EXPECT_FALSE(budget.take(t0 + kRestartSpan + std::chrono::milliseconds(500)));
    // Crashes an hour apart (the driver's rate) are always restarted.
    RestartBudget spaced;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(spaced.take(t0 + std::chrono::hours(i)));
}

TEST(Supervisor, NamesTheSignals) {
    EXPECT_EQ(signal_name(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(signal_name(SIGBUS), "SIGBUS");
    EXPECT_EQ(signal_name(64), "signal 64");
    EXPECT_TRUE(is_fault_signal(SIGSEGV));
    EXPECT_FALSE(is_fault_signal(SIGTERM));
    EXPECT_FALSE(is_fault_signal(SIGKILL));
}
