/*
 * Imitates the Windows registry in one JSON file, where an object under HKEY_CURRENT_USER maps
 * full key paths to their named values, each with a numeric type and its bytes in hex. open_key
 * and create_key hand out a FileKey, which holds only a path and an access flag and passes reads
 * and changes back to its FileRegistry. Each of those operations takes the mutex and loads the
 * file afresh, and a change stores the whole document again, so no contents are cached between
 * calls.
 */
#include "platform/linux/registry.h"

#include <cstdlib>

#include "core/bounded_json.h"
#include "core/posix_io.h"

namespace fw::platform::linux_ {

namespace fs = std::filesystem;

namespace {
constexpr const char* kNotFound = "The system cannot find the file specified.";
constexpr const char* kAccessDenied = "Access is denied.";
constexpr const char* kHive = "HKEY_CURRENT_USER";
// A profile of the few keys the program uses is a few kilobytes.
constexpr std::size_t kMaxRegistryFileBytes = 16u << 20;

// Folds A to Z only, independent of the locale; other letters must match byte for byte.
std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Windows ignores a leading or trailing backslash and joins runs of them.
std::string normal_key_path(std::string_view path) {
    std::string out;
    for (char c : path) {
        // Skips a backslash at the start or after another one: `\Software\\FernWick\` becomes
        // `Software\FernWick` once the loop below drops the last.
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

// The member of `object` whose name matches `name` without letter case.
json::iterator find_folded(json& object, std::string_view name) {
    // A linear scan that returns the first match. The iterator points into `object`, so the caller
    // must keep that document alive while using it.
    std::string want = fold(name);
    for (auto it = object.begin(); it != object.end(); ++it)
        if (fold(it.key()) == want) return it;
    return object.end();
}

std::string to_hex(const std::vector<std::uint8_t>& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (auto b : data) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> from_hex(const std::string& text) {
    // Two digits make one byte, so an odd length cannot be valid. Empty text is, and gives a value
    // without data.
    if (text.size() % 2) return std::nullopt;
    std::vector<std::uint8_t> out;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

// What load returns while no file exists; it reaches the disk only with the first store. Parents
// are listed separately because keys are flat paths, not nested objects.
json fresh_profile() {
    json keys = json::object();
    for (const char* key : {"Control Panel", "Control Panel\\Cursors", "Software", "Software\\Microsoft",
                            "Software\\Microsoft\\Accessibility"})
        keys[key] = json::object();
    return json{{kHive, keys}};
}

class FileKey : public RegistryKey {
public:
    // Sharing ownership keeps the registry alive for as long as a key is open.
    FileKey(std::shared_ptr<FileRegistry> owner, std::string key, bool writable)
        : owner_(std::move(owner)), key_(std::move(key)), writable_(writable) {}

    Result<std::optional<RegistryValue>> read(std::string_view name) override { return owner_->read_value(key_, name); }
    Status write(std::string_view name, const RegistryValue& value) override {
        // Access is fixed when the key is opened, and a read-only key is refused before the file
        // is touched.
        if (!writable_) return error_from_message(kAccessDenied);
        return owner_->write_value(key_, name, value);
    }
    Status remove(std::string_view name) override {
        if (!writable_) return error_from_message(kAccessDenied);
        return owner_->remove_value(key_, name);
    }

private:
    std::shared_ptr<FileRegistry> owner_;
    std::string key_;
    bool writable_;
};
}  // namespace

FileRegistry::FileRegistry(fs::path file) : file_(std::move(file)) {}

// Neither load nor store locks. Callers hold mutex_ across both, or two threads could load the
// same document and the later store would drop the other's change.
Result<json> FileRegistry::load() const {
    // Read on the UI thread (every state refresh asks for the pointer size):
    // a FIFO or a device in the file's place must not hold it.
    auto bytes = core::read_regular_file(file_, kMaxRegistryFileBytes);
    if (!bytes) {
        switch (bytes.error().problem) {
            // Only a missing file counts as a fresh profile. If the other problems did too, the
            // next write would replace a file that merely could not be read.
            case core::FileProblem::Missing: return fresh_profile();
            case core::FileProblem::NotRegular:
            case core::FileProblem::TooLarge: return error_from_message("注册表文件损坏：" + file_.string());
            case core::FileProblem::System: return error_from_message("无法读取注册表文件：" + file_.string());
        }
    }
    auto doc = core::parse_json_bounded(*bytes, core::JsonBounds{});
    if (!doc || !doc->is_object()) return error_from_message("注册表文件损坏：" + file_.string());
    // Callers index the hive and search it as an object, so a document without one gets an empty
    // one here.
    if (!doc->contains(kHive) || !(*doc)[kHive].is_object()) (*doc)[kHive] = json::object();
    return std::move(*doc);
}

Status FileRegistry::store(const json& doc) const {
    std::string text = doc.dump();
    // The same limit load applies: a larger file could be written but never read back.
    if (text.size() > kMaxRegistryFileBytes) return error_from_message("注册表文件过大：" + file_.string());
    return core::write_file_atomic(file_, text);
}

Result<std::unique_ptr<RegistryKey>> FileRegistry::open_key(RegistryHive, std::string_view path,
                                                            RegistryAccess access) {
    std::lock_guard lock(mutex_);
    json doc = FW_TRY(load());
    std::string key = normal_key_path(path);
    auto it = find_folded(doc[kHive], key);
    if (it == doc[kHive].end()) return error_from_message(kNotFound);
    // it.key() passes on the spelling found in the file, not the caller's.
    return std::unique_ptr<RegistryKey>(
        std::make_unique<FileKey>(shared_from_this(), it.key(), access == RegistryAccess::ReadWrite));
}

Result<std::unique_ptr<RegistryKey>> FileRegistry::create_key(RegistryHive, std::string_view path) {
    std::lock_guard lock(mutex_);
    json doc = FW_TRY(load());
    std::string key = normal_key_path(path);
    auto it = find_folded(doc[kHive], key);
    if (it == doc[kHive].end()) {
        // Creating a key creates its parents, as Windows does.
        std::string prefix;
        std::size_t start = 0;
        while (true) {
            // `Software\FernWick\Cursor` yields the prefixes `Software`, `Software\FernWick` and
            // the full path, where sep is npos and the loop ends.
            std::size_t sep = key.find('\\', start);
            prefix = key.substr(0, sep);
            // The folded lookup stops an existing `software` from gaining a twin that differs only
            // in letter case.
            if (find_folded(doc[kHive], prefix) == doc[kHive].end()) doc[kHive][prefix] = json::object();
            if (sep == std::string::npos) break;
            start = sep + 1;
        }
        FW_TRY_VOID(store(doc));
        // `it` still holds the end from the first lookup, so the new key has to be found before
        // it.key() is used.
        it = find_folded(doc[kHive], key);
    }
    return std::unique_ptr<RegistryKey>(std::make_unique<FileKey>(shared_from_this(), it.key(), true));
}

Result<std::optional<RegistryValue>> FileRegistry::read_value(const std::string& key, std::string_view name) {
    std::lock_guard lock(mutex_);
    json doc = FW_TRY(load());
    auto k = find_folded(doc[kHive], key);
    // The key existed when the handle was opened, but the file is read anew each time and may have
    // lost it since.
    if (k == doc[kHive].end()) return error_from_message("The configuration registry key is invalid.");
    auto v = find_folded(*k, name);
    // A value that is not there is a success with an empty optional, unlike in remove_value, where
    // it is an error.
    if (v == k->end()) return std::optional<RegistryValue>{};
    const json& entry = *v;
    // The file can be edited by hand, so the shape is checked before get: a type of -1 or "1" is
    // reported as damage.
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_number_unsigned() ||
        !entry.contains("data") || !entry["data"].is_string())
        return error_from_message("注册表文件损坏：" + file_.string());
    auto bytes = from_hex(entry["data"].get<std::string>());
    if (!bytes) return error_from_message("注册表文件损坏：" + file_.string());
    return std::optional<RegistryValue>(RegistryValue{entry["type"].get<std::uint32_t>(), std::move(*bytes)});
}

Status FileRegistry::write_value(const std::string& key, std::string_view name, const RegistryValue& value) {
    std::lock_guard lock(mutex_);
    json doc = FW_TRY(load());
    auto k = find_folded(doc[kHive], key);
    if (k == doc[kHive].end()) return error_from_message("The configuration registry key is invalid.");
    std::string stored_name(name);
    if (auto v = find_folded(*k, name); v != k->end()) {
        // Keeps the stored spelling: writing `ARROW` over an existing `Arrow` updates that member
        // and adds no second one.
        stored_name = v.key();
    }
    json entry = {{"type", value.type}, {"data", to_hex(value.data)}};
    // For a human reader of the file; ignored when read back.
    if (value.type == kRegSz || value.type == kRegExpandSz) {
        if (auto text = registry_value_text(value)) entry["text"] = *text;
    } else if (auto number = registry_value_dword(value)) {
        entry["text"] = *number;
    }
    (*k)[stored_name] = entry;
    return store(doc);
}

Status FileRegistry::remove_value(const std::string& key, std::string_view name) {
    std::lock_guard lock(mutex_);
    json doc = FW_TRY(load());
    auto k = find_folded(doc[kHive], key);
    if (k == doc[kHive].end()) return error_from_message("The configuration registry key is invalid.");
    auto v = find_folded(*k, name);
    if (v == k->end()) return error_from_message(kNotFound);
    k->erase(v);
    return store(doc);
}

fs::path default_registry_file() {
    if (const char* env = std::getenv("FERNWICK_REGISTRY_FILE"); env && *env) return fs::path(env);
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".config";
    } else {
        base = fs::temp_directory_path();
    }
    return base / "fernwick" / "registry.json";
}

}  // namespace fw::platform::linux_

namespace fw::platform {

std::shared_ptr<Registry> system_registry() {
    // Initialised once, even if threads race to the first call. All callers share this object and
    // so its mutex, and shared_from_this needs it to be owned by a shared_ptr.
    static std::shared_ptr<Registry> registry = std::make_shared<linux_::FileRegistry>(linux_::default_registry_file());
    return registry;
}

}  // namespace fw::platform
