/*
 * Turns hotkey text into modifier bits and a virtual-key code, or into an error message for the
 * user. The text is cut at each '+'; the last piece must be the key and those before it modifiers.
 * Matching is exact, with no trimming or case folding, so "ctrl+K" and "Ctrl+ K" are both refused.
 */
#include "platform/input/hotkey.h"

#include <vector>

namespace fw::platform::input {
namespace {

constexpr const char* kNeedsModifier = "请使用 Ctrl、Alt 或 Win 组合键";
constexpr const char* kBadKey = "快捷键无效";
constexpr const char* kBadModifier = "组合键无效";

// Yields at least one piece even for empty text, so the caller may use back(); a trailing '+'
// leaves an empty last piece, which parse_key refuses.
std::vector<std::string_view> split_plus(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find('+', start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Unsigned integer syntax: optional leading '+', then one or more digits.
bool parse_function_number(std::string_view digits, unsigned& out) {
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    unsigned long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Capping after each digit keeps value at 10009 or below, so a long digit string cannot
        // overflow it.
        if (value > 1000) value = 1000;  // anything this large is out of range anyway
    }
    out = static_cast<unsigned>(value);
    return true;
}

Result<std::uint32_t> parse_key(std::string_view key) {
    if (key.size() == 1) {
        char c = key.front();
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return static_cast<std::uint32_t>(c);
    }
    if (key.size() >= 2 && key.front() == 'F') {
        unsigned n = 0;
        // F5 gives 111 + 5 = 116 (0x74); F0 and F25 fall through to the error.
        if (parse_function_number(key.substr(1), n) && n >= 1 && n <= 24) return 111u + n;
    }
    return error_from_message(kBadKey);
}

}  // namespace

Result<Hotkey> parse_hotkey(std::string_view text) {
    auto pieces = split_plus(text);
    auto vk = parse_key(pieces.back());
    if (!vk) return std::unexpected(vk.error());
    if (pieces.size() == 1) return error_from_message(kNeedsModifier);

    std::uint32_t modifiers = kModNoRepeat;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        auto piece = pieces[i];
        if (piece == "Alt")
            modifiers |= kModAlt;
        else if (piece == "Ctrl")
            modifiers |= kModControl;
        else if (piece == "Shift")
            modifiers |= kModShift;
        else if (piece == "Super")
            modifiers |= kModWin;
        else
            return error_from_message(kBadModifier);
    }
    // Shift alone is not enough: "Shift+K" gives 0x4004, which has none of these three bits.
    if (!(modifiers & (kModAlt | kModControl | kModWin))) return error_from_message(kNeedsModifier);
    return Hotkey{modifiers, *vk};
}

}  // namespace fw::platform::input
