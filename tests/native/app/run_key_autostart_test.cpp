// The Windows start-with-the-session entry: a Run key value, repaired like
// the XDG entry, over the in-memory registry.
#include <gtest/gtest.h>

#include "app/autostart.h"
#include "shell/run_key_autostart.h"
#include "support/fake_registry.h"

namespace {

using fw::platform::registry_string;
using fw::platform::registry_value_text;

// Runs the repair over Windows paths, where drive, backslashes and a folder name with a space come
// into play.
TEST(RunKeyAutostart, RepairsOnlyThisExecutablesValue) {
    auto registry = std::make_shared<fw::test::FakeRegistry>();
    fw::shell::RunKeyAutostartStore store(registry);
    const std::filesystem::path exe = "C:\\Program Files\\FernWick\\FernWick.exe";
    const char* run = fw::shell::kRunKeyPath;

    // No Run key, no value: nothing to do, no error.
    registry->erase_key(run);
    EXPECT_TRUE(fw::app::repair_autostart_entry(store, "FernWick", exe));
    // A repair with nothing to repair must not create the value, or it would switch autostart on
    // for someone who never chose it.
    EXPECT_FALSE(registry->get(run, "FernWick"));

    struct Case {
        const char* stored;
        const char* after;
    };
    // The first row differs only in letter case and is rewritten with this executable's own
    // spelling. The second has no quotes, so its path must be recognised whole and not cut at the
    // space in "Program Files". The row that already has the flag and the one for another path
    // stay unchanged.
    const Case cases[] = {
        {"\"c:\\program files\\fernwick\\FERNWICK.EXE\"",
         "\"C:\\Program Files\\FernWick\\FernWick.exe\" --from-autostart"},
        {"C:\\Program Files\\FernWick\\FernWick.exe", "\"C:\\Program Files\\FernWick\\FernWick.exe\" --from-autostart"},
        {"\"C:\\Program Files\\FernWick\\FernWick.exe\" --from-autostart",
         "\"C:\\Program Files\\FernWick\\FernWick.exe\" --from-autostart"},
        {"D:\\Other\\FernWick.exe", "D:\\Other\\FernWick.exe"},
    };
    for (const auto& c : cases) {
        // Overwrites the value left by the previous row, so the rows do not depend on each other.
        registry->set(run, "FernWick", registry_string(c.stored));
        ASSERT_TRUE(fw::app::repair_autostart_entry(store, "FernWick", exe)) << c.stored;
        auto value = registry->get(run, "FernWick");
        ASSERT_TRUE(value);
        // The raw value is decoded first; the comparison is on text and not on stored bytes.
        EXPECT_EQ(*registry_value_text(*value), c.after) << c.stored;
    }
}

// Follows the value itself through the cycle: off at first, written by enable, and gone after
// disable, not merely blank.
TEST(RunKeyAutostart, EnableAndDisableWriteAndRemoveTheValue) {
    auto registry = std::make_shared<fw::test::FakeRegistry>();
    fw::shell::RunKeyAutostartStore store(registry);
    const std::filesystem::path exe = "C:\\FernWick\\FernWick.exe";
    EXPECT_FALSE(*fw::app::autostart_enabled(store));
    ASSERT_TRUE(fw::app::enable_autostart(store, exe));
    auto value = registry->get(fw::shell::kRunKeyPath, "FernWick");
    ASSERT_TRUE(value);
    // A plain string type, so Windows would not expand percent signs in the path as environment
    // variables.
    EXPECT_EQ(value->type, fw::platform::kRegSz);
    EXPECT_TRUE(*fw::app::autostart_enabled(store));
    ASSERT_TRUE(fw::app::disable_autostart(store));
    EXPECT_FALSE(registry->get(fw::shell::kRunKeyPath, "FernWick"));
    EXPECT_TRUE(fw::app::disable_autostart(store)) << "removing a missing entry is no error";
}

}  // namespace
