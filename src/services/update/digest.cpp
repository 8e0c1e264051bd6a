#include "services/update/digest.h"

#include <openssl/evp.h>

#include <array>

namespace fw::services::update {

// OpenSSL's EVP digest uses the processor's SHA extensions where it has
// them; the installer and the running executable are hashed whole, so this
// sits on the delta path's critical time.
std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

}  // namespace fw::services::update
