/*
 * Bounds JSON text by size and nesting before it is parsed, and reads regular files up to a byte
 * limit. parse_json_bounded compares the length, scans the nesting, and only then lets nlohmann
 * build a value; the other depth_within applies the same limit to a value already built.
 * read_regular_file does no parsing: it returns raw bytes, or a FileProblem with the errno value
 * where there is one.
 */
#include "core/bounded_json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "core/posix_io.h"

namespace fw::core {

// Counts brackets without pairing their kinds; malformed text may pass and is left to the parser.
// With max_depth 2, "[[1]]" passes and "[[[" fails at its third bracket.
bool depth_within(std::string_view text, std::size_t max_depth) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;  // the escaped character, a quote included, never ends the string
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > max_depth) return false;
                break;
            case ']':
            case '}':
                // A stray closer leaves the depth at zero, since the unsigned count would
                // otherwise wrap around.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

bool depth_within(const json& value, std::size_t max_depth) {
    // Pending nodes sit on the heap, so deep nesting cannot exhaust the call stack. The root is
    // level 1: in {"a":[1]} the array is level 2, and the number has no level.
    std::vector<std::pair<const json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        auto [node, level] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (level > max_depth) return false;
        for (const json& child : *node)
            if (child.is_structured()) pending.emplace_back(&child, level + 1);
    }
    return true;
}

std::expected<json, JsonProblem> parse_json_bounded(std::string_view text, const JsonBounds& bounds,
                                                    std::string* detail) {
    if (text.size() > bounds.max_bytes) {
        if (detail) *detail = "more than " + std::to_string(bounds.max_bytes) + " bytes";
        return std::unexpected(JsonProblem::TooLarge);
    }
    if (!depth_within(text, bounds.max_depth)) {
        if (detail) *detail = "nested deeper than " + std::to_string(bounds.max_depth) + " levels";
        return std::unexpected(JsonProblem::TooDeep);
    }
    if (detail) {
        // The throwing parse, for its message; the same single pass.
        try {
            return json::parse(text.begin(), text.end());
        } catch (const json::exception& e) {
            *detail = e.what();
            return std::unexpected(JsonProblem::NotJson);
        }
    }
    // With exceptions off, nlohmann reports bad text as a discarded value, which must be turned
    // into an error here.
    json value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::unexpected(JsonProblem::NotJson);
    return value;
}

std::expected<std::string, FileFailure> read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                                          bool follow_links) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer (and a
    // device from waiting at all); what was opened is checked, not the name.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    // O_NOFOLLOW concerns the last path component only; links among the parent folders are still
    // followed.
    if (!follow_links) flags |= O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return std::unexpected(FileFailure{FileProblem::Missing, err});
        // When links are followed, ELOOP means too many of them in a chain and falls through to
        // System.
        if (err == ELOOP && !follow_links) return std::unexpected(FileFailure{FileProblem::NotRegular, err});
        if (err == ENXIO) return std::unexpected(FileFailure{FileProblem::NotRegular, err});  // a socket
        return std::unexpected(FileFailure{FileProblem::System, err});
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return std::unexpected(FileFailure{FileProblem::System, err});
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        // Opening a folder read-only succeeds, so it has to be recognised here.
        if (S_ISDIR(info.st_mode)) return std::unexpected(FileFailure{FileProblem::System, EISDIR});
        return std::unexpected(FileFailure{FileProblem::NotRegular, 0});
    }
    // A regular file that claims more than the limit is refused unread; one
    // that grows while it is read stops at the limit all the same.
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        ::close(fd);
        return std::unexpected(FileFailure{FileProblem::TooLarge, EFBIG});
    }
    // The limit is passed on because st_size may understate the content; either way the caller
    // sees TooLarge with EFBIG.
    auto bytes = read_to_end(fd, limit);
    ::close(fd);
    if (!bytes) {
        if (bytes.error() == EFBIG) return std::unexpected(FileFailure{FileProblem::TooLarge, EFBIG});
        return std::unexpected(FileFailure{FileProblem::System, bytes.error()});
    }
    return std::move(*bytes);
}

}  // namespace fw::core
