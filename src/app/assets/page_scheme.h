// The page scheme: how a request for a path of the application's own origin
// is answered from the asset table.
//
//   1. A path ending in "/" gets "index.html" appended.
//   2. The path itself, then P + ".html", then P + "/index.html": the first
//      stored key answers (200, decompressed, media type of its extension).
//   3. Nothing found: a navigation to an extension-less page path (the last
//      segment has no ".") answers the main page "/index.html"; every other
//      request (a mistyped script, style, picture, frame or module) answers
//      404, so a broken reference inside a page never boots a second copy of
//      the main page with its bridge.
// Query string and fragment take no part in the lookup.
#pragma once

#include <string>
#include <string_view>

#include "app/assets/asset_table.h"

namespace fw::app::assets {

// The scheme and host every web view loads its pages from: the main window's
// page is "fernwick://localhost/index.html". Register the scheme as a host
// syntax, secure, local-access, CORS-enabled scheme before the web engine
// starts.
inline constexpr std::string_view kPageScheme = "fernwick";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kPageOrigin = "fernwick://localhost";

// What kind of request asks for the path. The shell knows it from the web
// engine's request interceptor (main-frame or sub-frame navigation versus any
// sub-resource). When it cannot tell, `unknown` behaves as a navigation for
// extension-less paths and as a sub-resource otherwise.
enum class RequestKind { navigation, subresource, unknown };

struct PageResponse {
    int status = 200;            // 200, 404 (nothing to answer) or 500 (corrupt asset)
    std::string key;             // the asset that answered (empty for 404)
    std::string media_type;      // "text/html", "text/javascript", ... (no parameters)
    std::string charset;         // "utf-8" for text types, empty otherwise
    std::string body;            // decompressed bytes (a short text for 404)
    std::string content_policy;  // the page's content security policy, empty when none

    // media_type plus "; charset=utf-8" when the body is text.
    std::string content_type() const;
};

// `path` is the decoded path of the request URL; a query string or fragment
// still attached is ignored.
PageResponse serve_page(const AssetTable& table, std::string_view path, RequestKind kind = RequestKind::unknown);

// What the application's own web views get: `serve_page`, except that a page
// the build bundled answers in its bundled form (under the page's own key and
// policy). The source form stays what `serve_page` answers, for the tests
// that load a page's modules one by one.
PageResponse serve_app_page(const AssetTable& table, std::string_view path, RequestKind kind = RequestKind::unknown);

// The media type for a key, by its extension (case-insensitive); unknown
// extensions are "application/octet-stream".
std::string_view media_type_for(std::string_view key);

// True for media types served with a UTF-8 charset.
bool is_text_media_type(std::string_view media_type);

}  // namespace fw::app::assets
