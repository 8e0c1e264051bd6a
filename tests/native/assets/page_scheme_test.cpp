/*
 * Tests how a request path becomes a response, against a small table built in memory. serve_page
 * takes a path and the kind of request, finds a key by exact match or by fallback, and returns
 * status, key, media type, policy and the decompressed body. The later tests leave the page rules
 * aside and check the table itself: exact lookup, duplicate keys and an empty table. The page
 * tests share one fixture table, which they only read.
 */
#include <gtest/gtest.h>

#include "app/assets/page_scheme.h"

using namespace fw::app::assets;

namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for each test that uses it.
const AssetTable& fixture() {
    static auto owned = [] {
        auto built = OwnedAssetTable::build({
            {"/index.html", "<main page>"},
            {"/pages/pets/cat/desktop/bowl.html", "<bowl>"},
            {"/pages/store/index.html", "<store>"},
            {"/pages/store.css", "body{}"},
            {"/bridge/bridge.js", "bridge()"},
            {"/app-core.mjs", "export {}"},
            {"/assets/icon.png", std::string("\x89PNG\0\1", 6)},
            {"/vendor/three/LICENSE", "MIT"},
            {"/packages/中文/名字.json", "{}"},
            {"/.generated", ""},
        });
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda has to return the table.
        EXPECT_TRUE(built.has_value());
        return std::move(*built);
    }();
    return owned.table();
}

// One request and the answer it should get. An empty key goes with status 404.
struct Case {
    const char* path;
    RequestKind kind;
    int status;
    const char* key;
    const char* media_type;
};

}  // namespace

// The rows fall into three groups: paths that name an asset, page paths that fall back to the main
// page, and paths that end in 404. Lookup tries the path without query and fragment, then with
// .html, then as a folder with index.html: "/pages/store" ends at "/pages/store/index.html".
TEST(PageScheme, AnswersByTheLookupAndFallbackRules) {
    using K = RequestKind;
    // Both the extension and the kind decide the fallback. "/settings" has no extension and gets
    // the main page as a navigation, "/bridge/controls" has none either but is a subresource and
    // gets 404, and "/pages/missing.html" is a navigation but has an extension and gets 404. Keys
    // are case-sensitive, so "/Index.html" finds nothing.
    const Case cases[] = {
        {"/", K::navigation, 200, "/index.html", "text/html"},
        {"/index.html?tab=store#top", K::navigation, 200, "/index.html", "text/html"},
        {"/pages/pets/cat/desktop/bowl", K::navigation, 200, "/pages/pets/cat/desktop/bowl.html", "text/html"},
        {"/pages/pets/cat/desktop/bowl?kind=water", K::navigation, 200, "/pages/pets/cat/desktop/bowl.html",
         "text/html"},
        {"/pages/store", K::navigation, 200, "/pages/store/index.html", "text/html"},
        {"/pages/store/", K::subresource, 200, "/pages/store/index.html", "text/html"},
        {"/bridge/bridge.js", K::subresource, 200, "/bridge/bridge.js", "text/javascript"},
        {"/app-core.mjs", K::subresource, 200, "/app-core.mjs", "text/javascript"},
        {"/pages/store.css", K::subresource, 200, "/pages/store.css", "text/css"},
        {"/assets/icon.png", K::subresource, 200, "/assets/icon.png", "image/png"},
        {"/vendor/three/LICENSE", K::subresource, 200, "/vendor/three/LICENSE", "text/plain"},
        {"/packages/中文/名字.json", K::subresource, 200, "/packages/中文/名字.json", "application/json"},
        {"bridge/bridge.js", K::subresource, 200, "/bridge/bridge.js", "text/javascript"},
        // An extension-less page path that names nothing is a navigation to the main page...
        {"/settings", K::navigation, 200, "/index.html", "text/html"},
        {"/no/such/folder/", K::navigation, 200, "/index.html", "text/html"},
        {"/settings", K::unknown, 200, "/index.html", "text/html"},
        // ...but a missing asset is not: a frame, script or picture that names nothing is 404.
        {"/pages/missing.html", K::navigation, 404, "", "text/plain"},
        {"/bridge/missing.js", K::subresource, 404, "", "text/plain"},
        {"/bridge/controls", K::subresource, 404, "", "text/plain"},
        {"/assets/missing.png", K::unknown, 404, "", "text/plain"},
        {"/Index.html", K::navigation, 404, "", "text/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PageResponse r = serve_page(fixture(), c.path, c.kind);
        EXPECT_EQ(r.status, c.status);
        // The key shows which entry was served, which the status alone would not: a fallback to
        // the main page is a 200 too.
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.media_type, c.media_type);
    }
}

TEST(PageScheme, ServesTheDecompressedBytes) {
    EXPECT_EQ(serve_page(fixture(), "/pages/pets/cat/desktop/bowl").body, "<bowl>");
    // The length of 6 is passed on purpose: the bytes contain a zero, at which a string built from
    // the bare literal would stop after four.
    EXPECT_EQ(serve_page(fixture(), "/assets/icon.png").body, std::string("\x89PNG\0\1", 6));
    PageResponse marker = serve_page(fixture(), "/.generated");
    EXPECT_EQ(marker.status, 200);
    // An empty body with status 200 is a found, empty file, not a missing one.
    EXPECT_EQ(marker.body, "");
}

// The media type is stored bare and the charset is added only when the header text is made, so
// pictures stay without one.
TEST(PageScheme, TextIsServedAsUtf8AndPicturesWithoutCharset) {
    EXPECT_EQ(serve_page(fixture(), "/").content_type(), "text/html; charset=utf-8");
    EXPECT_EQ(serve_page(fixture(), "/bridge/bridge.js").content_type(), "text/javascript; charset=utf-8");
    EXPECT_EQ(serve_page(fixture(), "/assets/icon.png").content_type(), "image/png");
}

// The policy belongs to the key that was found, not to the path that was asked for: "/" carries
// the main page's policy and the path without .html that of bowl.html. A page or script with no
// policy set gives an empty string.
TEST(PageScheme, PagesCarryTheirContentPolicy) {
    EXPECT_NE(serve_page(fixture(), "/").content_policy.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(serve_page(fixture(), "/pages/pets/cat/desktop/bowl").content_policy.find("style-src 'unsafe-inline'"),
              std::string::npos);
    EXPECT_EQ(serve_page(fixture(), "/pages/store").content_policy, "");
    EXPECT_EQ(serve_page(fixture(), "/bridge/bridge.js").content_policy, "");
}

// Each value is the number in its key, so a lookup that lands on a neighbouring entry shows up as
// a wrong number and not merely as a hit.
TEST(AssetTable, FindsEveryKeyExactlyAndNothingElse) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 500; ++i)
        files.push_back({"/pages/p" + std::to_string(i) + ".js", std::to_string(i)});
    auto owned = OwnedAssetTable::build(files);
    ASSERT_TRUE(owned.has_value());
    const AssetTable& table = owned->table();
    for (int i = 0; i < 500; ++i) {
        auto bytes = table.read("/pages/p" + std::to_string(i) + ".js");
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(**bytes, std::to_string(i));
    }
    // A thousand absent keys of the same shape as the present ones: a lookup that trusted a
    // partial match instead of comparing the whole key would probably hit one of them.
    for (int i = 500; i < 1500; ++i)
        EXPECT_FALSE(table.contains("/pages/p" + std::to_string(i) + ".js"));
    // The table itself adds no leading slash. The row "bridge/bridge.js" in the rules above works
    // because serve_page puts it there first.
    EXPECT_FALSE(table.contains("pages/p1.js"));
    EXPECT_FALSE(table.contains(""));
}

// Two files with one key would make the answer depend on their order, so building fails and names
// the key.
TEST(AssetTable, RefusesDuplicateKeys) {
    auto owned = OwnedAssetTable::build({{"/a.js", "1"}, {"/a.js", "2"}});
    ASSERT_FALSE(owned.has_value());
    EXPECT_NE(owned.error().find("/a.js"), std::string::npos);
}

TEST(AssetTable, EmptyTableFindsNothing) {
    AssetTable empty;
    EXPECT_FALSE(empty.contains("/index.html"));
    // The fallback to the main page ends in 404 when there is no main page either.
    EXPECT_EQ(serve_page(empty, "/", RequestKind::navigation).status, 404);
}
