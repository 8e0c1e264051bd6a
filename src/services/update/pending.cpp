/*
 * Keeps one found update under a mutex and uses the generation number from begin_check to refuse
 * records that an older check produced.
 */
#include "services/update/pending.h"

namespace fw::services::update {

std::uint64_t Pending::begin_check() {
    std::lock_guard lock(mutex_);
    record_.reset();
    return ++generation_;
}

void Pending::store(CheckedUpdate update) {
    std::lock_guard lock(mutex_);
    if (update.generation != generation_) return;
    record_ = std::move(update);
}

std::optional<CheckedUpdate> Pending::take() {
    std::lock_guard lock(mutex_);
    auto taken = std::move(record_);
    // A moved-from optional still counts as holding a value; without this reset has_record would
    // stay true and put_back would refuse.
    record_.reset();
    return taken;
}

bool Pending::put_back(CheckedUpdate update) {
    std::lock_guard lock(mutex_);
    if (update.generation != generation_ || record_) return false;
    record_ = std::move(update);
    return true;
}

bool Pending::has_record() const {
    std::lock_guard lock(mutex_);
    return record_.has_value();
}

}  // namespace fw::services::update
