/*
 * Answers a request path from an asset table: the path is reduced to a key, a few spellings of it
 * are tried, and the asset that matches supplies body, media type, charset and policy. The
 * application's own entry point resolves the path this way first and then looks for a bundled form
 * of the page that answered, so both share the same lookup rules and fallback. Failures are
 * responses too, with status 404 or 500 and a plain text body.
 */
#include "app/assets/page_scheme.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "app/assets/content_policy.h"
#include "app/assets/page_build.h"

namespace fw::app::assets {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kMediaTypes{{
    {"html", "text/html"},        {"htm", "text/html"},        {"js", "text/javascript"},
    {"mjs", "text/javascript"},   {"css", "text/css"},         {"json", "application/json"},
    {"map", "application/json"},  {"txt", "text/plain"},       {"md", "text/plain"},
    {"svg", "image/svg+xml"},     {"png", "image/png"},        {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},        {"webp", "image/webp"},
    {"avif", "image/avif"},       {"ico", "image/x-icon"},     {"cur", "image/x-icon"},
    {"glb", "model/gltf-binary"}, {"gltf", "model/gltf+json"}, {"bin", "application/octet-stream"},
    {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},        {"ogg", "audio/ogg"},
    {"m4a", "audio/mp4"},         {"woff", "font/woff"},       {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},          {"otf", "font/otf"},         {"wasm", "application/wasm"},
    {"xml", "application/xml"},
}};

std::string_view last_segment(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

std::string_view media_type_for(std::string_view key) {
    // Taking the last segment first keeps a dot in a folder name from passing for an extension.
    // "/vendor/three/three.min.js" gives "three.min.js", and its last dot gives "js".
    std::string_view name = last_segment(key);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        // Licence texts and the like are plain text.
        return name.empty() ? "application/octet-stream" : "text/plain";
    }
    std::string ext = lower(name.substr(dot + 1));
    for (const auto& [e, type] : kMediaTypes)
        if (e == ext) return type;
    return "application/octet-stream";
}

bool is_text_media_type(std::string_view media_type) {
    return media_type.starts_with("text/") || media_type == "application/json" || media_type == "image/svg+xml" ||
           media_type == "model/gltf+json" || media_type == "application/xml";
}

std::string PageResponse::content_type() const {
    if (charset.empty()) return media_type;
    return media_type + "; charset=" + charset;
}

PageResponse serve_page(const AssetTable& table, std::string_view path, RequestKind kind) {
    if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
    std::string requested = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
    // Worked out before "index.html" is appended: "/shop/" has an empty last segment and counts as
    // extensionless, but would not once the file name is there.
    const bool extensionless = last_segment(requested).find('.') == std::string_view::npos;
    if (requested.ends_with('/')) requested += "index.html";

    const std::array<std::string, 3> candidates{requested, requested + ".html", requested + "/index.html"};
    const Asset* found = nullptr;
    for (const auto& key : candidates) {
        found = table.find(key);
        if (found) break;
    }
    if (!found && extensionless && kind != RequestKind::subresource) found = table.find("/index.html");

    PageResponse response;
    if (!found) {
        response.status = 404;
        response.media_type = "text/plain";
        response.charset = "utf-8";
        response.body = "Not Found: " + requested;
        return response;
    }
    auto bytes = decompress_asset(*found);
    // A stored asset that does not decode answers 500 rather than 404, so a damaged asset can be
    // told from a wrong path.
    if (!bytes) {
        response.status = 500;
        response.media_type = "text/plain";
        response.charset = "utf-8";
        response.body = bytes.error();
        return response;
    }
    // From here on the key that answered counts, not the path asked for: "/shop" answered by
    // "/shop.html" gets text/html and that page's policy.
    response.key = std::string(found->key);
    response.media_type = std::string(media_type_for(found->key));
    if (is_text_media_type(response.media_type)) response.charset = "utf-8";
    response.body = std::move(*bytes);
    response.content_policy = std::string(content_policy_for(found->key));
    return response;
}

PageResponse serve_app_page(const AssetTable& table, std::string_view path, RequestKind kind) {
    PageResponse response = serve_page(table, path, kind);
    if (response.status != 200) return response;
    // Built from the key that answered, so "/" leads to "/index.bundled.html" when "/index.html"
    // is stored. Keys that do not end in ".html" give an empty name and keep the first response.
    const std::string bundled = bundled_page_key(response.key);
    if (bundled.empty() || !table.contains(bundled)) return response;
    PageResponse page = serve_page(table, bundled, RequestKind::subresource);
    // A bundle that does not decode is reported as an error; the source form already at hand does
    // not replace it.
    if (page.status != 200) return page;
    // The policy table has no row for a bundled key, so without these two lines the page would go
    // out with an empty policy and under its bundle's key.
    page.key = response.key;
    page.content_policy = response.content_policy;
    return page;
}

}  // namespace fw::app::assets
