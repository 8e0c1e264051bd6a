/*
 * Follows products through the recycle bin: moved in, listed, restored or purged. The functions
 * receive the folders on every call and the tests pass no other state between them, so what lies
 * on disk decides each answer. Refusals are compared by their exact text, and the folders are then
 * checked to see that nothing was moved or deleted.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "cursor/fixtures.h"
#include "services/cursor/recycle_bin.h"

namespace fw::services::cursor {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

// The paths are built from dir, so dir has to stay the first member. Creating a Bin makes neither
// folder, which means that moving a product must also work when the bin does not exist yet.
struct Bin {
    Scratch dir;
    fs::path products = dir / "data/products";
    fs::path bin = dir / "data/vossel-recycle";
    void product(const std::string& name) { dir.write("data/products/" + name + "/cur/a.cur", "x"); }
};

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(RecycleBin, MovingStampsTheDeletionTime) {
    Bin b;
    b.product("A");
    // An old folder: its own last-write time says nothing about the deletion.
    fs::last_write_time(b.products / "A", fs::file_time_type::clock::now() - std::chrono::hours(24 * 300));
    auto before = now_ms();
    // The last argument names the product in use, which may not be moved; an empty string means
    // there is none.
    auto moved = move_products_to_recycle(b.products, b.bin, json{"A"}, "");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, (json{{"count", 1}}));
    auto list = list_recycle_bin(b.products, b.bin);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["type"], "cursor");
    EXPECT_EQ(list[0]["id"], "cursor:A");
    EXPECT_EQ(list[0]["name"], "A");
    EXPECT_EQ(list[0]["restorable"], true);
    // The stamp must lie between the two clock readings. The second of slack on both sides allows
    // for file times that are coarser than the clock; the folder's own time, 300 days back, would
    // fall far outside.
    EXPECT_GE(list[0]["deletedAt"].get<std::int64_t>(), before - 1000);
    EXPECT_LE(list[0]["deletedAt"].get<std::int64_t>(), now_ms() + 1000);
}

TEST(RecycleBin, ChecksEveryNameBeforeMovingAny) {
    Bin b;
    b.product("A");
    b.product("B");
    // A could be moved on its own, but B is in use. A must still be in place afterwards, or a
    // refused request would have been half done.
    auto refused = move_products_to_recycle(b.products, b.bin, json{"A", "B"}, "B");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "无法移入回收站：B，请先停用产品或检查同名项");
    EXPECT_EQ(test::entry_names(b.products), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(move_products_to_recycle(b.products, b.bin, json{"A", 3}, "").error(), "无效产品名");
    // A product that does not exist gets the same text as one in use.
    EXPECT_EQ(move_products_to_recycle(b.products, b.bin, json{"A", "C"}, "").error(),
              "无法移入回收站：C，请先停用产品或检查同名项");
    EXPECT_EQ(move_products_to_recycle(b.products, b.bin, json{"../A"}, "").error(), "无效的文件名");
    // Parentheses make a bare JSON string, while the braces above make an array with one element.
    EXPECT_EQ(move_products_to_recycle(b.products, b.bin, json("A"), "").error(), "无效列表");
    EXPECT_EQ(test::entry_names(b.products), (std::vector<std::string>{"A", "B"}));
}

TEST(RecycleBin, RestoreAndPurge) {
    Bin b;
    b.product("A");
    ASSERT_TRUE(move_products_to_recycle(b.products, b.bin, json{"A"}, ""));
    b.product("A");  // a new product of the same name
    // The name is taken again in the products folder, so the entry stays listed but cannot be
    // restored until that folder is gone.
    EXPECT_EQ(list_recycle_bin(b.products, b.bin)[0]["restorable"], false);
    EXPECT_EQ(restore_recycled_product(b.products, b.bin, "A").error(), "存在同名产品");
    fs::remove_all(b.products / "A");
    ASSERT_TRUE(restore_recycled_product(b.products, b.bin, "A"));
    EXPECT_TRUE(fs::exists(b.products / "A/cur/a.cur"));
    // Restoring moved the folder out of the bin, so neither a second restore nor a purge finds an
    // entry.
    EXPECT_EQ(restore_recycled_product(b.products, b.bin, "A").error(), "无效回收项");
    EXPECT_EQ(purge_recycled_product(b.bin, "A").error(), "无效回收项");
}

TEST(RecycleBin, PurgeNeverFollowsALinkInside) {
    Bin b;
    b.dir.write("keep/precious.cur", "keep me");
    b.dir.write("keep.cur", "keep me too");
    b.dir.write("data/vossel-recycle/Gone/cur/a.cur", "x");
    // One link leads to a folder and one to a file. A purge that went through them would delete
    // what lies in keep, instead of just the links.
    fs::create_directory_symlink(b.dir / "keep", b.bin / "Gone/cur/linked-folder");
    fs::create_symlink(b.dir / "keep.cur", b.bin / "Gone/linked.cur");
    ASSERT_TRUE(purge_recycled_product(b.bin, "Gone"));
    // symlink_status does not follow links, so even a dangling link left under this name would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(b.bin / "Gone")));
    EXPECT_EQ(test::read_text(b.dir / "keep/precious.cur"), "keep me");
    EXPECT_EQ(test::read_text(b.dir / "keep.cur"), "keep me too");
    // A link in the bin's place of a product is not a product to purge.
    fs::create_directory_symlink(b.dir / "keep", b.bin / "Link");
    EXPECT_EQ(purge_recycled_product(b.bin, "Link").error(), "无效回收项");
    EXPECT_TRUE(fs::exists(b.dir / "keep/precious.cur"));
}

TEST(RecycleBin, DeletedAtIsNullBefore1970AndTheListIsSorted) {
    Bin b;
    b.dir.mkdir("data/vossel-recycle/b-old");
    b.dir.mkdir("data/vossel-recycle/a-new");
    std::chrono::sys_seconds before_1970 = std::chrono::sys_days{std::chrono::year{1965} / 1 / 1};
    // The file clock may count from another epoch than the system clock, so the date is converted.
    // It lies before 1970 and would be a negative number of milliseconds, which the list answers
    // as null.
    fs::last_write_time(b.bin / "b-old", std::chrono::file_clock::from_sys(before_1970));
    auto list = list_recycle_bin(b.products, b.bin);
    ASSERT_EQ(list.size(), 2u);
    // a-new was created second but is listed first; it comes first by name and by date alike.
    EXPECT_EQ(list[0]["name"], "a-new");
    EXPECT_TRUE(list[1]["deletedAt"].is_null());
    EXPECT_EQ(list_recycle_bin(b.products, b.dir / "missing"), json::array());
}

}  // namespace
}  // namespace fw::services::cursor
