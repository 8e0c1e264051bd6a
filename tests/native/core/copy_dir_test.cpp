/*
 * Runs copy_dir_recursive on real folders built in a Scratch directory and compares what arrived
 * with an exact, sorted listing made by tree(). The listing names folders as well as files, so an
 * unwanted empty folder fails a test just as a missing file does. Between them the tests fix which
 * names are copied, how deep the copy goes, and what comes back when the file system refuses.
 */
#include "core/copy_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "storage/scratch.h"

namespace fw::core {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

// What the import of an earlier edition copies.
constexpr std::array<std::string_view, 4> kCursorKinds{"cur", "ani", "png", "json"};

// Every file below `root`, as relative paths, sorted.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    // If the root cannot be opened, ec is set and the loop never starts, so a missing folder gives
    // an empty list.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.push_back(fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : ""));
    std::ranges::sort(out);
    return out;
}

TEST(CopyDirRecursive, CopiesOnlyCursorKindsAndSkipsLinks) {
    Scratch dir;
    dir.write("src/a.cur", "A");
    dir.write("src/b.ANI", "B");
    dir.write("src/c.Png", "C");
    dir.write("src/manifest.json", "{}");
    dir.write("src/notes.txt", "no");
    dir.write("src/noext", "no");
    dir.write("src/.cur", "no: a hidden name, not an extension");
    // Neither this folder nor only-text is in the expected tree, so a folder without a matching
    // file must not be created in the destination.
    dir.mkdir("src/empty");
    dir.write("src/only-text/readme.txt", "no");
    dir.write("outside/secret.cur", "S");
    // Both links lead to a file with a matching extension, so being reached through a link is the
    // one thing that keeps it out.
    fs::create_symlink(dir / "outside/secret.cur", dir / "src/link.cur");
    fs::create_directory_symlink(dir / "outside", dir / "src/linked-folder");

    ASSERT_TRUE(copy_dir_recursive(dir / "src", dir / "dst", 5, kCursorKinds));
    EXPECT_EQ(tree(dir / "dst"), (std::vector<std::string>{"a.cur", "b.ANI", "c.Png", "manifest.json"}));
    EXPECT_EQ(test::read_text(dir / "dst/b.ANI"), "B");
}

TEST(CopyDirRecursive, StopsAtTheDepthLimit) {
    Scratch dir;
    // Files at levels 1 (directly in src) to 6.
    fs::path rel = "src";
    // rel gains one "d" after each write, so level 3 is src/d/d/level3.cur. With the limit at 5,
    // level5.cur under four folders is the last file copied, and the fifth "d" is not even
    // created.
    for (int level = 1; level <= 6; ++level) {
        dir.write(rel / ("level" + std::to_string(level) + ".cur"), "x");
        rel /= "d";
    }
    ASSERT_TRUE(copy_dir_recursive(dir / "src", dir / "dst", 5, kCursorKinds));
    EXPECT_EQ(tree(dir / "dst"),
              (std::vector<std::string>{"d/", "d/d/", "d/d/d/", "d/d/d/d/", "d/d/d/d/level5.cur", "d/d/d/level4.cur",
                                        "d/d/level3.cur", "d/level2.cur", "level1.cur"}));
}

TEST(CopyDirRecursive, DepthZeroCopiesNothingEvenFromAMissingSource) {
    Scratch dir;
    // The same missing source is an error at depth 3 in the next test; at depth 0 the answer is
    // success.
    EXPECT_TRUE(copy_dir_recursive(dir / "missing", dir / "dst", 0, kCursorKinds));
    EXPECT_FALSE(fs::exists(dir / "dst"));
}

TEST(CopyDirRecursive, ReturnsTheFirstFileSystemError) {
    Scratch dir;
    auto missing = copy_dir_recursive(dir / "missing", dir / "dst", 3, kCursorKinds);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::error_code(ENOENT, std::generic_category()).message());

    // A destination that cannot become a folder.
    dir.write("src/a.cur", "A");
    dir.write("blocked", "a file");
    EXPECT_FALSE(copy_dir_recursive(dir / "src", dir / "blocked", 3, kCursorKinds));
}

}  // namespace
}  // namespace fw::core
