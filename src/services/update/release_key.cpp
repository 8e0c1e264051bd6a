/*
 * Keeps the key text in one process-wide place: an override when one is set, the embedded macro
 * otherwise. Both functions lock the same mutex, so a key can be replaced while another thread
 * asks for it.
 */
#include "services/update/release_key.h"

#include <mutex>

#ifndef FW_RELEASE_PUBLIC_KEY
// minisign public key B7175BB904524F42 (the FernWick project release key)
#define FW_RELEASE_PUBLIC_KEY                                                                          \
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjcxNzVCQjkwNDUyNEY0MgpSV1JDVDFJRXVWc1h0MUVX" \
    "KzlwaXlFYTNxVzhMaHgwek04NFZscTRwbU9KUmJ6NlRPWkVyRGl0Two="
#endif

namespace fw::services::update {

namespace {
std::mutex key_mutex;
std::optional<std::string> key_override;
}  // namespace

std::string release_public_key() {
    std::lock_guard lock(key_mutex);
    // The caller gets its own copy, made under the lock, so a later override does not change it.
    return key_override ? *key_override : std::string(FW_RELEASE_PUBLIC_KEY);
}

void set_release_public_key(std::optional<std::string> base64_key_file) {
    std::lock_guard lock(key_mutex);
    key_override = std::move(base64_key_file);
}

}  // namespace fw::services::update
