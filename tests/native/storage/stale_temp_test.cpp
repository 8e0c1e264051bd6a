#include "storage/stale_temp.h"

#include <gtest/gtest.h>

#include <chrono>

#include "storage/json_file.h"
#include "storage/scratch.h"

namespace fw::storage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Scratch;

TEST(StaleTemp, OnlyTheProgramsOwnTemporaryNames) {
    struct Case {
        const char* name;
        bool temp;
    } cases[] = {
        {".tmpAb12Cd", true},   {".tmpXXXXXX", true},           {".tmp000000", true},  {".tmpAb12C", false},
        {".tmpAb12Cde", false}, {".tmpAb-2Cd", false},          {".tmpAb 2Cd", false}, {"tmpAb12Cd", false},
        {".TMPAb12Cd", false},  {"vossel-preview.json", false}, {".tmp", false},       {".oldAb12Cd", true},
        {".oldAb12C", false},   {".OLDAb12Cd", false},          {".old", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_temp_name(c.name), c.temp) << c.name;
}

TEST(StaleTemp, StartUpSweepsTheFoldersItWritesOfOldLeftoversOnly) {
    Scratch dir;
    const auto now = fs::file_time_type::clock::now();
    auto age = [&](const fs::path& path, std::chrono::minutes old) { fs::last_write_time(path, now - old); };

    // Leftovers of killed runs: settings writes, an install's staging folder,
    // a model download, a replaced file's content still to be released, each
    // older than any write in progress.
    for (const char* name :
         {"config/.tmpAAAAAA", "config/.tmpBBBBBB", "data/vossel-accessories/p-1/.tmpCCCCCC", "config/.oldLLLLLL"}) {
        dir.write(name, "{\"half\":");
        age(dir / name, 10min);
    }
    dir.write("data/products/.tmpDDDDDD/product/cur/a.cur", "cursor");
    age(dir / "data/products/.tmpDDDDDD", 10min);
    // A leftover link whose target lies outside: the link goes, the target stays.
    dir.write("outside/keep.json", "{}");
    fs::create_directory_symlink(dir / "outside", dir / "config/.tmpEEEEEE");

    // Kept: a temporary file of a write in progress, names that are not ours,
    // the files themselves, and folders that are not swept.
    dir.write("config/.tmpFFFFFF", "in progress");
    age(dir / "config/.tmpFFFFFF", 1min);
    for (const char* name : {"config/.tmpGGGGG", "config/.tmp-HHHHH", "config/vossel-preview.json",
                             "data/products/Fern/cur/.tmpIIIIII", "logs/.tmpJJJJJJ", ".tmpKKKKKK"}) {
        dir.write(name, "{}");
        age(dir / name, 60min);
    }

    EXPECT_EQ(remove_stale_temp_files(dir.root(), now), 6u);
    EXPECT_EQ(test::entry_names(dir / "config"),
              (std::vector<std::string>{".tmp-HHHHH", ".tmpFFFFFF", ".tmpGGGGG", "vossel-preview.json"}));
    EXPECT_EQ(test::entry_names(dir / "data/products"), std::vector<std::string>{"Fern"});
    EXPECT_TRUE(test::entry_names(dir / "data/vossel-accessories/p-1").empty());
    EXPECT_TRUE(fs::exists(dir / "outside/keep.json"));
    EXPECT_TRUE(fs::exists(dir / "data/products/Fern/cur/.tmpIIIIII"));
    EXPECT_TRUE(fs::exists(dir / "logs/.tmpJJJJJJ"));
    EXPECT_TRUE(fs::exists(dir / ".tmpKKKKKK"));

    // A data directory without those folders is fine.
    Scratch empty;
    EXPECT_EQ(remove_stale_temp_files(empty.root(), now), 0u);
}

}  // namespace
}  // namespace fw::storage
