// Broadcasts from a busy thread (counted key presses), joined into bursts.
// The first event after a quiet spell is delivered at once; events that
// come while a delivery is pending, or within the hold after one, wait for
// the next delivery, which the UI thread makes when the hold has passed. A
// steady stream of presses then costs the UI thread one wake-up and one
// message per window each hold instead of one of each per press; every
// event still reaches the page as itself, in arrival order.
//
// The queue only keeps the state; the shell posts the first delivery when
// add() says so and runs take() again one hold after each delivery that
// found something, until take() comes back empty. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/json.h"

namespace fw::shell {

struct BurstEvent {
    std::string name;
    std::string payload;  // JSON text
    std::string entry;    // ["name",payload], this event's part of a joined message
};

BurstEvent burst_event(std::string name, const json& payload);

class EventBurst {
public:
    // Queues the events; true when no delivery is pending or held, so the
    // caller has to post one.
    bool add(std::vector<BurstEvent> events);
    // The same for events as the shell is handed them: the payloads are
    // written out here, on the calling thread.
    bool add(const std::vector<std::pair<std::string, json>>& events);
    // Everything waiting, in order. Empty ends the burst: the next add asks
    // for a delivery again. Otherwise the caller delivers these and calls
    // take again after the hold.
    std::vector<BurstEvent> take();
    // Forgets what waits and ends the burst (a delivery could not be posted).
    void drop();

private:
    std::mutex mutex_;
    std::vector<BurstEvent> waiting_;
    bool busy_ = false;  // a delivery is posted, or the hold after one runs
};

// The text of several events in one message: [["name",payload],...].
std::string joined_events(const std::vector<const BurstEvent*>& events);

// What one window gets of a delivery: the events it listens to, one as
// itself (`alone`) or several as their joined text; neither when none.
struct WindowShare {
    const BurstEvent* alone = nullptr;
    std::string joined;
};

template <class Listens>
WindowShare window_share(const std::vector<BurstEvent>& events, Listens&& listens) {
    std::vector<const BurstEvent*> mine;
    for (const auto& e : events)
        if (listens(e.name)) mine.push_back(&e);
    WindowShare share;
    if (mine.size() == 1)
        share.alone = mine[0];
    else if (mine.size() > 1)
        share.joined = joined_events(mine);
    return share;
}

}  // namespace fw::shell
