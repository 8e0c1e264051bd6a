/*
 * Turns version text into a SemVer, writes it back as text and orders two versions. parse_semver
 * cuts the text from the back: build metadata first, then the pre-release part, then the three
 * numbers. The strictness of the parser matters to compare, which ranks numeric identifiers
 * without converting them and so relies on their having no leading zeros.
 */
#include "services/update/semver.h"

#include <charconv>

namespace fw::services::update {

namespace {

bool is_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_identifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
    return true;
}

Result<std::uint64_t> parse_number(std::string_view s, std::string_view full, const char* what) {
    if (!is_digits(s))
        return error_from_message("invalid version \"" + std::string(full) + "\": " + what + " is not a number");
    if (s.size() > 1 && s[0] == '0')
        return error_from_message("invalid version \"" + std::string(full) + "\": " + what + " has a leading zero");
    std::uint64_t value = 0;
    // The text is known to be digits only, so what can still fail here is a value that does not
    // fit 64 bits.
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return error_from_message("invalid version \"" + std::string(full) + "\": " + what + " is too large");
    return value;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and empty text gives one empty part. The
// callers' checks then refuse them. The parts are views into s and must not outlive its
// characters.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

std::string SemVer::text() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < pre.size(); ++i)
        out += (i ? "." : "-") + pre[i];
    if (!build.empty()) out += "+" + build;
    return out;
}

Result<SemVer> parse_semver(std::string_view text) {
    if (text.empty()) return error_from_message("empty version text");
    std::string_view rest = text;
    SemVer v;
    // Build metadata must go first because it may contain a hyphen: in "1.2.3+a-b" the search
    // below would otherwise find a pre-release part.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        std::string_view build = rest.substr(plus + 1);
        for (auto id : split(build, '.'))
            if (!is_identifier(id))
                return error_from_message("invalid version \"" + std::string(text) + "\": bad build metadata");
        v.build = std::string(build);
        rest = rest.substr(0, plus);
    }
    // The first hyphen divides; later ones belong to identifiers, so "1.0.0-x-y.2" gives "x-y" and
    // "2".
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto id : split(rest.substr(dash + 1), '.')) {
            if (!is_identifier(id))
                return error_from_message("invalid version \"" + std::string(text) + "\": bad pre-release identifier");
            if (is_digits(id) && id.size() > 1 && id[0] == '0')
                return error_from_message("invalid version \"" + std::string(text) +
                                          "\": pre-release number has a leading zero");
            v.pre.emplace_back(id);
        }
        rest = rest.substr(0, dash);
    }
    auto numbers = split(rest, '.');
    if (numbers.size() != 3)
        return error_from_message("invalid version \"" + std::string(text) + "\": expected major.minor.patch");
    v.major = FW_TRY(parse_number(numbers[0], text, "major version"));
    v.minor = FW_TRY(parse_number(numbers[1], text, "minor version"));
    v.patch = FW_TRY(parse_number(numbers[2], text, "patch version"));
    return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (a.pre.empty() && b.pre.empty()) return std::strong_ordering::equal;
    if (a.pre.empty()) return std::strong_ordering::greater;
    if (b.pre.empty()) return std::strong_ordering::less;
    for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
        const auto& x = a.pre[i];
        const auto& y = b.pre[i];
        bool xn = is_digits(x), yn = is_digits(y);
        if (xn && yn) {
            // Without leading zeros, the longer digit string is the larger number and equal
            // lengths compare as text. "9" against "10" is decided by 1 < 2, and identifiers too
            // long for 64 bits still compare correctly.
            if (auto c = x.size() <=> y.size(); c != 0) return c;
            if (auto c = x <=> y; c != 0) return c;
        } else if (xn != yn) {
            return xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x <=> y; c != 0) {
            return c;
        }
    }
    // With all shared identifiers equal, the longer list ranks higher: "1.0.0-alpha" comes before
    // "1.0.0-alpha.1".
    return a.pre.size() <=> b.pre.size();
}

}  // namespace fw::services::update
