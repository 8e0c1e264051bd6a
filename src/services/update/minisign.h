// Verification of minisign signatures (Ed25519 public keys; signatures of the
// pre-hashed "ED" kind, BLAKE2b-512 of the file, and of the legacy "Ed" kind,
// over the file itself). Verifying checks the file signature and then the
// global signature over the trusted comment; the comment is handed out only
// after both have passed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::services::update::minisign {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the file
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // as signed; not to be trusted before verify()
    std::array<std::uint8_t, 64> global_signature{};
};

// Standard base64 (with padding) to bytes; fails on any other text.
Result<std::string> decode_base64(std::string_view text);

// A public key file ("untrusted comment: ..." then the key line) or the key
// line alone.
Result<PublicKey> parse_public_key(std::string_view text);

// A signature file: untrusted comment, signature line, "trusted comment: ..."
// and the global signature line.
Result<Signature> parse_signature(std::string_view text);

// Checks the signature of the bytes and the global signature; answers the
// verified trusted comment.
Result<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view bytes);

}  // namespace fw::services::update::minisign
