#include "platform/linux/cursor_calls.h"

namespace fw::platform::linux_ {

bool RecordingCursorCalls::reload_cursors() {
    std::lock_guard lock(mutex_);
    calls_.push_back("reload");
    return true;
}

Status RecordingCursorCalls::set_pointer_size(std::uint32_t pixels) {
    std::lock_guard lock(mutex_);
    calls_.push_back("size " + std::to_string(pixels));
    return {};
}

std::vector<std::string> RecordingCursorCalls::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace fw::platform::linux_

namespace fw::platform::cursor {

std::shared_ptr<CursorSystemCalls> system_cursor_calls() {
    static std::shared_ptr<CursorSystemCalls> calls = std::make_shared<linux_::RecordingCursorCalls>();
    return calls;
}

}  // namespace fw::platform::cursor
