// The registry through Win32: RegOpenKeyExW / RegCreateKeyExW,
// RegQueryValueExW, RegSetValueExW, RegDeleteValueW, RegCloseKey. Failures
// answer the system's own message for the error code.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/windows/error_text.h"

namespace fw::platform::win {

namespace {

// wchar_t is 16 bits on Windows, so each UTF-16 unit is copied over unchanged, surrogate pairs
// included.
std::wstring wide(std::string_view utf8) {
    std::u16string s = utf8_to_utf16(utf8);
    return std::wstring(s.begin(), s.end());
}

HKEY hive_handle(RegistryHive hive) {
    switch (hive) {
        case RegistryHive::CurrentUser: return HKEY_CURRENT_USER;
    }
    // Reached only by a value outside the listed enumerators.
    return HKEY_CURRENT_USER;
}

// Owns an open key handle and closes it in the destructor. Copying is deleted because two copies
// would close the same handle twice.
class Win32Key : public RegistryKey {
public:
    explicit Win32Key(HKEY key) : key_(key) {}
    ~Win32Key() override { RegCloseKey(key_); }
    Win32Key(const Win32Key&) = delete;
    Win32Key& operator=(const Win32Key&) = delete;

    // Asks for the size first, then for the data. The value can change between the two calls, so a
    // grown one starts over, four tries in all before ERROR_MORE_DATA is returned. A missing value
    // is an empty optional rather than an error, at either call.
    Result<std::optional<RegistryValue>> read(std::string_view name) override {
        std::wstring value_name = wide(name);
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD type = 0;
            DWORD size = 0;
            LSTATUS rc = RegQueryValueExW(key_, value_name.c_str(), nullptr, &type, nullptr, &size);
            if (rc == ERROR_FILE_NOT_FOUND) return std::optional<RegistryValue>{};
            if (rc != ERROR_SUCCESS) return error_from_message(windows_error_text(rc));
            std::vector<BYTE> data(size);
            rc =
                RegQueryValueExW(key_, value_name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
            if (rc == ERROR_MORE_DATA) continue;  // the value grew meanwhile
            if (rc == ERROR_FILE_NOT_FOUND) return std::optional<RegistryValue>{};
            if (rc != ERROR_SUCCESS) return error_from_message(windows_error_text(rc));
            // The second call sets size to the bytes it really delivered: a value that shrank from
            // 40 to 12 bytes keeps 12.
            data.resize(size);
            return std::optional<RegistryValue>(
                RegistryValue{static_cast<std::uint32_t>(type), std::vector<std::uint8_t>(data.begin(), data.end())});
        }
        return error_from_message(windows_error_text(ERROR_MORE_DATA));
    }

    // Type and bytes go in as given. For string types the registry expects the data to include the
    // terminating NUL, so the caller has to supply it.
    Status write(std::string_view name, const RegistryValue& value) override {
        std::wstring value_name = wide(name);
        LSTATUS rc = RegSetValueExW(key_, value_name.c_str(), 0, static_cast<DWORD>(value.type),
                                    value.data.empty() ? nullptr : reinterpret_cast<const BYTE*>(value.data.data()),
                                    static_cast<DWORD>(value.data.size()));
        if (rc != ERROR_SUCCESS) return error_from_message(windows_error_text(rc));
        return {};
    }

    // Unlike read, a missing value is an error here, with the system's text for
    // ERROR_FILE_NOT_FOUND.
    Status remove(std::string_view name) override {
        std::wstring value_name = wide(name);
        LSTATUS rc = RegDeleteValueW(key_, value_name.c_str());
        if (rc != ERROR_SUCCESS) return error_from_message(windows_error_text(rc));
        return {};
    }

private:
    HKEY key_;
};

class Win32Registry : public Registry {
public:
    Result<std::unique_ptr<RegistryKey>> open_key(RegistryHive hive, std::string_view path,
                                                  RegistryAccess access) override {
        HKEY key = nullptr;
        // KEY_READ alone doesn't allow setting or deleting values; write and remove need the
        // KEY_SET_VALUE that ReadWrite adds.
        REGSAM sam = KEY_READ | (access == RegistryAccess::ReadWrite ? KEY_SET_VALUE : 0);
        LSTATUS rc = RegOpenKeyExW(hive_handle(hive), wide(path).c_str(), 0, sam, &key);
        // A key that doesn't exist ends here as an error; create_key is the call that makes one.
        // Win32Key takes over the handle only after success, so its destructor has a real key to
        // close.
        if (rc != ERROR_SUCCESS) return error_from_message(windows_error_text(rc));
        return std::unique_ptr<RegistryKey>(std::make_unique<Win32Key>(key));
    }

    Result<std::unique_ptr<RegistryKey>> create_key(RegistryHive hive, std::string_view path) override {
        HKEY key = nullptr;
        // Opens the key when it already exists, otherwise creates it along with missing parents.
        // REG_OPTION_NON_VOLATILE keeps it across restarts.
        LSTATUS rc = RegCreateKeyExW(hive_handle(hive), wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) return error_from_message(windows_error_text(rc));
        return std::unique_ptr<RegistryKey>(std::make_unique<Win32Key>(key));
    }
};

}  // namespace

}  // namespace fw::platform::win

namespace fw::platform {

// One instance serves all callers. It is made on the first call, and the language makes that
// initialization happen once even with several threads.
std::shared_ptr<Registry> system_registry() {
    static std::shared_ptr<Registry> registry = std::make_shared<win::Win32Registry>();
    return registry;
}

}  // namespace fw::platform
