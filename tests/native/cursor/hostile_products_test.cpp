// Cursor products that crashed the install or stalled every state refresh:
// a manifest nested far past the depth bound (in a folder, in a zip, and in
// a product already installed) and folders holding far more files than a
// zip may.
#include <gtest/gtest.h>
#include <unistd.h>

#include "cursor/fixtures.h"
#include "services/cursor/install.h"
#include "services/cursor/product.h"
#include "services/cursor/zip_archive.h"
#include "support/hostile_input.h"

namespace fw::services::cursor {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

const std::string kCur = std::string("\0\0\2\0\1\0", 6) + std::string(16, 'c');
const std::string kDeepManifest = R"({"name":"Deep","x":)" + fw::testing::nested_arrays(100'000) + "}";

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// `count` cursor files in `folder`: a few files and hard links to them
// (a file system allows some tens of thousands of links to one), which are
// made far faster than as many files and read alike.
void fill(const fs::path& folder, std::size_t count) {
    fs::create_directories(folder);
    fs::path source;
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path file = folder / (std::to_string(i) + ".cur");
        if (i % 30'000 == 0) {
            write_text(file, kCur);
            source = file;
        } else {
            ASSERT_EQ(::link(source.c_str(), file.c_str()), 0) << i;
        }
    }
}

TEST(HostileProducts, ADeeplyNestedManifestFailsTheInstallAndInstallsNothing) {
    Scratch dir;
    write_text(dir / "src/cur/Arrow.cur", kCur);
    write_text(dir / "src/manifest.json", kDeepManifest);
    auto folder = install_product_dir(dir / "products", dir / "src", "Deep", std::nullopt);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "配置文件损坏：" + (dir / "src/manifest.json").string());
    EXPECT_FALSE(fs::exists(dir / "products/Deep"));

    test::run_tool("cd " + test::quoted(dir / "src") + " && zip -qr ../deep.zip cur manifest.json");
    const test::Bytes archive = test::read_bytes(dir / "deep.zip");
    auto zipped = extract_zip_limited(dir / "products", archive, "Deep", std::nullopt, "/home/u/deep.zip");
    ASSERT_FALSE(zipped);
    EXPECT_EQ(zipped.error(), "配置文件损坏：/home/u/deep.zip 中的 manifest.json");
    EXPECT_FALSE(fs::exists(dir / "products/Deep"));
    for (const auto& entry : fs::directory_iterator(dir / "products"))
        ADD_FAILURE() << "left behind: " << entry.path();
}

// A bad manifest inside an archive is named by the archive and the entry,
// never by the temporary folder it was unpacked into, which is gone by the
// time the user reads the error.
TEST(HostileProducts, ABadManifestInAnArchiveIsNamedByTheArchiveAndTheEntry) {
    Scratch dir;
    write_text(dir / "src/主题/cur/Arrow.cur", kCur);
    write_text(dir / "src/主题/manifest.json", R"({"name":"主题","items":[{"registry_name":"Arr)");
    test::run_tool("cd " + test::quoted(dir / "src") + " && zip -qr ../theme.zip 主题");
    const test::Bytes archive = test::read_bytes(dir / "theme.zip");
    auto zipped = extract_zip_limited(dir / "products", archive, "主题", "7", "商店产品「主题」的压缩包");
    ASSERT_FALSE(zipped);
    EXPECT_EQ(zipped.error(), "配置文件损坏：商店产品「主题」的压缩包 中的 主题/manifest.json");
    EXPECT_FALSE(fs::exists(dir / "products/主题"));
}

// A product folder put in place by hand (or by an earlier build) is described
// with an error instead of ending the process.
TEST(HostileProducts, AnInstalledProductWithADeepManifestDescribesAsDamaged) {
    Scratch dir;
    write_text(dir / "products/Deep/cur/Arrow.cur", kCur);
    write_text(dir / "products/Deep/manifest.json", kDeepManifest);
    auto described = describe_product(dir / "products/Deep", "", true);
    ASSERT_FALSE(described);
    EXPECT_EQ(described.error(), "配置文件损坏：" + (dir / "products/Deep/manifest.json").string());
}

// The limits of a zip hold for a folder: 1,024 entries in all, the cursor
// files, their role folders and the pictures counted together.
TEST(HostileProducts, AFolderHoldsNoMoreEntriesThanAZipMay) {
    Scratch dir;
    fill(dir / "at/cur", kMaxProductEntries);
    auto at = install_product_dir(dir / "products", dir / "at", "At", std::nullopt);
    ASSERT_TRUE(at) << at.error();
    auto described = describe_product(dir / "products/At", "", false);
    ASSERT_TRUE(described) << described.error();
    EXPECT_EQ((*described)["includedCount"], kMaxProductEntries);

    fill(dir / "over/cur", kMaxProductEntries - 1);
    write_text(dir / "over/cur/Arrow/a.cur", kCur);  // the role folder is one entry, its file another
    auto over = install_product_dir(dir / "products", dir / "over", "Over", std::nullopt);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "产品文件过多");

    fill(dir / "pictures/cur", kMaxProductEntries - 1);
    write_text(dir / "pictures/png/a.png", "p");
    write_text(dir / "pictures/png/b.png", "p");
    auto pictures = install_product_dir(dir / "products", dir / "pictures", "Pictures", std::nullopt);
    ASSERT_FALSE(pictures);
    EXPECT_EQ(pictures.error(), "产品文件过多");

    EXPECT_EQ(test::entry_names(dir / "products"), std::vector<std::string>{"At"});
}

// 100,000 cursor files: the install is refused, and a product folder of that
// size already under data/products is refused by the scan after the entry
// one too many, rather than read whole at every state refresh.
TEST(HostileProducts, AHundredThousandFileFolderIsRefused) {
    Scratch dir;
    fill(dir / "huge/cur", 100'000);
    auto installed = install_product_dir(dir / "products", dir / "huge", "Huge", std::nullopt);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "产品文件过多");
    EXPECT_FALSE(fs::exists(dir / "products/Huge"));

    fs::create_directories(dir / "products");
    fs::rename(dir / "huge", dir / "products/Huge");
    auto described = describe_product(dir / "products/Huge", "", false);
    ASSERT_FALSE(described);
    EXPECT_EQ(described.error(), "产品文件过多");
    auto scanned = scan_cursor_files(dir / "products/Huge/cur");
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error(), "产品文件过多");
}

}  // namespace
}  // namespace fw::services::cursor
