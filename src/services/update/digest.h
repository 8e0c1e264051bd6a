// SHA-256 digests as lower-case hexadecimal text, the form release manifests
// use for patches and base executables.
#pragma once

#include <string>
#include <string_view>

namespace fw::services::update {

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

}  // namespace fw::services::update
