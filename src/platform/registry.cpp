/*
 * Converts between UTF-8 text or integers and the raw little-endian bytes that registry values
 * carry. Writing goes through utf8_to_utf16 in registry_string, reading through utf16_to_utf8 in
 * registry_value_text. Malformed text never makes a conversion fail, as bad units become U+FFFD;
 * the value readers fail only on a wrong type, or for a DWORD a wrong size.
 */
#include "platform/registry.h"

namespace fw::platform {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to 0x10FFFF that is no surrogate; both are settled by utf16_to_utf8.
// U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // Stays the replacement unless a valid sequence is decoded, so a stray continuation byte
        // or a lead byte of 0xF8 and above yields U+FFFD.
        char32_t c = kReplacement;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            bool ok = i + len <= s.size();
            // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for
            // three and 0x07 for four.
            char32_t v = b & (0x7F >> len);
            for (std::size_t k = 1; ok && k < len; ++k) {
                unsigned char n = static_cast<unsigned char>(s[i + k]);
                if ((n & 0xC0) != 0x80) ok = false;
                v = (v << 6) | (n & 0x3F);
            }
            // The smallest code point each length may encode, indexed by length. It rejects
            // overlong forms: C0 80 decodes to 0, below 0x80.
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && v >= kMin[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                c = v;
            } else {
                // Skips only the lead byte, so the bytes after it are examined afresh and a valid
                // character there is not lost.
                len = 1;
            }
        }
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into the pair D83D DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Only a high surrogate directly followed by a low one is combined, and both are consumed;
        // any other surrogate becomes U+FFFD on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        append_utf8(out, c);
    }
    return out;
}

RegistryValue registry_string(std::string_view utf8, std::uint32_t type) {
    RegistryValue v{type, {}};
    std::u16string wide = utf8_to_utf16(utf8);
    // The terminator is part of the stored data: "A" becomes 41 00 00 00, and empty text still
    // gives two zero bytes.
    wide += u'\0';
    v.data.reserve(wide.size() * 2);
    for (char16_t c : wide) {
        v.data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        v.data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return v;
}

// Stores the lowest byte first: 0x12345678 becomes 78 56 34 12.
RegistryValue registry_dword(std::uint32_t value) {
    return RegistryValue{kRegDword,
                         {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}};
}

Result<std::string> registry_value_text(const RegistryValue& value) {
    if (value.type != kRegSz && value.type != kRegExpandSz)
        return error_from_message("The data type of the registry value is not a string.");
    std::u16string wide;
    // An odd last byte is ignored, and empty data gives empty text.
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
        wide += static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    // Stored strings usually end in one NUL; text stops at the first one.
    if (auto nul = wide.find(u'\0'); nul != std::u16string::npos) wide.resize(nul);
    return utf16_to_utf8(wide);
}

Result<std::uint32_t> registry_value_dword(const RegistryValue& value) {
    if (value.type != kRegDword || value.data.size() != 4)
        return error_from_message("The data type of the registry value is not a DWORD.");
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
    // would shift into the sign bit.
    return static_cast<std::uint32_t>(value.data[0]) | (static_cast<std::uint32_t>(value.data[1]) << 8) |
           (static_cast<std::uint32_t>(value.data[2]) << 16) | (static_cast<std::uint32_t>(value.data[3]) << 24);
}

}  // namespace fw::platform
