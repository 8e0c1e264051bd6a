// Cat accessories: the model (GLB) and fitting configuration of one
// accessory code, with the user's saved fitting and a model cache under
// data/vossel-accessories/<product id>/, downloads reported as
// "resource-progress" events, and shop previews that never touch the cache.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "api/client.h"

namespace fw::api {

inline constexpr const char* kAccessoryMismatch = "配件不匹配";
inline constexpr const char* kInvalidModelVersion = "配件版本无效";
inline constexpr const char* kMissingAccessoryConfig = "缺少配件配置";
inline constexpr const char* kSaveMainOnly = "仅主窗口可保存";
inline constexpr const char* kInvalidAccessoryConfig = "配件配置无效";
inline constexpr const char* kModelUrlMismatch = "模型地址不匹配";
inline constexpr const char* kAccessoryNotOwned = "未拥有该配件";
inline constexpr std::chrono::milliseconds kProgressInterval{150};

// Receives each "resource-progress" payload; an error fails the call.
using ProgressSink = std::function<Status(const json& payload)>;

// The cache folder of one product.
std::filesystem::path accessory_cache_dir(const ApiState& api, const std::string& product_id);

// {config, modelVersion, configVersion, bytes?} for `code`. `label` is the
// calling window ("pet" may load but not save).
Result<json> load_accessory(const ApiState& api, const std::string& label, const std::string& code, const json& options,
                            const ProgressSink& progress);

}  // namespace fw::api
