/*
 * Decodes the text one code point at a time: the lead byte gives the length, the continuation
 * bytes add six bits each, and the finished value is range-checked. Empty text is valid.
 */
#include "core/utf8.h"

#include <array>

namespace fw::core {

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end fails here, before the loop below could read past the
        // text.
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        // The smallest value that needs each length, indexed by length: C0 80 decodes to 0, below
        // 0x80 for two bytes, and is refused.
        static constexpr std::array<char32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
        if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace fw::core
