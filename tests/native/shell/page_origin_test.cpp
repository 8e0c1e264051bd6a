/*
 * Checks with a table of addresses that is_page_url accepts an address only when its scheme and
 * its whole host are the page's own, and that an address built by page_url passes the same check.
 */
#include "shell/page_origin.h"

#include <gtest/gtest.h>

namespace fw::shell {
namespace {

TEST(PageOrigin, OnlyDocumentsOfThePageSchemeCount) {
    // The host must end at a slash, a question mark, a hash or the end of the text, so a longer
    // host or a port makes another origin.
    struct Case {
        const char* url;
        bool page;
    } cases[] = {
        {"fernwick://localhost/index.html", true},
        {"fernwick://localhost/pages/pets/cat/desktop/bowl.html?kind=food", true},
        {"fernwick://localhost", true},
        {"fernwick://localhost?x", true},
        {"fernwick://localhost#top", true},
        {"FERNWICK://LocalHost/index.html", true},
        {"fernwick://localhost.evil/index.html", false},
        {"fernwick://localhost:8080/index.html", false},
        {"fernwick://other/index.html", false},
        {"fernwick:/localhost/index.html", false},
        {"http://fernwick.localhost/index.html", false},
        {"https://fernwick.localhost/index.html", false},
        {"http://127.0.0.1:39287/mcp", false},
        {"about:blank", false},
        {"data:text/html,<p>x</p>", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_page_url(c.url), c.page) << c.url;
    EXPECT_TRUE(is_page_url(page_url("index.html")));
}

}  // namespace
}  // namespace fw::shell
