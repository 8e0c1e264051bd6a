/*
 * Checks how the start-with-the-session entry is read, repaired, enabled and removed, and how the
 * program recognises that it was started that way. The repair rules run first over an in-memory
 * store, then the whole cycle runs over XDG desktop files in a temporary folder. Both sides meet
 * in one flag: the entry carries it on its command line, and has_autostart_flag looks for it in
 * the arguments.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/autostart.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

using namespace fw;

namespace {
const std::filesystem::path kExe = "/opt/FernWick/FernWick";
// The path is quoted so that one with spaces stays a single argument in front of the flag.
const std::string kRepaired = "\"/opt/FernWick/FernWick\" --from-autostart";
}  // namespace

TEST(RepairAutostart, RewritesOnlyAnEntryNamingThisExecutable) {
    // An empty optional means that the store has no entry, before or after the repair.
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {"/opt/FernWick/FernWick", kRepaired},
        {"\"/opt/FernWick/FernWick\"", kRepaired},
        {"\"\"/OPT/fernwick/FERNWICK\"", kRepaired},     // letter case and repeated quotes
        {kRepaired, kRepaired},                          // already carries the flag: left alone
        {"/opt/Other/FernWick", "/opt/Other/FernWick"},  // another path: left alone
        {std::nullopt, std::nullopt},                    // no entry: nothing created
    };
    for (auto& c : cases) {
        test::FakeAutostartStore store;
        // Without a stored value the map stays empty, so the last row can show that a repair never
        // creates an entry.
        if (c.stored) store.entries["FernWick"] = *c.stored;
        ASSERT_TRUE(app::repair_autostart_entry(store, "FernWick", kExe));
        auto it = store.entries.find("FernWick");
        if (c.after) {
            // Must stop the test here, because the next line dereferences the iterator.
            ASSERT_NE(it, store.entries.end());
            EXPECT_EQ(it->second, *c.after) << c.stored.value_or("<none>");
        } else {
            EXPECT_EQ(it, store.entries.end());
        }
    }
}

TEST(RepairAutostart, ReadErrorsAreReturned) {
    test::FakeAutostartStore store;
    // A failed read must come back with its own text and not pass for a missing entry, which the
    // repair reports as success.
    store.fail_read = "access denied";
    auto r = app::repair_autostart_entry(store, "FernWick", kExe);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "access denied");
}

TEST(AutostartFlag, OnlyExactArgumentsAfterTheProgramCount) {
    using V = std::vector<std::string>;
    EXPECT_TRUE(app::has_autostart_flag(V{"FernWick", "--from-autostart"}));
    EXPECT_TRUE(app::has_autostart_flag(V{"FernWick", "--prod", "--from-autostart"}));
    // The first element is the program name, so a flag in that place does not count. Letter case
    // and an attached value also rule out a match.
    EXPECT_FALSE(app::has_autostart_flag(V{"--from-autostart"}));
    EXPECT_FALSE(app::has_autostart_flag(V{"FernWick", "--FROM-AUTOSTART"}));
    EXPECT_FALSE(app::has_autostart_flag(V{"FernWick", "--from-autostart=1"}));
}

TEST(XdgAutostart, EnableDisableAndRepairThroughRealFiles) {
    test::TempDir dir;
    shell::XdgAutostartStore store(dir.path() / "autostart");
    // The autostart folder does not exist yet. That has to read as "off", since an error would not
    // compare equal to false.
    EXPECT_EQ(app::autostart_enabled(store), false);
    ASSERT_TRUE(app::enable_autostart(store, "/opt/Fern Wick/FernWick"));
    EXPECT_EQ(app::autostart_enabled(store), true);
    auto read = store.read("FernWick");
    // Two layers are checked: the read may fail, and a successful read may find no entry.
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, "\"/opt/Fern Wick/FernWick\" --from-autostart");
    {
        // The inner block closes the file before the store writes the same entry again.
        std::ifstream in(store.entry_path("FernWick"));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
        EXPECT_NE(text.find("Exec=\"/opt/Fern Wick/FernWick\" --from-autostart\n"), std::string::npos);
    }
    // An entry written by hand without the flag is repaired.
    ASSERT_TRUE(store.write("FernWick", "/opt/Fern Wick/FernWick"));
    ASSERT_TRUE(app::repair_autostart_entry(store, "FernWick", "/opt/Fern Wick/FernWick"));
    EXPECT_EQ(**store.read("FernWick"), "\"/opt/Fern Wick/FernWick\" --from-autostart");
    ASSERT_TRUE(app::disable_autostart(store));
    EXPECT_EQ(app::autostart_enabled(store), false);
    EXPECT_TRUE(app::disable_autostart(store));  // twice is fine
}

TEST(XdgAutostart, AFolderInTheEntrysPlaceIsAnError) {
    test::TempDir dir;
    // A directory with the entry's file name cannot be opened for writing, which makes the write
    // fail without relying on permissions.
    std::filesystem::create_directories(dir.path() / "autostart" / "FernWick.desktop");
    shell::XdgAutostartStore store(dir.path() / "autostart");
    EXPECT_FALSE(store.write("FernWick", "x"));
}
