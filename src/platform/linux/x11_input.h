// The desktop input thread on X11: XInput2 raw key and button events on the
// root window for counting and pet taps, XGrabKey for the feeding hotkey, an
// eventfd as the wake-up of the request queue.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/input/input_service.h"

namespace fw::platform::linux_ {

// The thread body. Calls `started` once with the channel when its display
// connection and wake-up exist; returns without calling it when they cannot
// be made (the service is then unavailable). Runs for the life of the process.
void input_thread(input::InputSink sink, std::function<void(input::InputChannel)> started);

// Four virtual-key codes packed 16 bits each (first key lowest); one byte per
// key, 1 when the key is down now.
std::array<std::uint8_t, 4> keys_down(std::uint64_t packed);

// The X keysym of a virtual-key code, or 0 when it has none here.
unsigned long keysym_of_virtual_key(std::uint32_t vk);

}  // namespace fw::platform::linux_
