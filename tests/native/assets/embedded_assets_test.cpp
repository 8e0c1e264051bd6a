// The table compiled into this build: what the generator made of web/ and
// the page libraries.
#include <gtest/gtest.h>

#include "app/assets/page_build.h"
#include "app/assets/page_scheme.h"

using namespace fw::app::assets;

namespace {
// Gives the first stretch of body text, cut to the length of kBridgeScriptTag, so that callers can
// compare it with the tag directly. Blanks and line breaks after the opening tag are skipped. The
// tag is taken to end at the first '>' after "<body", so it must be in lower case and hold no '>'
// in an attribute. A page without a body, or with only blanks after the tag, gives an empty
// string, which does not equal the tag.
std::string body_start(const std::string& html) {
    auto body = html.find("<body");
    if (body == std::string::npos) return {};
    auto gt = html.find('>', body);
    auto first = html.find_first_not_of(" \t\r\n", gt + 1);
    return first == std::string::npos ? std::string() : html.substr(first, kBridgeScriptTag.size());
}
}  // namespace

// Names one key from each source the pages load from, so a folder dropped from the build fails
// here with the missing key in the message.
TEST(EmbeddedAssets, HoldsTheMarkerTheMainPageTheBridgeAndTheLibraries) {
    const AssetTable& table = embedded_assets();
    auto marker = table.read("/.generated");
    ASSERT_TRUE(marker.has_value());
    // An empty file is still an entry: read must answer with a value of no bytes, which differs
    // from the empty optional of an unknown key.
    EXPECT_EQ(**marker, "");
    for (const char* key : {"/index.html", "/bridge/bridge.js", "/assets/icon.png", "/vendor/three/three.min.js",
                            "/vendor/three/GLTFLoader.js", "/vendor/three-module/three.module.js",
                            "/vendor/three-module/three.core.js", "/vendor/matter.min.js", "/vendor/zod.js"})
        EXPECT_TRUE(table.contains(key)) << key;
    // The counter-check to the loop above: a contains that answered yes to everything would pass
    // the loop but fail here.
    EXPECT_FALSE(table.contains("/vendor/three-module/three.cjs"));
}

// Lets page_gets_bridge decide, page by page, which of two rules applies: the bridge tag is the
// first thing in the body, or it appears nowhere in the page.
TEST(EmbeddedAssets, EveryPageButTheDetachedPreviewStartsItsBodyWithTheBridge) {
    int pages = 0;
    for (const Asset& asset : embedded_assets().assets()) {
        if (!asset.key.ends_with(".html")) continue;
        ++pages;
        auto html = decompress_asset(asset);
        ASSERT_TRUE(html.has_value()) << asset.key;
        if (page_gets_bridge(asset.key))
            EXPECT_EQ(body_start(*html), kBridgeScriptTag) << asset.key;
        else
            EXPECT_EQ(html->find(kBridgeScriptTag), std::string::npos) << asset.key;
    }
    // Without this count the loop would also pass on a table that held no .html asset at all.
    EXPECT_GE(pages, 1);
}

TEST(EmbeddedAssets, TheMainPageCarriesItsPolicy) {
    PageResponse main = serve_page(embedded_assets(), "/", RequestKind::navigation);
    ASSERT_EQ(main.status, 200);
    // The policy travels twice, in the response and in the page's own meta tag. A browser enforces
    // each policy it is given, so two differing texts would together block more than either one;
    // the response's text must be found in the tag word for word.
    EXPECT_NE(main.body.find("http-equiv=\"Content-Security-Policy\" content=\"" + main.content_policy + "\""),
              std::string::npos);
}

TEST(EmbeddedAssets, EveryAssetDecompressesToItsSize) {
    for (const Asset& asset : embedded_assets().assets()) {
        auto bytes = decompress_asset(asset);
        ASSERT_TRUE(bytes.has_value()) << asset.key;
        EXPECT_EQ(bytes->size(), asset.size) << asset.key;
        // Compares addresses, not contents: looking up an asset's key must lead back to that very
        // entry of the table.
        EXPECT_EQ(embedded_assets().find(asset.key), &asset) << asset.key;
    }
}

// Sets serve_app_page against serve_page for the same key. The first answers with the page that
// loads the bundle, the second with the page that loads the separate modules, and both report the
// same key and policy.
TEST(EmbeddedAssets, TheAppServesThePetPageWithItsModulesAsOneBundleAndTheSourcesStay) {
    const AssetTable& table = embedded_assets();
    const std::string key = "/pages/pets/cat/desktop/cat-desktop.html";
    PageResponse page = serve_app_page(table, key, RequestKind::navigation);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.key, key);
    EXPECT_EQ(page.content_policy, serve_page(table, key, RequestKind::navigation).content_policy);
    EXPECT_NE(page.body.find("<script type=\"module\" src=\"./cat-overlay.bundle.js\"></script>"), std::string::npos);
    // The needle ends in .js and a quote directly after "cat-overlay", so the bundle's own tag,
    // with ".bundle" in between, cannot match it.
    EXPECT_EQ(page.body.find("src=\"./cat-overlay.js\""), std::string::npos);
    // The bridge still comes first, and the page keeps its policy.
    EXPECT_EQ(body_start(page.body), kBridgeScriptTag);
    EXPECT_NE(page.body.find("http-equiv=\"Content-Security-Policy\" content=\"" + page.content_policy + "\""),
              std::string::npos);
    // The query string plays no part.
    EXPECT_EQ(serve_app_page(table, key + "?petType=cat", RequestKind::navigation).body, page.body);

    // The source form is what the plain lookup answers (the page-module tests load it).
    PageResponse source = serve_page(table, key, RequestKind::navigation);
    EXPECT_NE(source.body.find("<script type=\"module\" src=\"./cat-overlay.js\"></script>"), std::string::npos);
    // Pages without a bundle answer the same either way.
    for (const char* other : {"/", "/index.html", "/pages/pets/cat/desktop/bowl", "/nowhere"})
        EXPECT_EQ(serve_app_page(table, other, RequestKind::navigation).body,
                  serve_page(table, other, RequestKind::navigation).body)
            << other;

    auto bundle = table.read("/pages/pets/cat/desktop/cat-overlay.bundle.js");
    ASSERT_TRUE(bundle.has_value());
    // The modules it holds keep finding their neighbours at their own addresses.
    EXPECT_NE((*bundle)->find("new URL(\"/pages/pets/shared/three-r128.js\", location.href).href"), std::string::npos);
    // Inside a bundle import.meta.url would be the address of the bundle, and a path relative to a
    // module in another folder would resolve wrongly. The addresses are therefore written out, as
    // in the check above.
    EXPECT_EQ((*bundle)->find("import.meta.url"), std::string::npos);
    // Absolute imports stay requests of their own.
    EXPECT_NE((*bundle)->find("import(\"/vendor/three-module/three.module.js\")"), std::string::npos);
    // Bundling adds a file and takes none away: the modules remain in the table under their own
    // keys.
    for (const char* module : {"/pages/pets/cat/desktop/cat-overlay.js", "/pages/pets/cat/desktop/pet-host-start.js",
                               "/pages/pets/cat/entry.js", "/pages/pets/shared/three-r128.js"})
        EXPECT_TRUE(table.contains(module)) << module;
}
