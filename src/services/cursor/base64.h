// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks).
#pragma once

#include <sodium.h>

#include <cstdint>
#include <span>
#include <string>

namespace fw::services::cursor {

inline std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

}  // namespace fw::services::cursor
