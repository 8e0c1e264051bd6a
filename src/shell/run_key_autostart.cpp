/*
 * Keeps launcher entries as values under the current user's Run key, through the registry object
 * given at construction. The key is opened afresh in each call, so no handle is held between
 * calls. Reading and removing accept a missing key or value as an ordinary outcome, while writing
 * creates the key.
 */
#include "shell/run_key_autostart.h"

namespace fw::shell {

using platform::RegistryAccess;
using platform::RegistryHive;

Result<std::optional<std::string>> RunKeyAutostartStore::read(const std::string& name) {
    // A user without a Run key simply has no entry.
    auto key = registry_->open_key(RegistryHive::CurrentUser, kRunKeyPath, RegistryAccess::Read);
    if (!key) return std::optional<std::string>{};
    auto value = FW_TRY((*key)->read(name));
    if (!value) return std::optional<std::string>{};
    auto text = FW_TRY(platform::registry_value_text(*value));
    return std::optional<std::string>(std::move(text));
}

Status RunKeyAutostartStore::write(const std::string& name, const std::string& command_line) {
    auto key = FW_TRY(registry_->create_key(RegistryHive::CurrentUser, kRunKeyPath));
    return key->write(name, platform::registry_string(command_line));
}

Status RunKeyAutostartStore::remove(const std::string& name) {
    auto key = registry_->open_key(RegistryHive::CurrentUser, kRunKeyPath, RegistryAccess::ReadWrite);
    if (!key) return {};
    // Looked up first, so that removing a name that has no value succeeds without a delete being
    // tried.
    auto existing = FW_TRY((*key)->read(name));
    if (!existing) return {};
    return (*key)->remove(name);
}

}  // namespace fw::shell
