/*
 * Gathers events from several threads and hands them over in batches. Payloads are written as JSON
 * before the lock is taken, so it is held only for moving events. The busy flag passes between
 * add, which sets it and tells one caller to post a delivery, and take, which clears it when
 * nothing waits.
 */
#include "shell/event_burst.h"

namespace fw::shell {

namespace {

// Invalid UTF-8 is replaced instead of making the serialiser throw.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Event names are plain words; anything else goes through the serialiser.
std::string name_text(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) return dump(json(name));
    return '"' + name + '"';
}

}  // namespace

BurstEvent burst_event(std::string name, const json& payload) {
    BurstEvent e;
    e.payload = dump(payload);
    e.entry = "[" + name_text(name) + "," + e.payload + "]";
    e.name = std::move(name);
    return e;
}

bool EventBurst::add(std::vector<BurstEvent> events) {
    std::lock_guard lock(mutex_);
    for (auto& e : events)
        waiting_.push_back(std::move(e));
    if (busy_) return false;
    busy_ = true;
    return true;
}

bool EventBurst::add(const std::vector<std::pair<std::string, json>>& events) {
    std::vector<BurstEvent> written;
    written.reserve(events.size());
    for (const auto& [name, payload] : events)
        written.push_back(burst_event(name, payload));
    return add(std::move(written));
}

std::vector<BurstEvent> EventBurst::take() {
    std::lock_guard lock(mutex_);
    std::vector<BurstEvent> out;
    out.swap(waiting_);
    // Set under the same lock as the swap, so an event arriving after an empty take makes add
    // return true and is not left waiting.
    busy_ = !out.empty();
    return out;
}

void EventBurst::drop() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    busy_ = false;
}

std::string joined_events(const std::vector<const BurstEvent*>& events) {
    // Two brackets, plus one comma counted for each entry.
    std::size_t size = 2;
    for (const auto* e : events)
        size += e->entry.size() + 1;
    std::string text;
    text.reserve(size);
    text += '[';
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i) text += ',';
        text += events[i]->entry;
    }
    text += ']';
    return text;
}

}  // namespace fw::shell
