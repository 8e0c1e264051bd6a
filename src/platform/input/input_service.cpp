/*
 * Carries a configuration from the calling thread to the input thread and its outcome back.
 * configure() parses the hotkey, queues a request and wakes the thread; there handle_wake() pops
 * one request, apply_request() registers it through the backend and commits it to ThreadState, and
 * the promise's result ends the caller's wait. The queue locks itself because both sides use it,
 * while ThreadState has no lock and must stay on the input thread.
 */
#include "platform/input/input_service.h"

#include "platform/input/hotkey.h"

namespace fw::platform::input {

Status RequestQueue::push(InputRequest request) {
    std::lock_guard lock(mutex_);
    if (closed_) return error_from_message(kChannelClosed);
    requests_.push_back(std::move(request));
    return {};
}

std::optional<InputRequest> RequestQueue::pop() {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) return std::nullopt;
    InputRequest request = std::move(requests_.front());
    requests_.pop_front();
    return request;
}

// Matches by promise identity, since two requests may hold equal settings. A request already
// popped is no longer found, and nothing happens.
void RequestQueue::withdraw(const std::shared_ptr<std::promise<Status>>& reply) {
    std::lock_guard lock(mutex_);
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->reply == reply) {
            requests_.erase(it);
            return;
        }
    }
}

void RequestQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    requests_.clear();
}

bool Input::available() const {
    std::lock_guard lock(mutex_);
    return channel_ && channel_->queue;
}

Result<json> Input::configure(bool count, bool pet, const std::optional<std::string>& key,
                              std::chrono::milliseconds wait) {
    InputRequest request;
    request.count = count;
    request.pet = pet;
    if (key) {
        auto hotkey = parse_hotkey(*key);
        if (!hotkey) return std::unexpected(hotkey.error());
        request.has_hotkey = true;
        request.modifiers = hotkey->modifiers;
        request.virtual_key = hotkey->virtual_key;
    }
    request.reply = std::make_shared<std::promise<Status>>();
    auto answer = request.reply->get_future();
    {
        // Held over push and wake together, but released before the wait below, so a slow input
        // thread does not block available() or another caller.
        std::lock_guard lock(mutex_);
        if (!channel_ || !channel_->queue) return error_from_message(kServiceUnavailable);
        // The request is moved into the queue on the next line; this copy is what withdraw() finds
        // it by.
        auto reply = request.reply;
        if (auto pushed = channel_->queue->push(std::move(request)); !pushed) return std::unexpected(pushed.error());
        if (!channel_->wake || !channel_->wake()) {
            channel_->queue->withdraw(reply);
            return error_from_message(kWakeFailed);
        }
    }
    if (answer.wait_for(wait) != std::future_status::ready) return error_from_message(kReplyTimeout);
    auto status = answer.get();
    if (!status) return std::unexpected(status.error());
    return json(nullptr);
}

Status apply_request(ThreadState& state, InputBackend& backend, const InputRequest& request) {
    // 1. Hotkey: the new one is registered before the old one is released, so
    //    a refusal leaves the old hotkey working.
    bool same = (state.hotkey_registered && request.has_hotkey && state.modifiers == request.modifiers &&
                 state.virtual_key == request.virtual_key) ||
                (!state.hotkey_registered && !request.has_hotkey);
    bool change = !same;
    // XOR with 3 swaps 1 and 2 (1 ^ 3 = 2, 2 ^ 3 = 1), so the old and new registrations can exist
    // side by side under different ids.
    int new_id = state.hotkey_id ^ 3;
    bool registered_new = false;
    if (change && request.has_hotkey) {
        if (!backend.register_hotkey(new_id, request.modifiers, request.virtual_key))
            return error_from_message(kHotkeyTaken);
        registered_new = true;
    }

    // 2. Raw input: mouse while counting, keyboard while counting or for the pet.
    bool want_mouse = request.count;
    bool want_keyboard = request.count || request.pet;
    std::optional<bool> mouse, keyboard;
    if (want_mouse != state.mouse_on) mouse = want_mouse;
    if (want_keyboard != state.keyboard_on) keyboard = want_keyboard;
    // Going from counting to pet only passes mouse = false and leaves keyboard absent, as it is
    // already on; with no difference the backend is not called.
    if ((mouse || keyboard) && !backend.set_devices(mouse, keyboard)) {
        if (registered_new) backend.unregister_hotkey(new_id);
        return error_from_message(kDevicesRefused);
    }

    // 3. Commit.
    if (change) {
        // Released only here, once no step that can fail remains.
        if (state.hotkey_registered) backend.unregister_hotkey(state.hotkey_id);
        state.hotkey_id = new_id;
    }
    // Runs even when the settings are unchanged, so a key held down across a request counts again
    // at its next repeat.
    state.reset_counting();
    state.hotkey_registered = request.has_hotkey;
    state.modifiers = request.modifiers;
    state.virtual_key = request.virtual_key;
    state.count = request.count;
    state.pet = request.pet;
    state.mouse_on = want_mouse;
    state.keyboard_on = want_keyboard;
    return {};
}

void handle_wake(ThreadState& state, InputBackend& backend, RequestQueue& queue) {
    auto request = queue.pop();
    // One wake-up handles at most one request, and finding none is normal, for instance after
    // close() emptied the queue.
    if (!request) return;
    auto status = apply_request(state, backend, *request);
    if (request->reply) {
        try {
            request->reply->set_value(std::move(status));
        } catch (const std::future_error&) {
            // nobody waits any more
        }
    }
}

}  // namespace fw::platform::input
