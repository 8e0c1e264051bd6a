/*
 * Checks the build-time rewriting of HTML pages on small literal pages. prepare_page puts the
 * bridge script and the content policy into a page, point_script_at swaps a module's address for
 * that of its bundle, and bundled_page_key derives the key of the bundled form. The two rewriting
 * functions return either the new text or an error text, so each test asserts which of the two it
 * has before reading it.
 */
#include <gtest/gtest.h>

#include "app/assets/content_policy.h"
#include "app/assets/page_build.h"

using namespace fw::app::assets;

// The rows try to mislead the search for the body tag: upper case, a '>' inside a quoted
// attribute, and "<body>" inside a script string and inside a comment. The bridge must land after
// the real tag in each of them.
TEST(PrepareHtmlPage, PutsTheBridgeFirstInTheBody) {
    struct Case {
        const char* html;
        const char* expected;
    };
    const std::string tag(kBridgeScriptTag);
    const Case cases[] = {
        {"<html><head></head><body><p>x</p></body></html>", "<body>"},
        {"<html><head></head><BODY class=\"a>b\" data-x='1'>\n<script src=\"p.js\"></script></body>",
         "<BODY class=\"a>b\" data-x='1'>"},
        {"<html><head><script>const s = '<body>';</script></head><!-- <body> --><body id=x></body>", "<body id=x>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        auto page = prepare_page("/pages/x.html", c.html);
        ASSERT_TRUE(page.has_value());
        // In the last row the decoys read "<body>" and the real tag "<body id=x>", so this search
        // can only stop at the real one.
        auto at = page->find(c.expected);
        ASSERT_NE(at, std::string::npos);
        std::string rest = page->substr(at + std::string(c.expected).size());
        EXPECT_TRUE(rest.starts_with(tag)) << *page;
        // The first and the last occurrence being at the same place means that the tag was
        // inserted exactly once.
        EXPECT_EQ(page->find(tag), page->rfind(tag));
    }
}

// Preparing is idempotent for the bridge: when the tag already comes first, apart from blanks, the
// page is returned unchanged to the byte. The path has no policy of its own, or the text would
// have grown by a meta tag.
TEST(PrepareHtmlPage, LeavesAPageThatAlreadyStartsWithTheBridge) {
    std::string html = "<html><head></head><body>\n  " + std::string(kBridgeScriptTag) + "<p></p></body></html>";
    auto page = prepare_page("/pages/x.html", html);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, html);
}

// Leaving out the bridge does not leave out the policy; the two insertions are decided separately
// by path.
TEST(PrepareHtmlPage, TheDetachedPreviewGetsNoBridge) {
    auto page = prepare_page("/pages/pets/detached-preview.html",
                             "<html><head><meta charset=\"utf-8\"></head><body></body></html>");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->find(kBridgeScriptTag), std::string::npos);
    EXPECT_NE(page->find("Content-Security-Policy"), std::string::npos);
}

// With no body there is no place for the bridge, so the build stops and names the page instead of
// passing it on without one.
TEST(PrepareHtmlPage, APageWithoutBodyIsABuildError) {
    auto page = prepare_page("/pages/x.html", "<html><head></head></html>");
    ASSERT_FALSE(page.has_value());
    EXPECT_NE(page.error().find("/pages/x.html"), std::string::npos);
}

// The charset declaration has to stay near the start of the file, where browsers look for it, so
// the policy goes directly behind it and still ahead of the title and everything that could load
// something.
TEST(PrepareHtmlPage, InsertsThePolicyAfterTheCharset) {
    auto page = prepare_page(
        "/index.html",
        "<!doctype html><html><head>\n<meta charset=\"utf-8\"><title>t</title></head><body></body></html>");
    ASSERT_TRUE(page.has_value());
    std::string expected = "<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(content_policy_for("/index.html")) + "\">";
    EXPECT_NE(page->find(expected), std::string::npos) << *page;
}

// A page may bring its own policy only if it says the same as the one set for its path. The first
// page does so with a doubled space after connect-src and is accepted; the second allows
// everything and is refused.
TEST(PrepareHtmlPage, KeepsAnEqualPolicyAndRefusesAnotherOne) {
    auto same =
        prepare_page("/pages/pets/cat/desktop/bowl.html",
                     "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"connect-src  'self'; "
                     "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'\"></head><body></body></html>");
    ASSERT_TRUE(same.has_value());
    // Again first equals last: the page's own tag is kept and no second one is added beside it.
    EXPECT_EQ(same->find("Content-Security-Policy"), same->rfind("Content-Security-Policy"));

    // The name is written in lower case here, so the check must find an existing policy whatever
    // its case; otherwise a second one would be added without an error.
    auto other =
        prepare_page("/pages/pets/cat/desktop/bowl.html",
                     "<html><head><meta http-equiv=\"content-security-policy\" content=\"default-src *\"></head>"
                     "<body></body></html>");
    ASSERT_FALSE(other.has_value());
    EXPECT_NE(other.error().find("bowl.html"), std::string::npos);
}

// Exactly one script tag must load the module. None, as with ./b.js or ./a.jsx, and two, as in the
// row with the same tag twice, are both build errors, since a silent miss would leave the page on
// its separate modules.
TEST(PointScriptAt, PointsTheOneScriptThatLoadsTheModuleAtItsBundle) {
    struct Case {
        const char* html;
        const char* expected;  // nullptr: a build error
    };
    // Only the src value may change, so each expected text keeps the quotes and the other
    // attributes of its input. The data-src row shows that the attribute name is matched whole:
    // its real src is ./b.js.
    const Case cases[] = {
        {"<body><script type=\"module\" src=\"./a.js\"></script></body>",
         "<body><script type=\"module\" src=\"./a.bundle.js\"></script></body>"},
        {"<body><script type='module' src='./a.js'></script></body>",
         "<body><script type='module' src='./a.bundle.js'></script></body>"},
        // A link or an image naming the same file is not the script.
        {"<link rel=\"modulepreload\" href=\"./a.js\"><img src=\"./a.js\"><script src=\"./a.js\"></script>",
         "<link rel=\"modulepreload\" href=\"./a.js\"><img src=\"./a.js\"><script src=\"./a.bundle.js\"></script>"},
        {"<script data-src=\"./a.js\" src=\"./b.js\"></script>", nullptr},
        {"<body><script src=\"./b.js\"></script></body>", nullptr},
        {"<script src=\"./a.js\"></script><script src=\"./a.js\"></script>", nullptr},
        {"<script src=\"./a.jsx\"></script>", nullptr},
    };
    for (const Case& c : cases) {
        auto page = point_script_at("/p.html", c.html, "./a.js", "./a.bundle.js");
        if (c.expected) {
            ASSERT_TRUE(page.has_value()) << c.html;
            EXPECT_EQ(*page, c.expected);
        } else {
            ASSERT_FALSE(page.has_value()) << c.html;
            // The error has to give both the page and the script, so that the entry to correct can
            // be found from the message alone.
            EXPECT_NE(page.error().find("/p.html loads ./a.js"), std::string::npos) << page.error();
        }
    }
}

// The suffix goes before .html: "/index.html" becomes "/index.bundled.html". A key that does not
// end in .html, a folder included, gives an empty string, which callers can tell from a real key.
TEST(BundledPageKey, NamesTheBundledFormOfAPageOnly) {
    EXPECT_EQ(bundled_page_key("/pages/a/b.html"), "/pages/a/b.bundled.html");
    EXPECT_EQ(bundled_page_key("/index.html"), "/index.bundled.html");
    EXPECT_EQ(bundled_page_key("/pages/a/b.js"), "");
    EXPECT_EQ(bundled_page_key("/pages/a/"), "");
}
