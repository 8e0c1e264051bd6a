// UTF-8 validity: the shortest form of every code point, no surrogates,
// nothing above U+10FFFF.
#pragma once

#include <string_view>

namespace fw::core {

bool is_valid_utf8(std::string_view text);

}  // namespace fw::core
