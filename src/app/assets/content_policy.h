// The content security policy each page carries. The build writes it into
// the page's head as a meta element (the web engine's scheme handler cannot
// send response headers); servers that can send headers send the same text.
#pragma once

#include <string>
#include <string_view>

namespace fw::app::assets {

// The policy for a page key ("/index.html"), or empty when the page has no
// policy of its own.
std::string_view content_policy_for(std::string_view key);

}  // namespace fw::app::assets
