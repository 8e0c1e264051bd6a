// The cursor system calls on Linux. There is no Windows cursor scheme to
// reload and no pointer size to set, so the calls are recorded (for tests and
// for the log of what would have happened) and succeed; the desktop's pointer
// theme is left alone. The scheme itself lives in the registry stand-in.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/cursor/system_calls.h"

namespace fw::platform::linux_ {

class RecordingCursorCalls : public cursor::CursorSystemCalls {
public:
    bool reload_cursors() override;
    Status set_pointer_size(std::uint32_t pixels) override;

    // "reload" and "size <pixels>", in call order.
    std::vector<std::string> calls() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace fw::platform::linux_
