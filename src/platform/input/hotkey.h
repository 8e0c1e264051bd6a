// Feeding hotkey text ("Ctrl+Alt+K") to the system's modifier bits and
// virtual-key code.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"

namespace fw::platform::input {

inline constexpr std::uint32_t kModAlt = 0x0001;
inline constexpr std::uint32_t kModControl = 0x0002;
inline constexpr std::uint32_t kModShift = 0x0004;
inline constexpr std::uint32_t kModWin = 0x0008;
inline constexpr std::uint32_t kModNoRepeat = 0x4000;

struct Hotkey {
    std::uint32_t modifiers = 0;    // always carries kModNoRepeat
    std::uint32_t virtual_key = 0;  // '0'-'9', 'A'-'Z', or F1 (0x70) .. F24 (0x87)
    bool operator==(const Hotkey&) const = default;
};

Result<Hotkey> parse_hotkey(std::string_view text);

}  // namespace fw::platform::input
