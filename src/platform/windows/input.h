// The desktop input thread on Windows: a message-only window receiving raw
// keyboard and mouse input (also in the background) and the feeding hotkey.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/input/input_service.h"

namespace fw::platform::win {

// The thread body; reports its window and request queue once through
// `started`, or returns without reporting when its window cannot be made.
void input_thread(input::InputSink sink, std::function<void(input::InputChannel)> started);

// Four virtual-key codes packed 16 bits each (first key lowest): 1 for each
// key whose asynchronous state says it is down now.
std::array<std::uint8_t, 4> keys_down(std::uint64_t packed);

}  // namespace fw::platform::win
