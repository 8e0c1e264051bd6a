// The current user's registry as the rest of the core sees it: keys under a
// hive, opened by path, holding typed values. Values travel as the raw bytes
// and type number Windows stores, so a value read and written back is kept
// exactly, whatever its type. Key paths and value names are UTF-8; the empty
// value name is the key's unnamed default value.
//
// Backends: platform/windows/registry.cpp (Win32), platform/linux/registry.cpp
// (a file-backed stand-in); tests use tests/native/support/fake_registry.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace fw::platform {

enum class RegistryHive { CurrentUser };

// Value types, numbered as Windows numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

struct RegistryValue {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> data;
    bool operator==(const RegistryValue&) const = default;
};

enum class RegistryAccess { Read, ReadWrite };

class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // The value, or nullopt when the key has no value of that name.
    virtual Result<std::optional<RegistryValue>> read(std::string_view name) = 0;
    virtual Status write(std::string_view name, const RegistryValue& value) = 0;
    virtual Status remove(std::string_view name) = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Opens an existing key; fails with the system's text when it is missing.
    virtual Result<std::unique_ptr<RegistryKey>> open_key(RegistryHive hive, std::string_view path,
                                                          RegistryAccess access) = 0;
    // Opens a key with full access, creating it and its missing parents.
    virtual Result<std::unique_ptr<RegistryKey>> create_key(RegistryHive hive, std::string_view path) = 0;
};

// The process's registry: Win32 on Windows, the file-backed stand-in elsewhere.
std::shared_ptr<Registry> system_registry();

// A string value: UTF-16LE with a terminating NUL, of type REG_SZ or REG_EXPAND_SZ.
RegistryValue registry_string(std::string_view utf8, std::uint32_t type = kRegSz);
RegistryValue registry_dword(std::uint32_t value);

// The text of a REG_SZ / REG_EXPAND_SZ value as stored (nothing expanded, one
// trailing NUL dropped); any other type fails.
Result<std::string> registry_value_text(const RegistryValue& value);
// A REG_DWORD value; any other type or size fails.
Result<std::uint32_t> registry_value_dword(const RegistryValue& value);

// Text conversion used by the backends (invalid sequences become U+FFFD).
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace fw::platform
