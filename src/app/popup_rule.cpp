/*
 * Decides whether a pop-up request of the main page may become a window, and with which options.
 * The address is split by parse, compared with the application's own origins and the one permitted
 * path, and only then given a number from the shared counter. Whatever does not match is denied by
 * an empty result.
 */
#include "app/popup_rule.h"

#include <iostream>
#include <optional>
#include <string>

#include "shell/page_origin.h"

namespace fw::app {

namespace {

// Changes only A to Z, whatever the locale; other bytes pass through.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The port is absent without a colon but an empty string for "host:"; scheme and host are in lower
// case, the path as written.
struct ParsedUrl {
    std::string scheme, host, path;
    std::optional<std::string> port;
};

std::optional<ParsedUrl> parse(std::string_view url) {
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    ParsedUrl out;
    out.scheme = ascii_lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 3);
    // The authority ends at the first of these characters, so an "@" or ":" in the path or query
    // cannot pass for part of the host.
    auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    // Colons inside a bracketed IPv6 address are no port separator; such an authority stays whole
    // in host.
    if (auto p = authority.rfind(':'); p != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        out.port = std::string(authority.substr(p + 1));
        authority = authority.substr(0, p);
    }
    out.host = ascii_lower(authority);
    auto q = rest.find_first_of("?#");
    out.path = std::string(rest.substr(0, q));
    if (out.path.empty()) out.path = "/";
    return out;
}

}  // namespace

bool is_detached_preview_url(std::string_view url) {
    auto u = parse(url);
    if (!u) return false;
    std::optional<std::string_view> default_port;
    if (u->scheme == "http" && u->host == shell::kPageWebHost)
        default_port = "80";
    else if (u->scheme == "https" && u->host == shell::kPageWebHost)
        default_port = "443";
    else if (u->scheme == shell::kPageScheme && u->host == shell::kPageHost)
        default_port = std::nullopt;
    else
        return false;
    // An empty port counts as none. The comparison is textual, so "0443" is refused for https, and
    // the custom scheme, having no default, refuses every non-empty port.
    if (u->port && !u->port->empty() && (!default_port || *u->port != *default_port)) return false;
    // Exact match: case counts and percent escapes are not decoded.
    return u->path == kDetachedPreviewPath;
}

std::optional<shell::WindowOptions> on_new_window_request(std::atomic<std::uint64_t>& counter,
                                                          const shell::PopupRequest& request) {
    if (!is_detached_preview_url(request.url)) return std::nullopt;
    // Taken only after the address is accepted, so refused requests use up no number; fetch_add
    // returns the old value, which makes the first label "preview-0".
    const std::uint64_t n = counter.fetch_add(1);
    shell::WindowOptions options;
    options.label = "preview-" + std::to_string(n);
    options.url = "about:blank";
    options.title = "悬浮预览";
    options.x = request.x;
    options.y = request.y;
    // A size the request leaves out keeps the default of WindowOptions.
    if (request.width) options.width = *request.width;
    if (request.height) options.height = *request.height;
    options.title_follows_document = true;
    return options;
}

shell::PopupHandler main_popup_handler(std::shared_ptr<std::atomic<std::uint64_t>> counter) {
    shell::PopupHandler handler;
    handler.decide = [counter](const shell::PopupRequest& request) { return on_new_window_request(*counter, request); };
    handler.failed = [](const std::string& error) { std::cerr << "无法创建悬浮预览：" << error << std::endl; };
    return handler;
}

}  // namespace fw::app
