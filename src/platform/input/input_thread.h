// The desktop input thread of this platform, and its key-state probe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/input/input_service.h"

#ifdef _WIN32
#include "platform/windows/input.h"
#else
#include "platform/linux/x11_input.h"
#endif

namespace fw::platform::input {

// Picks the backend at compile time. `started` is how the caller receives the InputChannel through
// which Input reaches the thread.
inline void run_input_thread(InputSink sink, std::function<void(InputChannel)> started) {
#ifdef _WIN32
    win::input_thread(std::move(sink), std::move(started));
#else
    linux_::input_thread(std::move(sink), std::move(started));
#endif
}

// The argument and the four returned bytes pass through unchanged, so their layout is the
// backend's to define.
inline std::array<std::uint8_t, 4> keys_down(std::uint64_t packed) {
#ifdef _WIN32
    return win::keys_down(packed);
#else
    return linux_::keys_down(packed);
#endif
}

}  // namespace fw::platform::input
