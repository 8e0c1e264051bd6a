// Small text helpers of the API module: UTF-8 checks and trimming, and the
// non-negative integer reading that account and purchase replies share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/utf8.h"

namespace fw::api {

using core::is_valid_utf8;

// Removes leading and trailing Unicode white space (ASCII blanks, no-break
// space, the ideographic space, ...).
std::string_view trim_unicode_space(std::string_view text);

// A non-negative JSON integer, or a text of decimal digits with an optional
// leading "+" that fits in 64 bits; anything else is absent.
std::optional<std::uint64_t> read_non_negative_integer(const json& value);

}  // namespace fw::api
