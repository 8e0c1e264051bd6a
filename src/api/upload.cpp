/*
 * Builds multipart forms from base64 input and posts them. upload_request decodes and checks the
 * data and, for a publication, packs the design into a 7z archive through a temporary folder. The
 * finished form holds all its bytes in memory, so send_upload needs no files and only turns the
 * parts into libcurl's structures, performs the transfer and reads the reply. Errors at each stage
 * return early, with guards releasing the folder and the library handles.
 */
#include "api/upload.h"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <sodium.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "api/transfer_failure.h"
#include "core/base64.h"
#include "storage/temp_path.h"

namespace fw::api {

Result<std::string> decode_base64(const std::string& text) {
    // sodium_init answers 1 when the library is already set up, so only a negative value is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0) return error_from_message("无法初始化加密库");
    auto bytes = core::base64_decode(text);
    if (!bytes) return error_from_message(kInvalidBase64);
    return std::move(*bytes);
}

namespace {

// libcurl writes part names and types into the part headers as they stand:
// a line break or a quote there would forge headers of its own.
bool safe_header_text(const std::string& text) {
    // The NUL test matters because names and types are later passed as C strings, which would end
    // at it.
    return text.find_first_of("\r\n\"") == std::string::npos && text.find('\0') == std::string::npos;
}

// A missing member and one of another type look the same to the caller, which then picks a default
// or refuses.
std::optional<std::string> text_member(const json& data, const char* name) {
    auto found = data.find(name);
    if (found == data.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string archive_text(archive* a) {
    const char* text = archive_error_string(a);
    return text && *text ? text : "无法写入作品压缩包";
}

Result<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error_from_message("无法读取 " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return error_from_message("无法读取 " + path.string());
    return out.str();
}

Status write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also catches a late write error. A failed open
    // is caught there too, as the stream stays in its failed state.
    out.close();
    if (!out) return error_from_message("无法写入 " + path.string());
    return ok();
}

Result<std::string> pack_work(const std::string& config_text) {
    auto temp = FW_TRY(storage::TempDir::create(std::filesystem::temp_directory_path()));
    const auto config = temp.path() / "cat.json";
    const auto archive = temp.path() / "work.7z";
    FW_TRY_VOID(write_file(config, config_text));
    FW_TRY_VOID(write_7z(archive, config));
    // The result is a copy in memory, made before temp is destroyed.
    return read_file(archive);
    // the temporary folder and both files go with `temp`
}

}  // namespace

Status write_7z(const std::filesystem::path& archive_path, const std::filesystem::path& file) {
    std::string bytes = FW_TRY(read_file(file));
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    archive* a = writer.get();
    if (!a) return error_from_message("无法写入作品压缩包");
    if (archive_write_set_format_7zip(a) != ARCHIVE_OK) return error_from_message(archive_text(a));
    if (archive_write_open_filename(a, archive_path.c_str()) != ARCHIVE_OK) return error_from_message(archive_text(a));
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    // Only the last path component is stored, so cat.json unpacks without the temporary folder's
    // path.
    archive_entry_set_pathname(entry.get(), file.filename().c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size has to be known before the header is written, which is why the whole file is read
    // first.
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) return error_from_message(archive_text(a));
    if (archive_write_data(a, bytes.data(), bytes.size()) < 0) return error_from_message(archive_text(a));
    // Finishing the archive can itself fail. Left to the deleter, that result would be lost and a
    // broken file reported as written.
    if (archive_write_close(a) != ARCHIVE_OK) return error_from_message(archive_text(a));
    return ok();
}

Result<UploadForm> upload_request(const std::string& action, const json& data) {
    auto encoded = data.is_object() ? text_member(data, "bytes") : std::nullopt;
    if (!encoded) return error_from_message(kEmptyFile);
    std::string bytes = FW_TRY(decode_base64(*encoded));
    // The limit applies to the decoded bytes, not to the base64 text, which is about a third
    // longer.
    if (bytes.empty() || bytes.size() > kMaxUploadBytes) return error_from_message(kInvalidFileSize);

    UploadForm form;
    if (action == "upload") {
        std::string name = text_member(data, "name").value_or("upload");
        std::string type = text_member(data, "type").value_or("application/octet-stream");
        if (!safe_header_text(name) || !safe_header_text(type)) return error_from_message(kInvalidPartHeader);
        form.path = "/file/upload";
        form.parts.push_back({"file", std::move(bytes), std::move(name), std::move(type)});
        form.parts.push_back({"bizType", "task-submission", std::nullopt, std::nullopt});
        return form;
    }

    // Any action other than "upload" is handled as a publication from here on.
    std::string config_text;
    try {
        // dump() throws when a string is not valid UTF-8; the catch turns that into an ordinary
        // error result.
        config_text = (data.contains("config") ? data["config"] : json(nullptr)).dump();
    } catch (const json::exception& e) {
        return error_from_message(e.what());
    }
    // Compares the first four bytes of the PNG signature. The size test comes first to keep the
    // indexing in range, and the cast is needed because 137 is negative in a signed char.
    const bool png = bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 137 && bytes[1] == 'P' &&
                     bytes[2] == 'N' && bytes[3] == 'G';
    // The cover limit is tighter than the one above: a picture of 400,000 bytes passes there and
    // fails here.
    if (config_text.size() > kMaxWorkConfigBytes || bytes.size() > kMaxCoverBytes || !png)
        return error_from_message(kInvalidWork);
    // the text fields are checked before anything touches the disk
    std::vector<FormPart> fields;
    for (const char* name : {"sourceId", "name", "description", "pricePoints"}) {
        // The value must be a JSON string: pricePoints as "5" is accepted, as the number 5 it is
        // refused.
        auto value = text_member(data, name);
        if (!value) return error_from_message(kMissingWorkInfo);
        fields.push_back({name, std::move(*value), std::nullopt, std::nullopt});
    }
    std::string archive = FW_TRY(pack_work(config_text));
    form.path = "/fern-wick/cat-works";
    form.parts = std::move(fields);
    form.parts.push_back({"cover", std::move(bytes), "cover.png", "image/png"});
    form.parts.push_back({"archive", std::move(archive), "work.7z", "application/x-7z-compressed"});
    return form;
}

Result<json> send_upload(const ApiState& api, const UploadForm& form, const std::string& token) {
    CURL* curl = api.http().new_handle();
    if (!curl) return error_from_message("无法创建网络请求");
    // Owns the handle from here on, so every early return below cleans it up.
    std::unique_ptr<CURL, void (*)(CURL*)> guard(curl, curl_easy_cleanup);
    std::unique_ptr<curl_mime, void (*)(curl_mime*)> mime(curl_mime_init(curl), curl_mime_free);
    for (const FormPart& part : form.parts) {
        curl_mimepart* p = curl_mime_addpart(mime.get());
        CURLcode code = curl_mime_name(p, part.name.c_str());
        // The explicit size lets pictures and archives contain NUL bytes; libcurl copies the data
        // into the part.
        if (code == CURLE_OK) code = curl_mime_data(p, part.data.data(), part.data.size());
        if (code == CURLE_OK && part.filename) code = curl_mime_filename(p, part.filename->c_str());
        if (code == CURLE_OK && part.type) code = curl_mime_type(p, part.type->c_str());
        if (code != CURLE_OK) return error_from_message(curl_easy_strerror(code));
    }

    const std::string url = api.base_url() + form.path;
    char detail[CURL_ERROR_SIZE] = {0};
    BoundedReply reply(kMaxUploadReplyBytes);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // Makes a status of 400 or more end the transfer with CURLE_HTTP_RETURNED_ERROR, which the
    // branch after the transfer relies on.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    reply.collect_into(curl);
    // An empty value removes the header, so libcurl does not wait for a 100 Continue before
    // sending a large body.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    std::string auth = bearer_header(token, true);
    if (!auth.empty()) headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> header_guard(headers, curl_slist_free_all);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_HTTP_RETURNED_ERROR)
        return error_from_message("HTTP 状态错误 " + std::to_string(status) + "：" + url);
    // Asked before the general check, so that the collector's own explanation takes precedence
    // over libcurl's code.
    if (auto ours = reply.failure_text(code)) return error_from_message(*ours);
    if (code != CURLE_OK) return error_from_message(transfer_failure_message(curl, code, detail, url));
    return read_api_reply(api, token, reply.body, "POST " + form.path);
}

}  // namespace fw::api
