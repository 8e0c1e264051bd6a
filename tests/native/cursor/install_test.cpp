#include <gtest/gtest.h>

#include "cursor/fixtures.h"
#include "services/cursor/install.h"
#include "storage/json_file.h"

namespace fw::services::cursor {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

const std::string kCur = std::string("\0\0\2\0\1\0", 6) + std::string(16, 'c');

TEST(InstallProductDir, InstallsFromTheFirstSubfolderHoldingCur) {
    Scratch dir;
    dir.write("src/b-second/cur/Arrow.cur", kCur);
    dir.write("src/a-first/cur/Help/h.cur", kCur);
    dir.write("src/a-first/cur/notes.txt", "n");
    dir.write("src/a-first/png/one.PNG", "p1");
    dir.write("src/a-first/png/skip.jpg", "j");
    dir.write("src/a-first/manifest.json", R"({"name":"Fern","storeId":"77","store":{"id":"5"}})");
    auto result = install_product_dir(dir / "products", dir / "src", "Fern", std::nullopt);
    ASSERT_TRUE(result) << result.error();
    auto installed = dir / "products/Fern";
    EXPECT_EQ(*result, (json{{"selectedName", "Fern"},
                             {"importedDirs", {installed.string()}},
                             {"installedDir", installed.string()}}));
    EXPECT_EQ(test::read_text(installed / "cur/Help/h.cur"), kCur);
    EXPECT_FALSE(fs::exists(installed / "cur/notes.txt"));
    EXPECT_EQ(test::entry_names(installed / "png"), std::vector<std::string>{"one.PNG"});
    EXPECT_FALSE(fs::exists(installed / "大图.png"));  // optional: the install goes on without it
    auto manifest = storage::read_json_file(installed / "manifest.json");
    ASSERT_TRUE(manifest);
    EXPECT_TRUE((*manifest)["storeId"].is_null());  // a folder import carries no store id
    EXPECT_EQ((*manifest)["store"]["id"], "5");
    // Nothing but the product is left in the products folder.
    EXPECT_EQ(test::entry_names(dir / "products"), std::vector<std::string>{"Fern"});
}

TEST(InstallProductDir, CopiesThePreviewOnlyWhenItIsAPlainFile) {
    Scratch dir;
    dir.write("secret.png", "outside");
    dir.write("linked/cur/a.cur", kCur);
    fs::create_symlink(dir / "secret.png", dir / "linked/大图.png");
    dir.write("plain/cur/a.cur", kCur);
    dir.write("plain/大图.png", "picture");
    ASSERT_TRUE(install_product_dir(dir / "products", dir / "linked", "L", "s-1"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "products/L/大图.png")));
    EXPECT_EQ((*storage::read_json_file(dir / "products/L/manifest.json"))["storeId"], "s-1");
    ASSERT_TRUE(install_product_dir(dir / "products", dir / "plain", "P", std::nullopt));
    EXPECT_EQ(test::read_text(dir / "products/P/大图.png"), "picture");
}

TEST(InstallProductDir, FailuresLeaveTheProductsFolderAsItWas) {
    Scratch dir;
    dir.write("fake/cur/Arrow.cur", std::string(reinterpret_cast<const char*>(test::png_picture(4, 4).data()), 80));
    dir.write("empty/cur/readme.txt", "x");
    dir.write("nocur/other/x.cur", kCur);
    dir.write("ok/cur/a.cur", kCur);
    dir.mkdir("products/Taken");
    struct Case {
        std::string source, name, error;
    };
    const Case cases[] = {
        {"fake", "A", "光标格式无效"},
        {"empty", "B", "未找到光标"},
        {"nocur", "C", "产品包缺少 cur 文件夹"},
        {"ok", "Taken", "同名产品已存在"},
        {"ok", "CON", "无效的文件名"},
        {"ok", "..", "无效的文件名"},
    };
    for (const auto& c : cases) {
        auto result = install_product_dir(dir / "products", dir / c.source, c.name, std::nullopt);
        ASSERT_FALSE(result) << c.source;
        EXPECT_EQ(result.error(), c.error) << c.source;
        EXPECT_EQ(test::entry_names(dir / "products"), std::vector<std::string>{"Taken"});
    }
}

TEST(InstallProductDir, RefusesProductsOverTheBudget) {
    Scratch dir;
    dir.write("big/cur/a.cur", kCur + std::string(40 << 20, 'x'));
    dir.write("big/cur/b.cur", kCur + std::string(30 << 20, 'x'));
    auto result = install_product_dir(dir / "products", dir / "big", "Big", std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "产品过大");
    EXPECT_TRUE(test::entry_names(dir / "products").empty());
}

TEST(CreateCustomProduct, CopiesTheSystemDefaultsUnderRoleNames) {
    Scratch dir;
    dir.write("Windows/Cursors/aero_arrow.cur", "arrow");
    dir.write("Windows/Cursors/aero_busy.ani", "busy");
    dir.write("Windows/Cursors/aero_working.ANI", "not found: candidates match exactly");
    auto result = create_custom_product(dir / "products", "Mine", dir / "Windows/Cursors");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, (json{{"productName", "Mine"}}));
    EXPECT_EQ(test::entry_names(dir / "products/Mine/cur"), (std::vector<std::string>{"Arrow.cur", "Wait.ani"}));
    EXPECT_EQ(test::read_text(dir / "products/Mine/cur/Wait.ani"), "busy");
    EXPECT_EQ(test::read_text(dir / "products/Mine/manifest.json"), R"({"type":"custom"})");
    EXPECT_EQ(create_custom_product(dir / "products", "Mine", dir / "Windows/Cursors").error(), "同名产品已存在");
    EXPECT_EQ(create_custom_product(dir / "products", "a/b", dir / "Windows/Cursors").error(), "无效的文件名");
}

}  // namespace
}  // namespace fw::services::cursor
