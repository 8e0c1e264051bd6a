// An in-memory registry for tests, with failures injected on purpose: the
// n-th change (write or remove, counted from 1 across all keys) fails, a key
// refuses to open, a value refuses to be read. Key paths and value names
// match without ASCII letter case, as Windows matches them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/cursor/system_calls.h"
#include "platform/registry.h"

namespace fw::test {

// Must be owned by a shared_ptr, because open_key and create_key call shared_from_this, which
// throws otherwise. The handles they return work on this object's one map, so a write through one
// handle is seen by the others and by get. The hive is ignored: the same path under two hives is
// the same key.
class FakeRegistry : public platform::Registry, public std::enable_shared_from_this<FakeRegistry> {
public:
    using Values = std::map<std::string, platform::RegistryValue>;  // folded name -> value

    FakeRegistry() {
        // Indexing the map creates the key with no values. These two exist from the start because
        // open_key fails on a path that is not in the map.
        keys_[fold("Control Panel\\Cursors")];
        keys_[fold("Software\\Microsoft\\Accessibility")];
    }

    // --- setting up and looking ---
    void set(const std::string& key, const std::string& name, platform::RegistryValue value) {
        std::lock_guard lock(mutex_);
        // Creates the key if needed, and does not count as a change.
        keys_[fold(key)][fold(name)] = std::move(value);
    }
    // A missing key and a missing value both give nullopt.
    std::optional<platform::RegistryValue> get(const std::string& key, const std::string& name) const {
        std::lock_guard lock(mutex_);
        auto k = keys_.find(fold(key));
        if (k == keys_.end()) return std::nullopt;
        auto v = k->second.find(fold(name));
        if (v == k->second.end()) return std::nullopt;
        return v->second;
    }
    void erase_key(const std::string& key) {
        std::lock_guard lock(mutex_);
        keys_.erase(fold(key));
    }
    Values values(const std::string& key) const {
        std::lock_guard lock(mutex_);
        auto k = keys_.find(fold(key));
        return k == keys_.end() ? Values{} : k->second;
    }

    // --- failures ---
    void fail_change_at(int n) { fail_change_at_ = n; }  // 0 = never
    void fail_open(const std::string& key) { refuse_open_.insert(fold(key)); }
    void fail_create(const std::string& key) { refuse_create_.insert(fold(key)); }
    // Matches by value name alone, so the value is unreadable under every key.
    void fail_read(const std::string& name) { refuse_read_.insert(fold(name)); }
    // Includes the change that was made to fail, but not attempts through a read-only handle.
    int changes() const { return changes_; }

    Result<std::unique_ptr<platform::RegistryKey>> open_key(platform::RegistryHive, std::string_view path,
                                                            platform::RegistryAccess access) override {
        std::lock_guard lock(mutex_);
        std::string key = fold(path);
        // Checked before existence, so a refused key reports denied access even if it was never
        // created.
        if (refuse_open_.count(key)) return error_from_message("Access is denied.");
        if (!keys_.count(key)) return error_from_message("The system cannot find the file specified.");
        return std::unique_ptr<platform::RegistryKey>(
            std::make_unique<Key>(shared_from_this(), key, access == platform::RegistryAccess::ReadWrite));
    }

    Result<std::unique_ptr<platform::RegistryKey>> create_key(platform::RegistryHive, std::string_view path) override {
        std::lock_guard lock(mutex_);
        std::string key = fold(path);
        if (refuse_create_.count(key)) return error_from_message("Access is denied.");
        // Adds the key only if it is new; an existing key keeps its values.
        keys_[key];
        return std::unique_ptr<platform::RegistryKey>(std::make_unique<Key>(shared_from_this(), key, true));
    }

    // Changes A to Z only and leaves other bytes alone, so UTF-8 text stays intact. "Control
    // Panel" becomes "control panel".
    static std::string fold(std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

private:
    // Keeps the folded path rather than a reference into the map, so erase_key cannot leave it
    // dangling. Its shared_ptr keeps the registry alive as long as the handle.
    class Key : public platform::RegistryKey {
    public:
        Key(std::shared_ptr<FakeRegistry> owner, std::string key, bool writable)
            : owner_(std::move(owner)), key_(std::move(key)), writable_(writable) {}

        Result<std::optional<platform::RegistryValue>> read(std::string_view name) override {
            std::lock_guard lock(owner_->mutex_);
            if (owner_->refuse_read_.count(fold(name))) return error_from_message("Access is denied.");
            auto& values = owner_->keys_[key_];
            auto it = values.find(fold(name));
            // A value that is not there is a success with an empty optional, unlike a refused
            // read, which is an error.
            if (it == values.end()) return std::optional<platform::RegistryValue>{};
            return std::optional<platform::RegistryValue>(it->second);
        }
        Status write(std::string_view name, const platform::RegistryValue& value) override {
            std::lock_guard lock(owner_->mutex_);
            // Comes before the map is touched, so a failed change leaves the old value in place.
            FW_TRY_VOID(owner_->count_change(writable_));
            owner_->keys_[key_][fold(name)] = value;
            return {};
        }
        Status remove(std::string_view name) override {
            std::lock_guard lock(owner_->mutex_);
            FW_TRY_VOID(owner_->count_change(writable_));
            auto& values = owner_->keys_[key_];
            // Removing a name that does not exist fails, yet it has already been counted as a
            // change.
            if (!values.erase(fold(name))) return error_from_message("The system cannot find the file specified.");
            return {};
        }

    private:
        std::shared_ptr<FakeRegistry> owner_;
        std::string key_;
        bool writable_;
    };

    // The caller must hold mutex_. The counter runs from construction and is compared for
    // equality, so with fail_change_at(2) the first change passes, the second fails and the third
    // passes again.
    Status count_change(bool writable) {
        if (!writable) return error_from_message("Access is denied.");
        ++changes_;
        if (fail_change_at_ && changes_ == fail_change_at_) return error_from_message("注入的注册表写入失败");
        return {};
    }

    // Mutable so that the const lookups can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, Values> keys_;
    int fail_change_at_ = 0;
    int changes_ = 0;
    std::set<std::string> refuse_open_, refuse_create_, refuse_read_;
};

// Cursor system calls that record what was asked and fail on request.
class FakeCursorCalls : public platform::cursor::CursorSystemCalls {
public:
    bool reload_cursors() override {
        // Counted and logged even when the reload is set to be refused.
        ++reloads;
        order.push_back("reload");
        return !refuse_reload;
    }
    json own_pointer_theme() override { return own_theme; }
    void keep_pointer_theme(const json& theme) override {
        kept.push_back(theme);
        order.push_back("keep");
    }
    Status set_pointer_size(std::uint32_t pixels) override {
        // A failing call returns before recording, so sizes holds accepted sizes only.
        if (fail_size) return error_from_message("参数错误。");
        sizes.push_back(pixels);
        return {};
    }
    int reloads = 0;
    std::vector<std::uint32_t> sizes;
    bool refuse_reload = false;
    bool fail_size = false;
    json own_theme = nullptr;  // what own_pointer_theme answers
    std::vector<json> kept;    // what keep_pointer_theme was given
    // One log for reloads and keeps, so a test can check which came first; size changes are not in
    // it.
    std::vector<std::string> order;
};

}  // namespace fw::test
