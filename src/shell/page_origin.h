// The application's own page origin: the embedded pages are served under the
// custom scheme "fernwick" with the host "localhost"
// (fernwick://localhost/index.html). Where the web view can only serve custom
// pages under a web scheme, the same pages live at http(s)://fernwick.localhost.
#pragma once

#include <string>
#include <string_view>

namespace fw::shell {

inline constexpr std::string_view kPageScheme = "fernwick";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kPageWebHost = "fernwick.localhost";

// Whether `url` is a document of the page scheme: "fernwick://localhost"
// followed by nothing, a path, a query or a fragment (scheme and host in any
// letter case). The web form does not count: in a desktop web view it is an
// address on the network like any other.
inline bool is_page_url(std::string_view url) {
    const std::string origin = std::string(kPageScheme) + "://" + std::string(kPageHost);
    if (url.size() < origin.size()) return false;
    for (std::size_t i = 0; i < origin.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != origin[i]) return false;
    }
    return url.size() == origin.size() || url[origin.size()] == '/' || url[origin.size()] == '?' ||
           url[origin.size()] == '#';
}

// "index.html" or "/pages/x.html?kind=food" -> "fernwick://localhost/..."
inline std::string page_url(std::string_view path) {
    std::string url = std::string(kPageScheme) + "://" + std::string(kPageHost);
    if (path.empty() || path.front() != '/') url += '/';
    url += path;
    return url;
}

}  // namespace fw::shell
