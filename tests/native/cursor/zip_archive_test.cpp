/*
 * Checks extract_zip_limited, which unpacks a zip held in memory into a temporary folder and
 * installs the result as a product. Archives written by the real zip and 7z tools cover name
 * encodings and folder layouts, and crafted_zip supplies entries that such tools would not
 * normally write. The fixture keeps both the products and the temporary folder inside one scratch
 * folder, so a test can see what was installed and what was left behind. A refused archive must
 * leave nothing in either place.
 */
#include <gtest/gtest.h>

#include "cursor/fixtures.h"
#include "services/cursor/zip_archive.h"

namespace fw::services::cursor {
namespace {

namespace fs = std::filesystem;
using test::Scratch;
using test::ZipEntry;

// A cursor header: reserved 0, type 2, one picture, as little-endian 16-bit numbers. The length 6
// has to be given because the text would otherwise end at its first zero byte. With 16 filler
// bytes for the directory entry this makes 22 bytes, enough for the installer to accept.
const std::string kCur = std::string("\0\0\2\0\1\0", 6) + std::string(16, 'c');

// Lays out a product folder `Fern` with a Chinese preview name.
void lay_out_product(const Scratch& dir) {
    dir.write("work/Fern/cur/Arrow.cur", kCur);
    dir.write("work/Fern/cur/Wait/忙.cur", kCur);
    dir.write("work/Fern/大图.png", "picture");
}

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The archive is unpacked in the system's temporary folder; keep it in the scratch folder.
        fs::create_directories(dir / "tmp");
        // The variable holds for the whole process. TearDown removes it before dir is destroyed,
        // so a later test is not pointed at a deleted folder.
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }
    // The products folder is not created beforehand, so its mere existence tells the tests that
    // something was installed.
    Result<json> install(const test::Bytes& zip, const std::string& name = "Fern") {
        return extract_zip_limited(dir / "products", zip, name, std::nullopt, name + ".zip");
    }
    Scratch dir;
};

TEST_F(ZipTest, DebianZipKeepsUtf8NamesWrittenWithoutTheFlag) {
    lay_out_product(dir);
    // The archive has a single top folder, Fern, and the installer drops that level: the files
    // arrive in products/Fern, not products/Fern/Fern. The flag in question is bit 11 of an
    // entry's flags, which marks its name as UTF-8.
    test::run_tool("cd " + test::quoted(dir / "work") + " && zip -qr ../deb.zip Fern");
    auto result = install(test::read_bytes(dir / "deb.zip"));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(test::read_text(dir / "products/Fern/大图.png"), "picture");
    EXPECT_EQ(test::read_text(dir / "products/Fern/cur/Wait/忙.cur"), kCur);
    EXPECT_TRUE(test::entry_names(dir / "tmp").empty());
}

TEST_F(ZipTest, SevenZipArchivesInstall) {
    lay_out_product(dir);
    // Packed from inside Fern, so cur lies at the root of the archive with no folder around it.
    // The product's name then comes from the argument alone.
    test::run_tool("cd " + test::quoted(dir / "work/Fern") + " && 7z a -tzip ../../7z.zip .");
    auto result = install(test::read_bytes(dir / "7z.zip"), "Seven");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(test::read_text(dir / "products/Seven/大图.png"), "picture");
    EXPECT_EQ(test::read_text(dir / "products/Seven/cur/Wait/忙.cur"), kCur);
}

TEST_F(ZipTest, DebianZipOverTheUnpackedLimitFails) {
    dir.write("work/P/cur/a.cur", kCur);
    // This file fills the limit exactly, and the 22 bytes of a.cur take the total past it. The
    // limit therefore has to apply to the sum and not to single files.
    dir.write("work/P/cur/b.cur", std::string(kMaxUnpackedBytes, '\0'));  // packs to a few kB
    test::run_tool("cd " + test::quoted(dir / "work") + " && zip -qr ../big.zip P");
    auto result = install(test::read_bytes(dir / "big.zip"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "解压后不能超过 64 MB");
    EXPECT_FALSE(fs::exists(dir / "products"));
    EXPECT_TRUE(test::entry_names(dir / "tmp").empty());
}

TEST_F(ZipTest, CraftedArchivesAreRefusedBeforeAnythingIsInstalled) {
    struct Case {
        std::string what;
        std::vector<ZipEntry> entries;
        std::string error;
    };
    std::vector<ZipEntry> too_many;
    // One folder and 1,024 files make 1,025 entries, one more than the next test shows to be
    // allowed.
    too_many.push_back({"cur/", ""});  // folder entries count too
    for (int i = 0; i < 1024; ++i)
        too_many.push_back({"cur/" + std::to_string(i) + ".cur", kCur});
    // Paths that leave the root, start at it or name a drive share one error. "cur/../../evil.cur"
    // goes down one level and up two, so it ends outside; "cur/x/../a.cur" ends at cur/a.cur and
    // is still refused, as a bad name. A name flagged as UTF-8 gets no second reading as GBK.
    const Case cases[] = {
        {"climbs out", {{"cur/a.cur", kCur}, {"../evil.cur", kCur}}, "压缩包路径无效"},
        {"climbs out inside", {{"cur/../../evil.cur", kCur}}, "压缩包路径无效"},
        {"absolute", {{"/tmp/evil.cur", kCur}}, "压缩包路径无效"},
        {"drive", {{"C:/evil.cur", kCur}}, "压缩包路径无效"},
        {"dot component", {{"./cur/a.cur", kCur}}, "无效的文件名"},
        {"dot dot that stays inside", {{"cur/x/../a.cur", kCur}}, "无效的文件名"},
        {"device name", {{"cur/CON.cur", kCur}}, "无效的文件名"},
        {"flagged but not UTF-8", {{"cur/\xff\xfe.cur", kCur, false, true}}, "文件名无效"},
        {"1,025 entries", too_many, "压缩包文件过多"},
    };
    for (const auto& c : cases) {
        auto result = install(test::crafted_zip(c.entries));
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
        EXPECT_FALSE(fs::exists(dir / "products")) << c.what;
        // This is where "../evil.cur" would land if unpacked from the products folder. Unpacked
        // from a folder inside tmp it would land in tmp, which the next check covers.
        EXPECT_FALSE(fs::exists(dir / "evil.cur"));
        EXPECT_TRUE(test::entry_names(dir / "tmp").empty()) << c.what;
    }
}

TEST_F(ZipTest, ExactlyTheEntryLimitPasses) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 1024; ++i)
        entries.push_back({"cur/" + std::to_string(i) + ".cur", kCur});
    auto result = install(test::crafted_zip(entries));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(test::entry_names(dir / "products/Fern/cur").size(), 1024u);
}

TEST_F(ZipTest, LinksAreSkipped) {
    dir.write("outside/secret.cur", kCur);
    // The third field marks a symbolic link, with its target as the content: one absolute path to
    // a file and one relative path to a folder. They are left out, but the archive still installs.
    auto zip = test::crafted_zip({{"cur/a.cur", kCur},
                                  {"cur/link.cur", (dir / "outside/secret.cur").string(), true},
                                  {"cur/up", "../../outside", true}});
    auto result = install(zip);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(test::entry_names(dir / "products/Fern/cur"), std::vector<std::string>{"a.cur"});
}

TEST_F(ZipTest, UnflaggedNamesThatAreNotUtf8AreReadAsGbk) {
    // "大图.png" in code page 936, as Chinese Windows writes it.
    auto zip = test::crafted_zip({{"cur/a.cur", kCur}, {"\xb4\xf3\xcd\xbc.png", "picture"}});
    auto result = install(zip);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(test::read_text(dir / "products/Fern/大图.png"), "picture");
    EXPECT_EQ(zip_name_text("a\xff.cur"), std::nullopt);  // neither UTF-8 nor GBK
}

TEST_F(ZipTest, DamagedArchiveAnswersTheReadersText) {
    // The signature of a local file header, cut off after six bytes. The message comes from the
    // zip reader, so the test only asks that there is one.
    auto result = install(test::Bytes{'P', 'K', 3, 4, 0, 0});
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
}

}  // namespace
}  // namespace fw::services::cursor
