// Semantic versions (major.minor.patch, optional pre-release and build parts)
// as release announcements carry them, with semantic-versioning precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace fw::services::update {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;  // dot-separated identifiers
    std::string build;             // ignored for precedence

    std::string text() const;
};

// Strict parse: no blanks, no "v" prefix, no leading zeros in numbers.
Result<SemVer> parse_semver(std::string_view text);

// Precedence: numbers, then a release above its pre-releases, then the
// pre-release identifiers in order (numeric below alphanumeric).
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace fw::services::update
