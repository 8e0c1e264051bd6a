/*
 * Tests install_product_dir and create_custom_product on real folders in a Scratch directory. Each
 * test builds source trees, runs the install into "products", and checks both the answer and what
 * is on disk. A failed install is judged by its exact error text and by the listing of the
 * products folder, which must show neither a partial product nor a temporary entry. The manifest
 * test also runs a helper thread, so that a read blocked on a FIFO ends in a failure and not in a
 * hang.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cursor/fixtures.h"
#include "services/cursor/install.h"
#include "services/cursor/product.h"
#include "storage/json_file.h"

namespace fw::services::cursor {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

// A cursor header (type 2, one image) and 16 filler bytes where its directory entry goes, 22 bytes
// in all. The explicit length 6 is needed because a plain C string would end at the first zero
// byte.
const std::string kCur = std::string("\0\0\2\0\1\0", 6) + std::string(16, 'c');

TEST(InstallProductDir, InstallsFromTheFirstSubfolderHoldingCur) {
    Scratch dir;
    // Written before a-first, so that the order of creation and the order of names disagree; the
    // one first by name must win.
    dir.write("src/b-second/cur/Arrow.cur", kCur);
    dir.write("src/a-first/cur/Help/h.cur", kCur);
    dir.write("src/a-first/cur/notes.txt", "n");
    dir.write("src/a-first/png/one.PNG", "p1");
    // Of the two pictures just one.PNG arrives: the letter case of the extension does not matter,
    // but its kind does.
    dir.write("src/a-first/png/skip.jpg", "j");
    dir.write("src/a-first/manifest.json", R"({"name":"Fern","storeId":"77","store":{"id":"5"}})");
    auto result = install_product_dir(dir / "products", dir / "src", "Fern", std::nullopt);
    ASSERT_TRUE(result) << result.error();
    auto installed = dir / "products/Fern";
    EXPECT_EQ(
        *result,
        (json{{"selectedName", "Fern"}, {"importedDirs", {installed.string()}}, {"installedDir", installed.string()}}));
    EXPECT_EQ(test::read_text(installed / "cur/Help/h.cur"), kCur);
    EXPECT_FALSE(fs::exists(installed / "cur/notes.txt"));
    EXPECT_EQ(test::entry_names(installed / "png"), std::vector<std::string>{"one.PNG"});
    EXPECT_FALSE(fs::exists(installed / "大图.png"));  // optional: the install goes on without it
    auto manifest = storage::read_json_file(installed / "manifest.json");
    ASSERT_TRUE(manifest);
    EXPECT_TRUE((*manifest)["storeId"].is_null());  // a folder import carries no store id
    // The missing store id clears the top-level storeId alone; the nested store object is carried
    // over as it was.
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
    // symlink_status looks at the entry itself, so a copied link would be noticed even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "products/L/大图.png")));
    // This source has no manifest.json, yet the installed product gets one holding the id passed
    // in.
    EXPECT_EQ((*storage::read_json_file(dir / "products/L/manifest.json"))["storeId"], "s-1");
    ASSERT_TRUE(install_product_dir(dir / "products", dir / "plain", "P", std::nullopt));
    EXPECT_EQ(test::read_text(dir / "products/P/大图.png"), "picture");
}

TEST(InstallProductDir, FailuresLeaveTheProductsFolderAsItWas) {
    Scratch dir;
    // PNG data under a .cur name, to fail the format check. The 4 x 4 picture is 136 bytes long,
    // so taking 80 stays inside it, and the temporary lives until the string has copied them.
    dir.write("fake/cur/Arrow.cur", std::string(reinterpret_cast<const char*>(test::png_picture(4, 4).data()), 80));
    dir.write("empty/cur/readme.txt", "x");
    dir.write("nocur/other/x.cur", kCur);
    dir.write("ok/cur/a.cur", kCur);
    // Serves twice: as the name already in use, and as the single entry that must remain after
    // every case.
    dir.mkdir("products/Taken");
    struct Case {
        std::string source, name, error;
    };
    const Case cases[] = {
        {"fake", "A", "光标格式无效"},     {"empty", "B", "未找到光标"},  {"nocur", "C", "产品包缺少 cur 文件夹"},
        {"ok", "Taken", "同名产品已存在"}, {"ok", "CON", "无效的文件名"}, {"ok", "..", "无效的文件名"},
    };
    for (const auto& c : cases) {
        auto result = install_product_dir(dir / "products", dir / c.source, c.name, std::nullopt);
        ASSERT_FALSE(result) << c.source;
        EXPECT_EQ(result.error(), c.error) << c.source;
        EXPECT_EQ(test::entry_names(dir / "products"), std::vector<std::string>{"Taken"});
    }
}

TEST(InstallProductDir, TheManifestIsReadOnlyAsAPlainFileOfBoundedSize) {
    Scratch dir;
    dir.write("other.json", R"({"name":"someone else's","secret":"copied"})");
    // `error` is just the start of the message; the manifest's path is added at the comparison,
    // because it depends on the scratch folder.
    struct Case {
        std::string name;
        std::function<void(const fs::path& manifest)> make;
        std::string error;  // empty: installs
    } cases[] = {
        {"to-zero", [](const fs::path& m) { fs::create_symlink("/dev/zero", m); }, "不是普通文件："},
        {"to-json", [&](const fs::path& m) { fs::create_symlink(dir / "other.json", m); }, "不是普通文件："},
        {"fifo", [](const fs::path& m) { ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0); }, "不是普通文件："},
        {"device", [](const fs::path& m) { fs::create_symlink("/dev/null", m); }, "不是普通文件："},
        {"folder", [](const fs::path& m) { fs::create_directory(m); }, "不是普通文件："},
        {"huge",
         [](const fs::path& m) { std::ofstream(m) << R"({"pad":")" << std::string(kMaxManifestBytes, 'x') << R"("})"; },
         "文件过大："},
        {"at-limit",
         [](const fs::path& m) {
             // The padding makes up for head and tail, so this file is exactly kMaxManifestBytes
             // long and must install. The "huge" case pads with the full limit and ends up 10
             // bytes over it.
             const std::string head = R"({"name":"Edge","pad":")", tail = R"("})";
             std::ofstream(m) << head << std::string(kMaxManifestBytes - head.size() - tail.size(), 'x') << tail;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before make(), which needs the folder to exist.
        dir.write(c.name + "/cur/a.cur", kCur);
        const fs::path manifest = dir / c.name / "manifest.json";
        c.make(manifest);
        // Should the read block on the FIFO, a writer comes by after a while
        // so that the test ends and reports it.
        std::atomic<bool> done{false};
        // Waits up to 300 times 100 ms, about 30 seconds, and looks at `done` in each round, so a
        // normal case costs one short sleep at most.
        std::thread rescue([&] {
            for (int i = 0; i < 300 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (done.load() || c.name != "fifo") return;
            // Opening and closing the write end releases a blocked reader. O_NONBLOCK makes the
            // open fail when nobody reads, where it would otherwise block this thread too.
            int fd = ::open(manifest.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
        auto result = install_product_dir(dir / "products", dir / c.name, c.name, std::nullopt);
        // Must precede the join, or the helper would sleep through its whole wait in every case.
        done.store(true);
        rescue.join();
        if (c.error.empty()) {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ((*storage::read_json_file(dir / "products" / c.name / "manifest.json"))["name"], "Edge");
            // Clears the one successful install, so that the check for an empty products folder
            // holds for every case.
            fs::remove_all(dir / "products" / c.name);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.error + manifest.string());
        }
        EXPECT_TRUE(test::entry_names(dir / "products").empty());
    }
    // An installed product whose manifest became a link is not described
    // through it.
    dir.write("products/Later/cur/a.cur", kCur);
    fs::create_symlink(dir / "other.json", dir / "products/Later/manifest.json");
    auto described = describe_product(dir / "products/Later", "", false);
    ASSERT_FALSE(described);
    EXPECT_EQ(described.error(), "不是普通文件：" + (dir / "products/Later/manifest.json").string());
}

TEST(InstallProductDir, RefusesProductsOverTheBudget) {
    Scratch dir;
    // About 70 MiB together. Both files start with kCur, so the refusal comes from their size and
    // not from the format check.
    dir.write("big/cur/a.cur", kCur + std::string(40 << 20, 'x'));
    dir.write("big/cur/b.cur", kCur + std::string(30 << 20, 'x'));
    auto result = install_product_dir(dir / "products", dir / "big", "Big", std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "产品过大");
    EXPECT_TRUE(test::entry_names(dir / "products").empty());
}

TEST(CreateCustomProduct, CopiesTheSystemDefaultsUnderRoleNames) {
    Scratch dir;
    // The copies take the role's name and keep the extension: aero_arrow.cur becomes Arrow.cur and
    // aero_busy.ani becomes Wait.ani. The contents are plain words, so this path does not check
    // the cursor format, and roles without a default file are simply left out.
    dir.write("Windows/Cursors/aero_arrow.cur", "arrow");
    dir.write("Windows/Cursors/aero_busy.ani", "busy");
    dir.write("Windows/Cursors/aero_working.ANI", "not found: candidates match exactly");
    auto result = create_custom_product(dir / "products", "Mine", dir / "Windows/Cursors");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, (json{{"productName", "Mine"}}));
    EXPECT_EQ(test::entry_names(dir / "products/Mine/cur"), (std::vector<std::string>{"Arrow.cur", "Wait.ani"}));
    EXPECT_EQ(test::read_text(dir / "products/Mine/cur/Wait.ani"), "busy");
    EXPECT_EQ(test::read_text(dir / "products/Mine/manifest.json"), R"({"type":"custom"})");
    // Mine exists from the call above, so a second create is refused.
    EXPECT_EQ(create_custom_product(dir / "products", "Mine", dir / "Windows/Cursors").error(), "同名产品已存在");
    EXPECT_EQ(create_custom_product(dir / "products", "a/b", dir / "Windows/Cursors").error(), "无效的文件名");
}

}  // namespace
}  // namespace fw::services::cursor
