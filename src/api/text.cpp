/*
 * Trims Unicode white space by decoding UTF-8 by hand, and reads counts that arrive as JSON
 * numbers or as digit text. The trimming works on whole code points from both ends and stops at
 * the first malformed sequence, which it keeps. Nothing is copied: the trimmed view points into
 * the caller's text.
 */
#include "api/text.h"

#include <array>
#include <charconv>

namespace fw::api {

namespace {

// Decodes one code point at text[i]; answers its length, 0 when malformed.
std::size_t decode(std::string_view text, std::size_t i, char32_t& cp) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    std::size_t len;
    // The smallest code point that needs this length. A lower result is an overlong form: C0 A0
    // decodes to 0x20, below 0x80, and is refused.
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else
        return 0;
    // Must precede the loop, which reads the continuation bytes without a bounds check.
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool is_white_space(char32_t cp) {
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680) return true;
    if (cp >= 0x2000 && cp <= 0x200A) return true;
    return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    char32_t cp;
    while (begin < text.size()) {
        std::size_t len = decode(text, begin, cp);
        if (!len || !is_white_space(cp)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // step back to the start of the last code point
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        std::size_t len = decode(text, start, cp);
        // For E3 80 80 the walk goes back to E3 and the length 3 matches. For "a" and a stray 80
        // it reaches "a", whose length 1 is not 2, so trimming stops.
        if (len != end - start || !is_white_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::optional<std::uint64_t> read_non_negative_integer(const json& value) {
    // Tested first because is_number_integer also holds for unsigned values, and those above the
    // signed range would turn negative below.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        if (n < 0) return std::nullopt;
        return static_cast<std::uint64_t>(n);
    }
    if (!value.is_string()) return std::nullopt;
    std::string_view text = value.get_ref<const std::string&>();
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t out = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Digits alone can still overflow: 18446744073709551616 is one too many and counts as absent.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return out;
}

}  // namespace fw::api
