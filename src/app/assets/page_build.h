// The build contract every page follows, applied when the asset table is
// generated: the bridge script is the first element of the page's body, and a
// page with a content security policy of its own carries it as a meta
// element in its head.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::app::assets {

inline constexpr std::string_view kBridgeKey = "/bridge/bridge.js";
inline constexpr std::string_view kBridgeScriptTag = "<script src=\"/bridge/bridge.js\"></script>";

// True for the pages that get the bridge (every HTML page but the detached
// preview, which its opener writes itself).
bool page_gets_bridge(std::string_view key);

// The page as it is stored. Fails when the page has no body (or head, for a
// page with a policy) or carries a policy other than its own.
Result<std::string> prepare_page(std::string_view key, std::string_view html);

// The key under which the build keeps a page's bundled form (the page with
// its module graph loaded as one asset): "/a/b.html" -> "/a/b.bundled.html";
// empty for a key that is not a page.
std::string bundled_page_key(std::string_view key);

// The page with the script element that loads `from` (its src attribute, as
// written) loading `to` instead: how a page is pointed at the bundle of its
// module graph. Fails unless the page loads `from` exactly once.
Result<std::string> point_script_at(std::string_view key, std::string_view html, std::string_view from,
                                    std::string_view to);

// Normalises a policy text for comparison: directives and their sources
// sorted, blanks collapsed.
std::string normalize_content_policy(std::string_view policy);

}  // namespace fw::app::assets
