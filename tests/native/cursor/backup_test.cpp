/*
 * Tests backup_and_apply and backup_is_complete against a fake registry and a scratch folder. The
 * tests seed the registry, apply cursor values, then look at both the registry and the backup
 * file, because the order matters: the old values must be on disk before the first registry
 * change. A later call keeps the backup it finds, and a failed backup leaves the registry
 * untouched.
 */
#include <gtest/gtest.h>

#include "cursor/fixtures.h"
#include "platform/cursor/roles.h"
#include "services/cursor/backup.h"
#include "storage/json_file.h"
#include "support/fake_registry.h"

namespace fw::services::cursor {
namespace {

using platform::registry_string;
using platform::cursor::kCursorsKey;

// env() builds a new environment at each call but hands over the same registry, so a second call
// sees what the first one changed.
struct Env {
    test::Scratch dir;
    std::shared_ptr<test::FakeRegistry> registry = std::make_shared<test::FakeRegistry>();
    std::shared_ptr<test::FakeCursorCalls> calls = std::make_shared<test::FakeCursorCalls>();
    platform::cursor::CursorEnvironment env() const { return {registry, calls, {}}; }
    std::filesystem::path backup() const { return dir / kBackupFile; }
};

TEST(BackupAndApply, TakesTheBackupOnceBeforeTheFirstChange) {
    Env e;
    e.registry->set(kCursorsKey, "Arrow", registry_string("C:\\mine\\arrow.cur"));
    ASSERT_TRUE(backup_and_apply(e.env(), e.backup(), json{{"Arrow", "C:\\fern\\1.cur"}}));
    // A backup taken again here would record C:\fern\1.cur and lose the user's own arrow.cur,
    // which is why the first file has to survive.
    ASSERT_TRUE(backup_and_apply(e.env(), e.backup(), json{{"Arrow", "C:\\fern\\2.cur"}}));
    auto backup = storage::read_json_file(e.backup());
    ASSERT_TRUE(backup);
    EXPECT_EQ((*backup)["values"]["Arrow"], "C:\\mine\\arrow.cur");
    EXPECT_TRUE((*backup)["values"]["Hand"].is_null());
    EXPECT_EQ(*e.registry->get(kCursorsKey, "Arrow"), registry_string("C:\\fern\\2.cur"));
}

TEST(BackupAndApply, NothingIsAppliedWhenTheBackupCannotBeTaken) {
    Env e;
    e.registry->set(kCursorsKey, "Arrow", registry_string("C:\\mine\\arrow.cur"));
    // The change names Arrow alone, yet an unreadable Help stops it: the backup reads roles beyond
    // those being changed.
    e.registry->fail_read("Help");
    EXPECT_FALSE(backup_and_apply(e.env(), e.backup(), json{{"Arrow", "C:\\fern.cur"}}));
    EXPECT_EQ(*e.registry->get(kCursorsKey, "Arrow"), registry_string("C:\\mine\\arrow.cur"));
    EXPECT_FALSE(std::filesystem::exists(e.backup()));

    Env w;
    w.dir.mkdir(kBackupFile);
    // A folder in the backup's place exists, so it counts as a backup: the write is not tried.
    EXPECT_TRUE(backup_and_apply(w.env(), w.backup(), json{{"Arrow", "C:\\fern.cur"}}));
    Env f;
    f.dir.write("config", "a file where the folder should be");
    // With a plain file named config in the way, the backup cannot be written, and Arrow must stay
    // absent from the registry.
    EXPECT_FALSE(backup_and_apply(f.env(), f.backup(), json{{"Arrow", "C:\\fern.cur"}}));
    EXPECT_FALSE(f.registry->get(kCursorsKey, "Arrow"));
}

TEST(BackupIsComplete, WantsEveryRoleAsAKey) {
    json values = json::object();
    for (const auto& role : platform::cursor::kCursorRoles)
        values[std::string(role.name)] = "x";
    json full = {{"scheme", ""}, {"values", values}};
    EXPECT_TRUE(backup_is_complete(full));
    // A null value still counts, since the key is present; erasing the key is what makes the
    // backup incomplete.
    full["values"]["Person"] = nullptr;
    EXPECT_TRUE(backup_is_complete(full));
    full["values"].erase("Person");
    EXPECT_FALSE(backup_is_complete(full));
    EXPECT_FALSE(backup_is_complete(json{{"values", json::array()}}));
    EXPECT_FALSE(backup_is_complete(json::object()));
}

}  // namespace
}  // namespace fw::services::cursor
