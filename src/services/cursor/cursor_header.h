// The quick test that bytes are a cursor file: a static cursor (.cur: 00 00
// 02 00 and a non-zero image count) or an animated one (.ani: a RIFF file of
// form "ACON"). The extension does not matter.
#pragma once

#include <cstdint>
#include <span>

namespace fw::services::cursor {

inline bool is_static_cursor(std::span<const std::uint8_t> b) {
    return b.size() >= 22 && b[0] == 0 && b[1] == 0 && b[2] == 2 && b[3] == 0 && (b[4] | (b[5] << 8)) != 0;
}

inline bool starts_with_riff(std::span<const std::uint8_t> b) {
    return b.size() >= 4 && b[0] == 'R' && b[1] == 'I' && b[2] == 'F' && b[3] == 'F';
}

inline bool is_animated_cursor(std::span<const std::uint8_t> b) {
    return b.size() >= 12 && starts_with_riff(b) && b[8] == 'A' && b[9] == 'C' && b[10] == 'O' && b[11] == 'N';
}

inline bool has_cursor_header(std::span<const std::uint8_t> b) { return is_static_cursor(b) || is_animated_cursor(b); }

}  // namespace fw::services::cursor
