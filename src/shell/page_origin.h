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

// "index.html" or "/pages/x.html?kind=food" -> "fernwick://localhost/..."
inline std::string page_url(std::string_view path) {
    std::string url = std::string(kPageScheme) + "://" + std::string(kPageHost);
    if (path.empty() || path.front() != '/') url += '/';
    url += path;
    return url;
}

}  // namespace fw::shell
