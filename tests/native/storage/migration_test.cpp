/*
 * Runs the first-start import of an earlier data folder, and the conversion of its skin, on small
 * trees in Scratch folders. resolve_data_dir takes an existing .fern-wick as it is; otherwise it
 * fills a new one from .ember_quorvane or, without that, creates just an empty config folder.
 * Whole trees are compared before and after, so a stray or changed file fails a test as surely as
 * a missing one. migrate_skin_file turns skin.json and the pictures beside it into a single JSON
 * file that holds the pictures as data URLs.
 */
#include "storage/migration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "scratch.h"
#include "storage/json_file.h"

namespace fw::storage {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

std::string png_url(const char* base64) { return std::string("data:image/png;base64,") + base64; }

// Everything below `root` as "relative/path" (folders end in "/") -> content.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto& entry : fs::recursive_directory_iterator(root)) {
        auto rel = fs::relative(entry.path(), root).string();
        // Links are tested before folders because is_directory follows a link, and a link to a
        // folder would otherwise be recorded as a folder.
        if (entry.is_symlink())
            out[rel] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = test::read_text(entry.path());
    }
    return out;
}

// Writes an earlier folder with material for several import rules: settings that keep their file
// name, a session file that gets a new one, a skin to convert, and unrelated.json and notes.txt,
// which must be left out. The space in pet-settings.json is deliberate: it is gone after the
// import, which shows that the file was parsed and written again instead of copied.
void lay_out_legacy(const Scratch& home) {
    home.write(".ember_quorvane/config/app-settings.json", R"({"autoUpdate":false})");
    home.write(".ember_quorvane/config/pet-settings.json", R"({"name": "Tofu"})");
    home.write(".ember_quorvane/config/input-stats.json", R"({"keys":12})");
    home.write(".ember_quorvane/config/auth_session.json", R"({"token":"t0k"})");
    home.write(".ember_quorvane/config/unrelated.json", R"({"x":1})");
    home.write(".ember_quorvane/data/products/Neon/cur/Arrow.cur", "CUR");
    home.write(".ember_quorvane/data/products/Neon/notes.txt", "skip");
    home.write(".ember_quorvane/data/packages/rope-cat/widget.json", "{}");
    home.write(".ember_quorvane/data/custom_cursors/Hand.ani", "ANI");
    home.write(".ember_quorvane/data/desktop-skin/skin.json", R"({"items":[{"id":"builtin-tree"}]})");
}

TEST(ResolveDataDir, ExistingFolderWinsAndNothingIsImported) {
    Scratch home;
    home.mkdir(".fern-wick");
    lay_out_legacy(home);
    auto dir = resolve_data_dir(home.root());
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, home / ".fern-wick");
    // The existing folder is empty and still wins over a full earlier one: that it exists decides,
    // not what it holds.
    EXPECT_TRUE(fs::is_empty(*dir));
}

TEST(ResolveDataDir, WithNeitherFolderCreatesAnEmptyConfigFolder) {
    Scratch home;
    auto dir = resolve_data_dir(home.root());
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, home / ".fern-wick");
    EXPECT_TRUE(fs::is_directory(home / ".fern-wick/config"));
    EXPECT_TRUE(fs::is_empty(home / ".fern-wick/config"));
    EXPECT_EQ(test::entry_names(home.root()), std::vector<std::string>{".fern-wick"});
}

TEST(ResolveDataDir, ImportsTheEarlierFolderOnce) {
    Scratch home;
    lay_out_legacy(home);
    const auto legacy_before = snapshot(home / ".ember_quorvane");

    auto dir = resolve_data_dir(home.root());
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(snapshot(home / ".ember_quorvane"), legacy_before);  // never changed
    EXPECT_EQ(test::entry_names(home.root()), (std::vector<std::string>{".ember_quorvane", ".fern-wick"}));

    auto imported = snapshot(*dir);
    // The list is the complete tree, so the files left out and the raw desktop-skin folder are
    // checked by their absence. builtin-tree has no picture file, which gives it two nulls under
    // images.
    std::map<std::string, std::string> expected{
        {"config/", ""},
        {"config/app-settings.json", R"({"autoUpdate":false})"},
        {"config/pet-settings.json", R"({"name":"Tofu"})"},
        {"config/input-stats.json", R"({"keys":12})"},
        {"config/vossel-auth.json", R"({"token":"t0k"})"},
        {"config/vossel-skin.json",
         R"({"config":{"items":[{"id":"builtin-tree"}]},"enabled":false,"images":{"builtin-tree":{"cutout":null,"original":null}},"wallpaper":null})"},
        {"data/", ""},
        {"data/products/", ""},
        {"data/products/Neon/", ""},
        {"data/products/Neon/cur/", ""},
        {"data/products/Neon/cur/Arrow.cur", "CUR"},
        {"data/packages/", ""},
        {"data/packages/rope-cat/", ""},
        {"data/packages/rope-cat/widget.json", "{}"},
        {"data/custom_cursors/", ""},
        {"data/custom_cursors/Hand.ani", "ANI"},
    };
    EXPECT_EQ(imported, expected);

    // A later start finds .fern-wick and imports nothing again.
    home.write(".ember_quorvane/config/widget-settings.json", R"({"late":true})");
    ASSERT_TRUE(resolve_data_dir(home.root()));
    EXPECT_FALSE(fs::exists(*dir / "config/widget-settings.json"));
}

TEST(ResolveDataDir, FailedImportLeavesNothingBehind) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
    } cases[] = {
        {"damaged settings file", ".ember_quorvane/config/pet-settings.json", R"({"name":)"},
        {"array settings file", ".ember_quorvane/config/active_config.json", "[]"},
        // Fails last, after the products were staged.
        {"damaged skin file", ".ember_quorvane/data/desktop-skin/skin.json", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch home;
        lay_out_legacy(home);
        auto damaged = home.write(c.file, c.text);
        const auto legacy_before = snapshot(home / ".ember_quorvane");

        auto dir = resolve_data_dir(home.root());
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error(), "配置文件损坏：" + damaged.string());
        // No half-filled .fern-wick may remain, because an existing one stops every later import
        // and the rest of the earlier data would never be brought over. Its absence is also what
        // lets the retry below succeed.
        EXPECT_EQ(test::entry_names(home.root()), std::vector<std::string>{".ember_quorvane"});
        EXPECT_EQ(snapshot(home / ".ember_quorvane"), legacy_before);

        // Mended, the next start imports.
        home.write(c.file, "{}");
        ASSERT_TRUE(resolve_data_dir(home.root()));
        EXPECT_TRUE(fs::exists(home / ".fern-wick/data/products/Neon/cur/Arrow.cur"));
    }
}

TEST(MigrateSkinFile, NoSkinJsonWritesNothing) {
    Scratch dir;
    dir.mkdir("skin");
    ASSERT_TRUE(migrate_skin_file(dir / "skin", dir / "out/vossel-skin.json"));
    // Not even the parent folder of the target is created when there is nothing to convert.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(MigrateSkinFile, ExaminesTheFirst24ItemsAndKeepsOnlyThoseWithPictures) {
    Scratch dir;
    json items = json::array();
    // Thirty items, each with a picture, show the cut after 24. Items 1 to 9 are then replaced by
    // one special case each, while 0 and 10 to 29 stay plain.
    for (int i = 0; i < 30; ++i) {
        std::string id = "s" + std::to_string(i);
        items.push_back(json{{"id", id}, {"x", i}});
        dir.write("skin/" + id + ".png", "P" + std::to_string(i));
    }
    items[1] = json{{"id", "bad_id"}};  // underscore: dropped even with a picture
    dir.write("skin/bad_id.png", "P");
    items[2] = json{{"id", "builtin-star"}};  // no picture needed
    items[3] = json{{"id", "huge"}};          // picture over 20 MiB: dropped
    {
        auto huge = dir.write("skin/huge.png", "");
        // Extending the empty file gives it 25 MiB without the test having to build that much
        // content.
        fs::resize_file(huge, 25u * 1024 * 1024);
    }
    items[4] = json{{"id", "linked"}};  // picture is a link: dropped
    dir.write("elsewhere.png", "L");
    fs::create_symlink(dir / "elsewhere.png", dir / "skin/linked.png");
    items[5] = json{{"id", "cut"}};
    dir.write("skin/cut.png", "O");
    dir.write("skin/cut.cutout.png", "C");
    items[6] = json{{"id", "missing"}};  // no picture: dropped
    items[7] = "not an object";
    // A picture exists for this id of 65 characters, so it is the id itself that gets the item
    // dropped.
    items[8] = json{{"id", std::string(65, 'a')}};
    dir.write("skin/" + std::string(65, 'a') + ".png", "P");
    items[9] = json{{"id", "folder"}};
    // A folder with the picture's name does not count as a picture.
    dir.mkdir("skin/folder.png");
    dir.write("skin/skin.json", json{{"items", items}, {"enabled", true}, {"theme", "snow"}}.dump());
    dir.write("skin/christmas-snow-wallpaper.jpg", "JPG");

    ASSERT_TRUE(migrate_skin_file(dir / "skin", dir / "out/vossel-skin.json"));
    auto skin = read_json_file(dir / "out/vossel-skin.json");
    ASSERT_TRUE(skin);
    // The outer flag is false although the earlier config says true; the two are separate values.
    EXPECT_EQ((*skin)["enabled"], false);
    EXPECT_EQ((*skin)["config"]["enabled"], true);  // the earlier config is kept as it was
    EXPECT_EQ((*skin)["config"]["theme"], "snow");
    EXPECT_EQ((*skin)["wallpaper"], "data:image/jpeg;base64,SlBH");

    std::vector<std::string> kept;
    for (const auto& item : (*skin)["config"]["items"])
        kept.push_back(item["id"]);
    std::vector<std::string> expected{"s0", "builtin-star", "cut"};
    // The limit counts items examined, not items kept. Of indexes 0 to 23 seven are dropped (1, 3,
    // 4, 6, 7, 8 and 9), which leaves 17: s0, builtin-star, cut and s10 to s23. s24 and later do
    // not fill the gaps.
    for (int i = 10; i < 24; ++i)
        expected.push_back("s" + std::to_string(i));
    EXPECT_EQ(kept, expected);
    EXPECT_EQ((*skin)["config"]["items"][0], json({{"id", "s0"}, {"x", 0}}));

    const json& images = (*skin)["images"];
    EXPECT_EQ(images.size(), expected.size());
    EXPECT_EQ(images["builtin-star"], json({{"cutout", nullptr}, {"original", nullptr}}));
    EXPECT_EQ(images["cut"], json({{"cutout", png_url("Qw==")}, {"original", png_url("Tw==")}}));
    // The picture holds the three bytes P12, which encode to UDEy without padding; the one-byte
    // pictures of cut above need two padding signs.
    EXPECT_EQ(images["s12"]["original"], png_url("UDEy"));
}

TEST(MigrateSkinFile, NonArrayItemsStayAndMissingItemsBecomeNull) {
    struct Case {
        const char* skin;
        json items;
    } cases[] = {
        {R"({"items":{"a":1}})", json{{"a", 1}}},
        {R"({"items":"text"})", "text"},
        {R"({})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        Scratch dir;
        dir.write("skin/skin.json", c.skin);
        ASSERT_TRUE(migrate_skin_file(dir / "skin", dir / "out.json"));
        auto skin = read_json_file(dir / "out.json");
        ASSERT_TRUE(skin);
        // Filtering applies to arrays; an object or a text under items passes through unchanged,
        // and no pictures are gathered for it.
        EXPECT_EQ((*skin)["config"]["items"], c.items);
        EXPECT_EQ((*skin)["images"], json::object());
        EXPECT_EQ((*skin)["wallpaper"], nullptr);
    }
}

TEST(ReadImageDataUrl, AcceptsExactlyTwentyMebibytes) {
    Scratch dir;
    auto path = dir.write("big.png", "");
    fs::resize_file(path, kMaxSkinPicture);
    auto url = read_image_data_url(dir.root(), "big.png", "png");
    ASSERT_TRUE(url);
    // Base64 writes four characters for each started group of three bytes: 20,971,520 bytes make
    // 6,990,507 groups, so 27,962,028 characters follow the prefix.
    EXPECT_EQ(url->size(), std::string("data:image/png;base64,").size() + (kMaxSkinPicture + 2) / 3 * 4);
    // One byte more is refused, so the limit itself is the largest size accepted.
    fs::resize_file(path, kMaxSkinPicture + 1);
    EXPECT_FALSE(read_image_data_url(dir.root(), "big.png", "png"));
}

}  // namespace
}  // namespace fw::storage
