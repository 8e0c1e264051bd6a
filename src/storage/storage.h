// The settings document config/vossel-preview.json: four sections ("app",
// "pet", "widget", "workshop") held in memory behind one mutex. After start-up
// the in-memory copy is authoritative; every change is written to the file
// first and becomes visible only once the write succeeded.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <cstdint>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace fw::storage {

inline constexpr const char* kUnknownDocument = "无法识别 Vossel 配置，已停止写入";
inline constexpr const char* kPatchNotObject = "配置必须是对象";
inline constexpr const char* kUnknownSection = "未知配置项";
inline constexpr const char* kStaleRevision = "草稿已被其他编辑更新，请重新读取。";
inline constexpr const char* kInvalidRevision = "版本号无效";
inline constexpr const char* kInvalidDraft = "草稿格式无效";
inline constexpr const char* kRevisionExhausted = "版本号超限";
inline constexpr std::size_t kMaxWorks = 100;

class Storage {
public:
    Storage(std::filesystem::path data_dir, json document);

    const std::filesystem::path& data_dir() const { return data_dir_; }
    std::filesystem::path settings_path() const;
    std::filesystem::path products_dir() const;

    // A copy of the member `name` of the document; null when there is none.
    json read_section(std::string_view name) const;

    // "app", "pet", "widget": shallow merge (a member set to null is stored as
    // null). "workshop": replaced whole under the revision rule. Answers a copy
    // of the changed section. A failed patch leaves file and memory unchanged.
    Result<json> patch_section(std::string_view name, const json& patch);

private:
    const std::filesystem::path data_dir_;
    mutable std::mutex mutex_;  // held from the copy through the file write
    json document_;
};

// Reads (or, when missing, assembles from the earlier layout's files) the
// settings document of data directory `data_dir`, after migrating the earlier
// skin folder when config/vossel-skin.json does not exist.
Result<std::shared_ptr<Storage>> open_storage(const std::filesystem::path& data_dir);

// The workshop revision counter: a non-empty run of decimal digits with an
// optional single leading '+', fitting in 64 bits.
std::optional<std::uint64_t> parse_revision(const json& value);

}  // namespace fw::storage
