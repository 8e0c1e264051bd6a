// The registry on Linux: a file-backed stand-in for the current user's
// Windows registry. It keeps every value with its type and exact bytes
// (REG_SZ, REG_EXPAND_SZ, REG_DWORD, raw bytes of any other type), matches key
// paths and value names without regard to ASCII letter case as Windows does,
// and answers Windows' own texts for missing keys and values. A missing file
// reads as a fresh profile in which the keys the core uses exist and are
// empty. Each change is written at once (temporary file, then rename).
#pragma once

#include <filesystem>
#include <mutex>

#include "core/json.h"
#include "platform/registry.h"

namespace fw::platform::linux_ {

class FileRegistry : public Registry, public std::enable_shared_from_this<FileRegistry> {
public:
    explicit FileRegistry(std::filesystem::path file);

    Result<std::unique_ptr<RegistryKey>> open_key(RegistryHive hive, std::string_view path,
                                                  RegistryAccess access) override;
    Result<std::unique_ptr<RegistryKey>> create_key(RegistryHive hive, std::string_view path) override;

    const std::filesystem::path& file() const { return file_; }

    // Used by the key handles.
    Result<std::optional<RegistryValue>> read_value(const std::string& key, std::string_view name);
    Status write_value(const std::string& key, std::string_view name, const RegistryValue& value);
    Status remove_value(const std::string& key, std::string_view name);

private:
    Result<json> load() const;
    Status store(const json& doc) const;

    std::filesystem::path file_;
    std::mutex mutex_;
};

// Where the stand-in lives: $FERNWICK_REGISTRY_FILE when set and not empty,
// else $XDG_CONFIG_HOME/fernwick/registry.json (~/.config when unset).
std::filesystem::path default_registry_file();

}  // namespace fw::platform::linux_
