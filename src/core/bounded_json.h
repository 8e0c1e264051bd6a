// The one way JSON from outside the process becomes a value: files of the
// data directory, product manifests, the registry stand-in and every server
// reply are read with a bound on their size and on their nesting, because
// nlohmann's `dump`, copies and comparisons recurse once per level and a
// document nested a hundred thousand deep ends the process in any of them.
//
// Files are read only when they are regular files, opened without blocking
// (a FIFO has no writer to wait for, a device never ends), and never past
// their limit, whatever size the file claims.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/json.h"

namespace fw::core {

// Levels of arrays and objects a document may nest, the outermost counting
// one. Far deeper than anything the program writes (a settings document
// holding a workshop draft that came through the MCP endpoint, itself bounded
// to 64, stays below 70).
inline constexpr std::size_t kMaxJsonDepth = 128;

struct JsonBounds {
    std::size_t max_bytes = SIZE_MAX;
    std::size_t max_depth = kMaxJsonDepth;
};

enum class JsonProblem {
    NotJson,   // not one JSON value
    TooDeep,   // nested past max_depth
    TooLarge,  // more than max_bytes of text
};

// True when no array or object of the text lies more than `max_depth` levels
// deep. Reads the text once, without building anything, and stops at the
// first level too many; brackets inside strings do not count.
bool depth_within(std::string_view text, std::size_t max_depth);

// The same test on a value already in memory, without recursing.
bool depth_within(const json& value, std::size_t max_depth);

// The text as one JSON value within the bounds; the depth is tested before
// the parser builds anything. `detail`, when given, receives what is wrong
// with a refused text (for NotJson the parser's own message), so a caller
// that logs it needs no second parse.
std::expected<json, JsonProblem> parse_json_bounded(std::string_view text, const JsonBounds& bounds,
                                                    std::string* detail = nullptr);

enum class FileProblem {
    Missing,     // nothing of that name
    NotRegular,  // a FIFO, a device, a socket, or (not following links) a link
    TooLarge,    // more than the limit
    System,      // another failure; `error` holds the errno value
};

struct FileFailure {
    FileProblem problem = FileProblem::System;
    int error = 0;
};

// The bytes of a regular file, at most `limit` of them. With follow_links
// false a link is refused as NotRegular. A folder is a System failure with
// EISDIR, as reading one would give.
std::expected<std::string, FileFailure> read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                                          bool follow_links = true);

}  // namespace fw::core
