// Broadcasts joined into bursts: when the shell must post a delivery, what
// each delivery takes, and the joined text a page's bridge takes apart.
#include <gtest/gtest.h>

#include <thread>

#include "shell/event_burst.h"

namespace fw::shell {
namespace {

std::vector<BurstEvent> one(const std::string& name, const json& payload) { return {burst_event(name, payload)}; }

std::vector<std::string> names(const std::vector<BurstEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(e.name);
    return out;
}

TEST(EventBurst, OnlyTheFirstEventOfABurstAsksForADeliveryAndAnEmptyTakeEndsIt) {
    EventBurst burst;
    EXPECT_TRUE(burst.add(one("a", 1)));   // quiet: post a delivery now
    EXPECT_FALSE(burst.add(one("b", 2)));  // joins the posted one
    EXPECT_EQ(names(burst.take()), (std::vector<std::string>{"a", "b"}));
    // The hold after a delivery: what comes now waits for the next take.
    EXPECT_FALSE(burst.add({burst_event("c", 3), burst_event("d", 4)}));
    EXPECT_EQ(names(burst.take()), (std::vector<std::string>{"c", "d"}));
    EXPECT_TRUE(burst.take().empty());    // nothing came during the hold
    EXPECT_TRUE(burst.add(one("e", 5)));  // so the next one goes at once
    burst.drop();
    EXPECT_TRUE(burst.add(one("f", 6)));  // a dropped delivery ends the burst too
    EXPECT_EQ(names(burst.take()), (std::vector<std::string>{"f"}));
}

TEST(EventBurst, ProducersAndTheUiThreadAtOnceLoseNothingAndKeepEachProducersOrder) {
    EventBurst burst;
    constexpr int kThreads = 3, kEach = 20000;
    std::atomic<int> asked = 0, producing = kThreads;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                if (burst.add(one("p" + std::to_string(t), i))) asked += 1;
            producing -= 1;
        });
    // The consumer takes the way the shell does: a posted delivery, then
    // one take each hold until one comes back empty.
    std::vector<int> next(kThreads, 0);
    int delivered = 0, posted = 0;
    bool ok = true;
    while (producing > 0 || delivered < kThreads * kEach) {
        if (asked.load() == posted) {
            std::this_thread::yield();
            continue;
        }
        posted += 1;
        for (auto events = burst.take(); !events.empty(); events = burst.take()) {
            for (const auto& e : events) {
                int t = e.name[1] - '0';
                ok = ok && json::parse(e.payload) == next[t];
                next[t] += 1;
                delivered += 1;
            }
        }
    }
    for (auto& p : producers)
        p.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(delivered, kThreads * kEach);
    EXPECT_EQ(asked.load(), posted);
    EXPECT_TRUE(burst.take().empty());
}

TEST(EventBurst, JoinedTextIsOneJsonArrayOfNamesAndPayloads) {
    const std::vector<BurstEvent> events = {
        burst_event("background-count", {{"keyboard", 1}}),
        burst_event("input", {{"type", "tap"}}),
        burst_event("odd \"name\"\n", nullptr),
        burst_event("text", "ünïcode \"quoted\""),
    };
    std::vector<const BurstEvent*> all;
    for (const auto& e : events)
        all.push_back(&e);
    EXPECT_EQ(
        json::parse(joined_events(all)),
        json::parse(
            R"([["background-count",{"keyboard":1}],["input",{"type":"tap"}],["odd \"name\"\n",null],["text","ünïcode \"quoted\""]])"));
    EXPECT_EQ(events[0].payload, R"({"keyboard":1})");
    EXPECT_EQ(joined_events({&events[1]}), R"([["input",{"type":"tap"}]])");
}

TEST(EventBurst, EachWindowGetsWhatItListensToAloneOrJoined) {
    EventBurst burst;
    burst.add(std::vector<std::pair<std::string, json>>{
        {"background-count", {{"keyboard", 1}}}, {"input", {{"type", "tap"}}}, {"background-count", {{"left", 1}}}});
    const auto events = burst.take();
    auto main = window_share(events, [](const std::string& n) { return n == "background-count"; });
    EXPECT_EQ(main.alone, nullptr);
    EXPECT_EQ(json::parse(main.joined),
              json::parse(R"([["background-count",{"keyboard":1}],["background-count",{"left":1}]])"));
    auto pet = window_share(events, [](const std::string& n) { return n == "input"; });
    ASSERT_NE(pet.alone, nullptr);
    EXPECT_EQ(pet.alone->name, "input");
    EXPECT_EQ(pet.alone->payload, R"({"type":"tap"})");
    EXPECT_TRUE(pet.joined.empty());
    auto other = window_share(events, [](const std::string&) { return false; });
    EXPECT_EQ(other.alone, nullptr);
    EXPECT_TRUE(other.joined.empty());
}

}  // namespace
}  // namespace fw::shell
