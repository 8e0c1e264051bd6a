/*
 * Parses minisign key and signature texts and checks them with libsodium. Both parsers split the
 * text into lines, have decode_fixed insist on an exact byte count, and then cut the bytes into
 * fields at fixed offsets. Parsing proves nothing about authenticity: that takes verify, which
 * compares the key ids, checks the signature over the file and then the one over the trusted
 * comment. Failures come back as error texts.
 */
#include "services/update/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "core/base64.h"

namespace fw::services::update::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init answers 0 the first time and 1 when the library was already set up, so both count as
// ready. The static keeps the result, a failure too, for the life of the process.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string hex_id(const std::array<std::uint8_t, 8>& id) {
    // minisign prints key ids as the little-endian 64-bit number in hex
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Starts at the last byte because the id is little-endian: bytes 01 02 03 04 05 06 07 08 print
    // as "0807060504030201".
    for (int i = 7; i >= 0; --i) {
        out.push_back(kHex[id[i] >> 4]);
        out.push_back(kHex[id[i] & 15]);
    }
    return out;
}

// The returned views point into text, which must outlive them. "a\r\n\nb\n" gives "a", "" and "b":
// a blank line inside the text stays and counts, while blank ones at the end are dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The exact size check is what keeps the callers' indexing and fixed-offset memcpy calls within
// the decoded bytes; `what` opens each error text.
Result<std::string> decode_fixed(std::string_view line, std::size_t size, const char* what) {
    auto bytes = decode_base64(trim(line));
    if (!bytes) return std::unexpected(what + std::string(": ") + bytes.error());
    if (bytes->size() != size)
        return error_from_message(std::string(what) + ": expected " + std::to_string(size) + " bytes, got " +
                                  std::to_string(bytes->size()));
    return bytes;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
    if (!sodium_ready()) return error_from_message("libsodium could not be initialised");
    if (text.size() % 4 != 0) return error_from_message("invalid base64 text: length is not a multiple of 4");
    auto bytes = core::base64_decode(text);
    if (!bytes) return error_from_message("invalid base64 text");
    return std::move(*bytes);
}

Result<PublicKey> parse_public_key(std::string_view text) {
    auto lines = split_lines(trim(text));
    std::string_view key_line;
    if (lines.size() == 1) {
        key_line = lines[0];
    } else if (lines.size() == 2) {
        if (!lines[0].starts_with(kUntrusted))
            return error_from_message("invalid public key: the first line is not an untrusted comment");
        key_line = lines[1];
    } else {
        return error_from_message("invalid public key: expected a comment line and a key line");
    }
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key, hence the offsets 2 and 10 below.
    auto bytes = FW_TRY(decode_fixed(key_line, 42, "invalid public key"));
    if (bytes[0] != 'E' || bytes[1] != 'd') return error_from_message("unsupported public key algorithm");
    PublicKey key;
    std::memcpy(key.key_id.data(), bytes.data() + 2, 8);
    std::memcpy(key.key.data(), bytes.data() + 10, 32);
    return key;
}

Result<Signature> parse_signature(std::string_view text) {
    auto lines = split_lines(trim(text));
    // Blank lines between the four are counted as well, so a text with one is refused.
    if (lines.size() != 4)
        return error_from_message("invalid signature: expected four lines, got " + std::to_string(lines.size()));
    if (!lines[0].starts_with(kUntrusted))
        return error_from_message("invalid signature: the first line is not an untrusted comment");
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature. Only the case of the second
    // letter tells the two kinds apart.
    auto bytes = FW_TRY(decode_fixed(lines[1], 74, "invalid signature"));
    Signature sig;
    if (bytes[0] == 'E' && bytes[1] == 'D')
        sig.prehashed = true;
    else if (bytes[0] == 'E' && bytes[1] == 'd')
        sig.prehashed = false;
    else
        return error_from_message("unsupported signature algorithm");
    std::memcpy(sig.key_id.data(), bytes.data() + 2, 8);
    std::memcpy(sig.signature.data(), bytes.data() + 10, 64);
    if (!lines[2].starts_with(kTrusted))
        return error_from_message("invalid signature: the third line is not a trusted comment");
    // Kept untrimmed, because the global signature covers these exact bytes; dropping a trailing
    // space would make verify fail.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    auto global = FW_TRY(decode_fixed(lines[3], 64, "invalid global signature"));
    std::memcpy(sig.global_signature.data(), global.data(), 64);
    return sig;
}

Result<std::string> verify(const PublicKey& key, const Signature& sig, std::string_view bytes) {
    if (!sodium_ready()) return error_from_message("libsodium could not be initialised");
    // Equal ids prove nothing by themselves; the test gives a wrong key a clearer error than a
    // failed signature would.
    if (key.key_id != sig.key_id)
        return error_from_message("signature key id " + hex_id(sig.key_id) + " is different from the public key id " +
                                  hex_id(key.key_id));
    int checked;
    if (sig.prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash_state state;
        // The output length is a parameter of BLAKE2b, so init and final must get the same 64
        // bytes; a cut or shorter digest would not match what was signed.
        crypto_generichash_init(&state, nullptr, 0, sizeof digest);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        crypto_generichash_final(&state, digest, sizeof digest);
        checked = crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data());
    } else {
        checked = crypto_sign_verify_detached(
            sig.signature.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key.key.data());
    }
    if (checked != 0) return error_from_message("signature verification failed");

    // The message is the 64 raw signature bytes followed by the comment. This ties the comment to
    // this one file signature, so a comment moved over from another signature fails.
    std::string global_message(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
    global_message += sig.trusted_comment;
    if (crypto_sign_verify_detached(sig.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global_message.data()),
                                    global_message.size(), key.key.data()) != 0)
        return error_from_message("trusted comment signature verification failed");
    return sig.trusted_comment;
}

}  // namespace fw::services::update::minisign
