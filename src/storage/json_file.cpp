/*
 * Reads files as JSON objects and writes JSON values, with bounds on size and depth in both
 * directions. The two readers differ in how they open a file and word its failures, then share one
 * parsing step. The JSON writer checks depth first and size last, both before the disk is touched,
 * so a refused value leaves the target as it was.
 */
#include "storage/json_file.h"

#include <string>

#include "core/posix_io.h"

namespace fw::storage {

namespace fs = std::filesystem;

namespace {

std::string damaged(const fs::path& path) { return std::string(kDamagedFile) + path.string(); }

// The text as a JSON object within the depth bound, or "配置文件损坏：".
Result<json> parse_object(const std::string& bytes, const fs::path& path) {
    auto value = core::parse_json_bounded(bytes, core::JsonBounds{});
    // Valid JSON is not enough: a file holding `[1]` parses but is reported as damaged, because
    // callers are promised an object.
    if (!value || !value->is_object()) return error_from_message(damaged(path));
    return std::move(*value);
}

}  // namespace

Result<json> read_json_file(const fs::path& path, std::size_t limit) {
    auto bytes = core::read_regular_file(path, limit);
    if (!bytes) {
        switch (bytes.error().problem) {
            case core::FileProblem::Missing: return json::object();
            case core::FileProblem::NotRegular:
            case core::FileProblem::TooLarge: return error_from_message(damaged(path));
            case core::FileProblem::System: return error_from_message(core::errno_text(bytes.error().error));
        }
    }
    return parse_object(*bytes, path);
}

Result<json> read_plain_json_file(const fs::path& path, std::size_t limit) {
    auto bytes = core::read_regular_file(path, limit, /*follow_links=*/false);
    if (!bytes) {
        switch (bytes.error().problem) {
            case core::FileProblem::Missing: return json::object();
            case core::FileProblem::NotRegular: return error_from_message(std::string(kNotPlainFile) + path.string());
            case core::FileProblem::TooLarge: return error_from_message(std::string(kFileTooLarge) + path.string());
            case core::FileProblem::System:
                // a folder in the file's place is no plain file either
                if (bytes.error().error == EISDIR)
                    return error_from_message(std::string(kNotPlainFile) + path.string());
                // Other system errors give only the system's text, without the path that the cases
                // above add.
                return error_from_message(core::errno_text(bytes.error().error));
        }
    }
    return parse_object(*bytes, path);
}

// Checks neither size nor depth, so a caller whose text will be read back must itself keep within
// the reader's limits.
Status write_text_file_atomic(const fs::path& path, std::string_view text) {
    return core::write_file_atomic(path, text);
}

Status write_json_file(const fs::path& path, const json& value, std::size_t limit) {
    // Tested before `dump`, which would recurse once per level.
    if (!core::depth_within(value, core::kMaxJsonDepth)) return error_from_message(kValueTooDeep);
    std::string text;
    try {
        text = value.dump();
    } catch (const std::exception& e) {  // invalid UTF-8 in a string
        // Turns the exception into a Status before any file is created.
        return error_from_message(e.what());
    }
    // The limit counts bytes of the compact text and is inclusive: with a limit of 10, a text of
    // 10 bytes is written and one of 11 is refused.
    if (text.size() > limit) return error_from_message(kValueTooLarge);
    return write_text_file_atomic(path, text);
}

}  // namespace fw::storage
