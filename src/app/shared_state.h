// The shared state objects of the process (Storage, ApiState, Overlays, ...):
// one instance each, registered at start-up and reached by type from any
// command or thread. Each object guards its own mutable parts.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace fw::app {

class SharedState {
public:
    template <class T>
    void put(std::shared_ptr<T> object) {
        std::lock_guard lock(mutex_);
        objects_[std::type_index(typeid(T))] = std::move(object);
    }

    // The registered object, or null when it is not (yet) registered.
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(std::type_index(typeid(T)));
        if (it == objects_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace fw::app
