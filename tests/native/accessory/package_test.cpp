// Accessory model packages made by Debian's zip and 7z.
#include <gtest/gtest.h>

#include "api/accessory_package.h"
#include "api/api_fixture_tools.h"
#include "support/server_double/server_double.h"

namespace fw::api::test {
namespace {

using fw::testing::make_glb;

// Packs small file sets with the real zip and 7z tools and hands the bytes to
// extract_accessory_model, which must return the model or an error text. The helpers zip and seven
// both go through pack, which lays the files out in a folder and reads back the archive the
// command left beside it. Problems with the content share one refusal, while a damaged archive
// gives a different text. The last tests check the header and version rules directly, without an
// archive.
class PackageTest : public ::testing::Test {
protected:
    // Lays out `files` (relative path -> bytes) and packs them with `command`
    // run inside the folder, which writes ../out.
    std::string pack(const std::vector<std::pair<std::string, std::string>>& files, const std::string& command) {
        // A new folder for each call, so files from an earlier package in the same test cannot
        // slip into this one.
        auto work = dir.path() / ("work" + std::to_string(++count));
        for (const auto& [name, bytes] : files)
            write_file(work / name, bytes);
        run(("cd '" + work.string() + "' && " + command).c_str());
        // The archive sits beside the work folders, so a later pack in the same test replaces it.
        return read_file(work.parent_path() / "out");
    }
    std::string zip(const std::vector<std::pair<std::string, std::string>>& files, std::string names) {
        // zip adds to an archive that already exists, so the old one is removed first. The order
        // of names is the order of the entries, and -0 stores them uncompressed.
        return pack(files, "rm -f ../out.zip && zip -q -0 ../out.zip " + names + " && mv ../out.zip ../out");
    }
    std::string seven(const std::vector<std::pair<std::string, std::string>>& files, std::string names) {
        // 7z also adds to an existing archive; moving out.7z away at the end lets the next call
        // start from none.
        return pack(files, "rm -f ../out && 7z a -t7z ../out.7z " + names + " >/dev/null && mv ../out.7z ../out");
    }
    TempFolder dir;
    int count = 0;
};

TEST_F(PackageTest, ZipYieldsTheFirstGlbEntry) {
    std::string model = make_glb(200);
    // The two models differ in size (200 and 64 bytes), so returning the later one would fail the
    // comparison.
    std::string package = zip({{"readme.txt", "hello"}, {"models/hat.glb", model}, {"b.glb", make_glb(64)}},
                              "readme.txt models/hat.glb b.glb");
    ASSERT_EQ(package.substr(0, 2), "PK");
    auto got = extract_accessory_model(package);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, model);
}

TEST_F(PackageTest, SevenZipYieldsAModelInsideAFolder) {
    std::string model = make_glb(4096);
    // Only the top folder is named and 7z descends into it, so the entry keeps its whole path.
    std::string package = seven({{"hat/deep/beret.glb", model}}, "hat");
    ASSERT_EQ(package.substr(0, 2), "7z");
    auto got = extract_accessory_model(package);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, model);
}

// 7z lists an empty file in its header where it was added, but keeps it out
// of the packed blocks: the model is the first .glb that has data.
TEST_F(PackageTest, SevenZipSkipsAnEmptyGlbListedBeforeTheModel) {
    std::string model = make_glb(4096);
    std::string package = seven({{"a-empty.glb", ""}, {"b-hat.glb", model}}, "a-empty.glb b-hat.glb");
    ASSERT_EQ(package.substr(0, 2), "7z");
    // the fixture shows the case: 7z itself lists the empty file first
    std::string listing = output_of("7z l -slt '" + (dir.path() / "out").string() + "'");
    ASSERT_LT(listing.find("Path = a-empty.glb"), listing.find("Path = b-hat.glb")) << listing;
    auto got = extract_accessory_model(package);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, model);
}

TEST_F(PackageTest, SevenZipWithOnlyAnEmptyGlbIsRefused) {
    // The text file does have data, so the refusal shows that the extension still counts once the
    // empty .glb is passed over.
    std::string package = seven({{"hat.glb", ""}, {"readme.txt", "hello"}}, "hat.glb readme.txt");
    auto got = extract_accessory_model(package);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kInvalidAccessoryModel);
}

TEST_F(PackageTest, ABitFlippedSevenZipFailsWithTheArchiveLibrarysText) {
    std::string model = make_glb(4096);
    // Varied bytes keep the archive from shrinking to almost nothing, so offset 64 falls inside
    // packed data. The first 100 bytes stay, leaving the GLB header valid: only the flipped bit
    // can cause the failure.
    for (std::size_t i = 100; i < model.size(); ++i)
        model[i] = static_cast<char>(i * 7);
    std::string package = seven({{"beret.glb", model}}, "beret.glb");
    ASSERT_GT(package.size(), 200u);
    package[64] = static_cast<char>(package[64] ^ 0x10);  // inside the packed stream
    auto got = extract_accessory_model(package);
    ASSERT_FALSE(got);
    // The text must differ from the content refusal, so a broken archive can be told from a wrong
    // one.
    EXPECT_NE(got.error(), kInvalidAccessoryModel);
    EXPECT_FALSE(got.error().empty());
}

TEST_F(PackageTest, ContentProblemsAreAllTheSameRefusal) {
    std::string v1 = make_glb(64);
    // The version field starts at byte 4, after the four-byte magic.
    v1[4] = 1;
    std::string long_field = make_glb(64);
    // The total length starts at byte 8, low byte first: 65 claims one byte more than the 64
    // present.
    long_field[8] = 65;
    std::string tiny = "glTF\x02\x00\x00\x00\x0b\x00\x00\x00";
    tiny.pop_back();
    struct Case {
        const char* what;
        std::string package;
    } cases[] = {
        {"upper-case extension", zip({{"hat.GLB", make_glb(64)}}, "hat.GLB")},
        {"no model at all", zip({{"readme.txt", "x"}}, "readme.txt")},
        {"a name that is only the extension", zip({{".glb", make_glb(64)}}, ".glb")},
        {"glTF version 1", zip({{"a.glb", v1}}, "a.glb")},
        {"length field one larger", zip({{"a.glb", long_field}}, "a.glb")},
        {"shorter than a header", zip({{"a.glb", tiny}}, "a.glb")},
        {"a bare GLB", make_glb(64)},
        {"one byte", "P"},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        auto got = extract_accessory_model(c.package);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error(), kInvalidAccessoryModel) << c.what;
    }
}

// Checks both sides of the limit: exactly kMaxModelBytes passes and one byte more fails.
TEST(GlbHeader, TheSizeLimitIsInclusive) {
    EXPECT_TRUE(is_valid_glb(make_glb(kMaxModelBytes)));
    EXPECT_FALSE(is_valid_glb(make_glb(kMaxModelBytes + 1)));
}

TEST(ModelVersion, ExactlyThirtyTwoHexDigitsAsWritten) {
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
    EXPECT_EQ(valid_model_version(upper), upper);
    EXPECT_EQ(valid_model_version(std::string("0123456789abcdef0123456789abcdef")), "0123456789abcdef0123456789abcdef");
    // In turn: 31 digits, 33 digits, 32 characters with one that is not hex, and nothing at all.
    for (std::string bad : {upper.substr(1), upper + "0", "g" + upper.substr(1), std::string()})
        EXPECT_FALSE(valid_model_version(bad)) << bad;
    EXPECT_FALSE(valid_model_version(std::nullopt));
}

}  // namespace
}  // namespace fw::api::test
