/*
 * Tests a proposed name against fixed rules and returns it unchanged when it passes, so nothing is
 * repaired or shortened. Length and edge characters come first, then UTF-8 validity, then a byte
 * scan that relies on that validity, and last the device names. Path conversions go through
 * char8_t strings, which std::filesystem takes as UTF-8 whatever the locale.
 */
#include "core/file_name.h"

#include "core/utf8.h"

namespace fw::core {

bool is_windows_device_name(std::string_view name) {
    // Windows looks at the part before the first dot, trailing blanks ignored.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    std::string upper;
    for (char c : base)
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    // "COM" alone is an ordinary name, and so is "COM10", whose two-byte tail "10" matches none of
    // the cases below.
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
    std::string_view tail = std::string_view(upper).substr(3);
    if (tail.size() == 1) return tail[0] >= '1' && tail[0] <= '9';
    // Windows also takes the superscript digits ¹ ² ³ as port numbers.
    return tail == "\xC2\xB9" || tail == "\xC2\xB2" || tail == "\xC2\xB3";
}

Result<std::string> check_file_name(std::string_view name) {
    auto invalid = [] { return error_from_message(kInvalidFileName); };
    if (name.empty() || name.size() > 180) return invalid();
    if (name.front() == '.' || name.back() == '.' || name.back() == ' ') return invalid();
    if (!is_valid_utf8(name)) return invalid();
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Unsigned, because a plain char may be negative, and bytes from 0x80 up would then count
        // as below 0x20.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return invalid();
        switch (c) {
            case '/':
            case '\\':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|': return invalid();
            default: break;
        }
        // U+0080 to U+009F are encoded as C2 80 .. C2 9F.
        if (c == 0xC2 && i + 1 < name.size()) {
            // In valid UTF-8 the byte C2 occurs only as a lead byte, so this pair is one whole
            // character; C2 A0 passes.
            unsigned char n = static_cast<unsigned char>(name[i + 1]);
            if (n >= 0x80 && n <= 0x9F) return invalid();
        }
    }
    if (is_windows_device_name(name)) return invalid();
    return std::string(name);
}

std::string path_text(const std::filesystem::path& path) {
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path text_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace fw::core
