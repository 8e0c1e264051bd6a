// The two multipart uploads: a file attached to a task submission, and the
// publication of a cat work (four text fields, the cover picture and the
// design packed as cat.json in the 7z archive work.7z).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/client.h"

namespace fw::api {

inline constexpr const char* kEmptyFile = "文件为空";
inline constexpr const char* kInvalidFileSize = "文件大小无效";
inline constexpr const char* kInvalidWork = "作品或封面无效";
inline constexpr const char* kMissingWorkInfo = "缺少作品信息";
inline constexpr const char* kInvalidPartHeader = "文件名或类型无效";
inline constexpr const char* kInvalidBase64 = "文件内容不是有效的 base64";
inline constexpr std::size_t kMaxUploadBytes = 20'971'520;
inline constexpr std::size_t kMaxUploadReplyBytes = 1u << 20;  // the server's record of what it took
inline constexpr std::size_t kMaxCoverBytes = 300'000;
inline constexpr std::size_t kMaxWorkConfigBytes = 2'097'152;

struct FormPart {
    std::string name;
    std::string data;
    std::optional<std::string> filename;  // absent: a text field
    std::optional<std::string> type;
};

struct UploadForm {
    std::string path;
    std::vector<FormPart> parts;  // in the order they are sent
};

// Standard base64 with canonical padding.
Result<std::string> decode_base64(const std::string& text);

// The form of "upload" or "publish". A publication writes its archive in a
// fresh temporary folder that is gone again when this returns.
Result<UploadForm> upload_request(const std::string& action, const json& data);

// POSTs the form with the bearer token; answers the envelope's body.
Result<json> send_upload(const ApiState& api, const UploadForm& form, const std::string& token);

// A 7z archive at `archive` holding `file` as its only entry, named by the
// file's own name.
Status write_7z(const std::filesystem::path& archive, const std::filesystem::path& file);

}  // namespace fw::api
