/*
 * Decides whether a name may be used as a file name, under Windows rules whatever the platform.
 * check_file_name runs the cheap length and edge tests, then the UTF-8 test its byte scan relies
 * on, and last the device name test.
 */
#include "services/cursor/file_name.h"

#include <array>

namespace fw::services::cursor {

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
            // The lead byte gives the length and the top bits. C3 A9 starts with 3, and the loop
            // makes (3 << 6) | 0x29 = 0xE9.
            len = 2, c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        static constexpr std::array<char32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
        // kMin, indexed by length, turns down overlong forms: C0 AF decodes to 0x2F, below 0x80.
        // Surrogates and values above 0x10FFFF fail too.
        if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// The extension doesn't help: "con.cur" is reduced to CON and matches.
bool is_windows_device_name(std::string_view name) {
    // Windows looks at the part before the first dot, trailing blanks ignored.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper;
    for (char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
    std::string_view tail = std::string_view(upper).substr(3);
    // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
    if (tail.size() == 1) return tail[0] >= '1' && tail[0] <= '9';
    // Windows also takes the superscript digits ¹ ² ³ as port numbers.
    return tail == "\xC2\xB9" || tail == "\xC2\xB2" || tail == "\xC2\xB3";
}

Result<std::string> check_file_name(std::string_view name) {
    auto invalid = [] { return error_from_message(kInvalidFileName); };
    // The limit counts bytes, not characters: 60 characters of three bytes each just fit.
    if (name.empty() || name.size() > 180) return invalid();
    if (name.front() == '.' || name.back() == '.' || name.back() == ' ') return invalid();
    if (!is_valid_utf8(name)) return invalid();
    // In valid UTF-8 the bytes of a multi-byte character are all 0x80 or above, so they can't be
    // mistaken for a forbidden ASCII one, and C2 is always a lead byte.
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return invalid();
        switch (c) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
                return invalid();
            default: break;
        }
        // U+0080 to U+009F are encoded as C2 80 .. C2 9F.
        if (c == 0xC2 && i + 1 < name.size()) {
            unsigned char n = static_cast<unsigned char>(name[i + 1]);
            if (n >= 0x80 && n <= 0x9F) return invalid();
        }
    }
    if (is_windows_device_name(name)) return invalid();
    // An accepted name comes back unchanged; nothing is trimmed or replaced.
    return std::string(name);
}

}  // namespace fw::services::cursor
