/*
 * Checks how a product folder is read from disk. scan_cursor_files lists the cursor files below a
 * cur folder, manifest_store_id picks a store id out of a parsed manifest, and describe_product
 * answers one JSON description with the manifest, the counts and the preview picture. The folder
 * tests lay out real files in a Scratch folder and compare either the result or the exact error
 * text, while the store id test is a table of JSON values.
 */
#include <gtest/gtest.h>

#include "cursor/fixtures.h"
#include "core/base64.h"
#include "services/cursor/product.h"

namespace fw::services::cursor {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

std::vector<std::string> names(const std::vector<ScannedFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files)
        out.push_back(f.name);
    return out;
}

TEST(ScanCursorFiles, ReadsRoleFoldersOneLevelDownOnly) {
    Scratch dir;
    dir.write("cur/Arrow/x.cur", "x");
    dir.write("cur/Arrow/deeper/y.cur", "y");
    dir.write("cur/arrow/z.cur", "z");  // not a role name (letter case)
    dir.write("cur/Help.CUR", "h");
    dir.write("cur/Busy.ani", "b");
    dir.write("cur/readme.txt", "t");
    fs::create_directory_symlink(dir / "cur/Arrow", dir / "cur/Wait");  // a link is not a role folder
    fs::create_symlink(dir / "cur/Help.CUR", dir / "cur/Link.cur");
    auto files = scan_cursor_files(dir / "cur");
    ASSERT_TRUE(files) << files.error();
    // Files directly in cur come before those in role folders; a plain sort would put Arrow/x.cur
    // first. Help.CUR shows that the extension may be in capitals.
    EXPECT_EQ(names(*files), (std::vector<std::string>{"Busy.ani", "Help.CUR", "Arrow/x.cur"}));
    EXPECT_EQ((*files)[2].path, dir / "cur/Arrow/x.cur");
    // A missing folder is an error, not an empty list.
    EXPECT_FALSE(scan_cursor_files(dir / "missing"));
}

TEST(ManifestStoreId, TakesTheFirstUsableCandidate) {
    struct Case {
        json manifest;
        json id;
    };
    // Whole numbers become text and text is trimmed. Blank, negative, fractional and boolean
    // values are passed over for the next candidate, so 1.5 gives way to "p-9". A top-level id
    // wins over one inside store, and a store that is not an object is ignored.
    const Case cases[] = {
        {json::object(), nullptr},
        {{{"store", {{"id", 42}}}}, "42"},
        {{{"storeId", "  "}, {"store_product_id", " x "}}, "x"},
        {{{"storeId", -1}}, nullptr},
        {{{"storeId", 1.5}, {"storeProductId", "p-9"}}, "p-9"},
        {{{"storeId", "a"}, {"store", {{"product_id", "b"}}}}, "a"},
        {{{"store",
           {{"product_id", true},
            {
                "productId",
                "",
            },
            {"id", " 7 "}}}},
         "7"},
        {{{"store", "abc"}}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manifest_store_id(c.manifest), c.id) << c.manifest.dump();
}

TEST(DescribeProduct, BuildsTheDescription) {
    Scratch dir;
    dir.write("p/Fern/cur/Arrow.cur", "a");
    dir.write("p/Fern/manifest.json", R"({"name":"蕨","type":"custom","storeId":9})");
    dir.write("p/Fern/大图.png", "PNGDATA");
    // The second argument is the name of the enabled product, and the third asks for the files
    // map.
    auto d = describe_product(dir / "p/Fern", "Fern", true);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ((*d)["name"], "Fern");
    EXPECT_EQ((*d)["displayName"], "蕨");
    EXPECT_EQ((*d)["enabled"], true);
    EXPECT_EQ((*d)["custom"], true);
    EXPECT_EQ((*d)["productDir"], (dir / "p/Fern").string());
    EXPECT_EQ((*d)["includedCount"], 1);
    EXPECT_EQ((*d)["storeId"], "9");
    // The base64 text is the seven bytes PNGDATA: the file is passed on as it is, without being a
    // real picture.
    EXPECT_EQ((*d)["previewUrl"], "data:image/png;base64,UE5HREFUQQ==");
    EXPECT_EQ((*d)["files"]["Arrow.cur"],
              (json{{"name", "Arrow.cur"}, {"path", (dir / "p/Fern/cur/Arrow.cur").string()}}));
    EXPECT_EQ((*d)["manifest"]["name"], "蕨");

    // "fern" differs from the folder name only in letter case, and that is enough for the product
    // not to count as enabled.
    auto plain = describe_product(dir / "p/Fern", "fern", false);
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)["enabled"], false);
    EXPECT_FALSE(plain->contains("files"));
}

TEST(DescribeProduct, PreviewUpToItsLimitOnly) {
    Scratch dir;
    dir.write("A/cur/x.cur", "x");
    dir.write("B/cur/x.cur", "x");
    // The limit itself is still allowed. One byte more drops just previewUrl, and the rest of the
    // description is answered as usual.
    dir.write("A/大图.png", std::string(kMaxPreviewBytes, 'p'));
    dir.write("B/大图.png", std::string(kMaxPreviewBytes + 1, 'p'));
    auto a = describe_product(dir / "A", "", false);
    auto b = describe_product(dir / "B", "", false);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->contains("previewUrl"));
    EXPECT_FALSE(b->contains("previewUrl"));
    // Without a manifest the folder name serves as the display name and the manifest is an empty
    // object.
    EXPECT_EQ((*b)["displayName"], "B");
    EXPECT_EQ((*b)["manifest"], json::object());
}

TEST(DescribeProduct, Refusals) {
    Scratch dir;
    dir.mkdir("NoCur/png");
    dir.write("Broken/cur/x.cur", "x");
    // Valid JSON, but an array: a manifest that is not an object counts as damaged.
    dir.write("Broken/manifest.json", "[1]");
    dir.write("Linked/target/x.cur", "x");
    dir.mkdir("Linked/p");
    // The link's target holds a cursor, yet a linked cur folder is treated like a missing one.
    fs::create_directory_symlink(dir / "Linked/target", dir / "Linked/p/cur");
    EXPECT_EQ(describe_product(dir / "NoCur", "", false).error(), "缺少 cur 目录");
    EXPECT_EQ(describe_product(dir / "Linked/p", "", false).error(), "缺少 cur 目录");
    EXPECT_EQ(describe_product(dir / "Broken", "", false).error(),
              "配置文件损坏：" + (dir / "Broken/manifest.json").string());
    // The byte 0xff never occurs in UTF-8, so this folder is refused although its cur folder is
    // complete.
    dir.write("bad\xff/cur/x.cur", "x");
    EXPECT_EQ(describe_product(dir / "bad\xff", "", false).error(), "无效目录");
}

}  // namespace
}  // namespace fw::services::cursor
