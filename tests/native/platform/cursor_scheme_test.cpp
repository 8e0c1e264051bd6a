#include <gtest/gtest.h>

#include "platform/cursor/roles.h"
#include "platform/cursor/scheme.h"
#include "platform/linux/registry.h"
#include "storage/scratch.h"
#include "support/fake_registry.h"

namespace fw::platform::cursor {
namespace {

using test::FakeCursorCalls;
using test::FakeRegistry;

// The test and the environment it passes on share these two objects, so a test can arrange
// failures before a call and inspect the effects after it. A new Env starts with fresh ones, which
// keeps counters and values from leaking between cases.
struct Env {
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    std::shared_ptr<FakeCursorCalls> calls = std::make_shared<FakeCursorCalls>();
    CursorEnvironment env() const { return {registry, calls, {}}; }
};

// Pairs a type with bytes as given, without the encoding that registry_string applies, so that
// malformed values can be stored.
RegistryValue raw(std::uint32_t type, std::vector<std::uint8_t> bytes) { return {type, std::move(bytes)}; }

TEST(CursorScheme, ReadsEveryRoleAsStoredAndNullForMissing) {
    Env e;
    e.registry->set(kCursorsKey, "", registry_string("Fern"));
    // Stored as "arrow" but reported as "Arrow": value names match without regard to case, and
    // results use the role's own spelling. The %SystemRoot% part must come back unexpanded.
    e.registry->set(kCursorsKey, "arrow", registry_string("%SystemRoot%\\cursors\\a.cur", kRegExpandSz));
    auto scheme = read_cursor_scheme(*e.registry);
    ASSERT_TRUE(scheme) << scheme.error();
    EXPECT_EQ((*scheme)["scheme"], "Fern");
    EXPECT_EQ((*scheme)["values"]["Arrow"], "%SystemRoot%\\cursors\\a.cur");
    EXPECT_TRUE((*scheme)["values"]["Hand"].is_null());
    // Roles without a value are still listed, as null, so the count stays at 17 although just one
    // role was stored.
    EXPECT_EQ((*scheme)["values"].size(), 17u);
}

TEST(CursorScheme, ReadFailsOnANonStringRoleButNotOnTheSchemeName) {
    Env e;
    e.registry->set(kCursorsKey, "", registry_dword(3));
    auto scheme = read_cursor_scheme(*e.registry);
    ASSERT_TRUE(scheme);
    EXPECT_EQ((*scheme)["scheme"], "");
    // The wrongly typed scheme name is still in place and was tolerated above, so the failure now
    // comes from the role alone.
    e.registry->set(kCursorsKey, "Wait", registry_dword(3));
    EXPECT_FALSE(read_cursor_scheme(*e.registry));
    // A missing key is an error, unlike a missing role, which reads as null.
    e.registry->erase_key(kCursorsKey);
    auto missing = read_cursor_scheme(*e.registry);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The system cannot find the file specified.");
}

TEST(CursorScheme, ApplyKeepsExpandTypeAndGivesNewValuesPlainStrings) {
    Env e;
    e.registry->set(kCursorsKey, "Arrow", registry_string("old", kRegExpandSz));
    // "Other" is not a role, so its number is ignored; the same number under a role name fails the
    // whole call, as ABadValueRollsBackTheRolesBeforeIt shows. The two writes share a single
    // reload.
    ASSERT_TRUE(apply_cursor_scheme(e.env(), json{{"Arrow", "C:\\a.cur"}, {"Help", "C:\\h.cur"}, {"Other", 5}}));
    EXPECT_EQ(*e.registry->get(kCursorsKey, "Arrow"), registry_string("C:\\a.cur", kRegExpandSz));
    EXPECT_EQ(*e.registry->get(kCursorsKey, "Help"), registry_string("C:\\h.cur", kRegSz));
    EXPECT_EQ(e.calls->reloads, 1);
}

TEST(CursorScheme, NullForAnAbsentRoleIsNoChange) {
    Env e;
    // Null asks for a role to be removed. Removing an absent value is an error in the registry, so
    // this case has to be passed over for the apply to succeed.
    ASSERT_TRUE(apply_cursor_scheme(e.env(), json{{"Hand", nullptr}}));
    EXPECT_EQ(e.registry->changes(), 0);
}

// Before: Arrow REG_SZ, Help REG_EXPAND_SZ, Wait raw bytes of type REG_BINARY,
// AppStarting absent. The apply touches all four; whichever step fails, every
// role ends as it was, bytes and types alike.
TEST(CursorScheme, RollbackRestoresEveryValueBeforeAFailingWrite) {
    const std::vector<std::uint8_t> odd_bytes{0x41, 0x00, 0x42};  // no terminator, odd length
    json values = {{"Arrow", "C:\\new\\arrow.cur"},
                   {"Help", nullptr},
                   {"AppStarting", "C:\\new\\working.ani"},
                   {"Wait", "C:\\new\\busy.ani"}};
    // Rounds 1 to 4 fail one registry change each: three writes and the removal of Help. Failing
    // at change 3, for instance, leaves two finished changes to undo. Round 5 lets all four
    // through and fails at the reload, so all four must be undone.
    for (int failing = 1; failing <= 5; ++failing) {
        SCOPED_TRACE("failing change " + std::to_string(failing));
        Env e;
        e.registry->set(kCursorsKey, "Arrow", registry_string("C:\\old\\arrow.cur"));
        e.registry->set(kCursorsKey, "Help", registry_string("%SystemRoot%\\help.cur", kRegExpandSz));
        e.registry->set(kCursorsKey, "Wait", raw(kRegBinary, odd_bytes));
        // The snapshot has no AppStarting, so matching it later also requires that a newly created
        // value be removed again, not just emptied.
        auto before = e.registry->values(kCursorsKey);
        if (failing <= 4)
            e.registry->fail_change_at(failing);
        else
            e.calls->refuse_reload = true;  // every write went through; the reload is refused
        auto status = apply_cursor_scheme(e.env(), values);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), failing <= 4 ? "注入的注册表写入失败" : "系统拒绝加载光标");
        EXPECT_EQ(e.registry->values(kCursorsKey), before);
        EXPECT_EQ(e.calls->reloads, failing <= 4 ? 0 : 1);  // no second reload after the rollback
    }
}

TEST(CursorScheme, ABadValueRollsBackTheRolesBeforeIt) {
    Env e;
    auto status = apply_cursor_scheme(e.env(), json{{"Arrow", "C:\\a.cur"}, {"Help", 5}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "无效的光标配置");
    // Arrow had no value before the call, so its former state is absence. The bad value must also
    // stop the call before the reload.
    EXPECT_FALSE(e.registry->get(kCursorsKey, "Arrow"));
    EXPECT_EQ(e.calls->reloads, 0);
}

TEST(CursorScheme, SizeIsReadBackClampedAndRounded) {
    struct Case {
        std::optional<RegistryValue> stored;
        std::uint32_t base, level;
    };
    // Levels are 16 pixels apart, starting at 32, and the base size is limited to 32 to 256 first.
    // 72 gives (72 - 32) / 16 + 1 = 3.5, rounded up to level 4, while 39 gives 1.44 and level 1.
    // The base size itself is not snapped to a level: 72 stays 72. A value of the wrong type
    // counts as missing and gives 32.
    const Case cases[] = {
        {std::nullopt, 32, 1},          {registry_dword(20), 32, 1},    {registry_dword(300), 256, 15},
        {registry_dword(72), 72, 4},    {registry_dword(40), 40, 2},    {registry_dword(39), 39, 1},
        {registry_dword(256), 256, 15}, {registry_string("64"), 32, 1},
    };
    for (const auto& c : cases) {
        Env e;
        if (c.stored) e.registry->set(kCursorsKey, "CursorBaseSize", *c.stored);
        // With false the call only reads, and the level is ignored: 0 would be refused when
        // setting.
        auto size = cursor_size(e.env(), false, 0);
        ASSERT_TRUE(size) << size.error();
        EXPECT_EQ(*size, (json{{"available", true}, {"baseSize", c.base}, {"level", c.level}}));
    }
}

TEST(CursorScheme, SettingALevelWritesPixelsAndTheAccessibilityLevel) {
    Env e;
    // Level 3 is 32 + 2 * 16 = 64 pixels. The pixel size goes to the system call and to
    // CursorBaseSize, the level itself to the accessibility key.
    auto size = cursor_size(e.env(), true, 3);
    ASSERT_TRUE(size) << size.error();
    EXPECT_EQ((*size)["baseSize"], 64);
    EXPECT_EQ((*size)["level"], 3);
    EXPECT_EQ(e.calls->sizes, std::vector<std::uint32_t>{64});
    EXPECT_EQ(*e.registry->get(kCursorsKey, "CursorBaseSize"), registry_dword(64));
    EXPECT_EQ(*e.registry->get(kAccessibilityKey, "CursorSize"), registry_dword(3));

    // The nearest values outside the range on both sides. The count of recorded sizes below stays
    // at 1, so a refused level never gets as far as the system call.
    for (std::uint32_t bad : {0u, 16u}) {
        auto refused = cursor_size(e.env(), true, bad);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "鼠标大小应为 1 到 15 档");
    }
    EXPECT_EQ(e.calls->sizes.size(), 1u);
}

TEST(CursorScheme, AFailingAccessibilityWriteDoesNotFailTheSize) {
    Env e;
    // The accessibility level is secondary: failing to create its key must not turn a size change
    // that worked into an error.
    e.registry->fail_create(kAccessibilityKey);
    auto size = cursor_size(e.env(), true, 15);
    ASSERT_TRUE(size) << size.error();
    EXPECT_EQ((*size)["baseSize"], 256);
    // A refused system call does fail the request. Level 2 would be 48 pixels, but the stored size
    // must still be the earlier 256, so that the registry does not claim a size that was not
    // applied.
    e.calls->fail_size = true;
    auto failed = cursor_size(e.env(), true, 2);
    ASSERT_FALSE(failed);
    EXPECT_EQ(*e.registry->get(kCursorsKey, "CursorBaseSize"), registry_dword(256));
}

TEST(CursorScheme, DefaultCursorsTakeTheFirstCandidateThatExists) {
    test::Scratch dir;
    dir.write("Cursors/aero_arrow.cur", "a");
    dir.write("Cursors/arrow_r.cur", "b");
    dir.write("Cursors/beam_r.cur", "c");
    dir.write("Cursors/aero_ibeam.cur", "d");
    dir.write("Cursors/wait_r.ani", "e");
    dir.mkdir("Cursors/aero_pin.cur");  // a folder is not a file
    // Candidates have an order of their own for each role: Arrow prefers the aero file, IBeam
    // prefers beam_r.cur although an aero file is there too. AppStarting falls back on the file
    // that Wait uses. Roles with no match stay in the result with an empty path.
    json defaults = windows_default_cursors(dir / "Cursors");
    EXPECT_EQ(defaults.size(), 17u);
    EXPECT_EQ(defaults["Arrow"], (dir / "Cursors/aero_arrow.cur").string());
    EXPECT_EQ(defaults["IBeam"], (dir / "Cursors/beam_r.cur").string());
    EXPECT_EQ(defaults["AppStarting"], (dir / "Cursors/wait_r.ani").string());
    EXPECT_EQ(defaults["Wait"], (dir / "Cursors/wait_r.ani").string());
    EXPECT_EQ(defaults["Pin"], "");
    EXPECT_EQ(defaults["Person"], "");
}

TEST(FileRegistry, KeepsTypesAndBytesAcrossInstancesAndIgnoresLetterCase) {
    test::Scratch dir;
    auto file = dir / "reg/registry.json";
    {
        // This instance ends with the block, so the one opened afterwards has to get its values
        // from the file. The test makes neither the "reg" folder nor the file beforehand.
        auto reg = std::make_shared<linux_::FileRegistry>(file);
        auto key = reg->open_key(RegistryHive::CurrentUser, "control panel\\CURSORS", RegistryAccess::ReadWrite);
        ASSERT_TRUE(key) << key.error();
        ASSERT_TRUE((*key)->write("Arrow", registry_string("%SystemRoot%\\箭头.cur", kRegExpandSz)));
        ASSERT_TRUE((*key)->write("CursorBaseSize", registry_dword(48)));
        ASSERT_TRUE((*key)->write("Blob", RegistryValue{kRegBinary, {0, 255, 7}}));
        ASSERT_TRUE((*key)->write("Gone", registry_string("x")));
        ASSERT_TRUE((*key)->remove("GONE"));
        auto missing = (*key)->remove("Gone");
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error(), "The system cannot find the file specified.");
    }
    auto reg = std::make_shared<linux_::FileRegistry>(file);
    auto key = reg->open_key(RegistryHive::CurrentUser, "Control Panel\\Cursors", RegistryAccess::Read);
    ASSERT_TRUE(key);
    // Two dereferences: the first unwraps the call's result, the second the optional value in it.
    // Reading a missing value succeeds with an empty optional, whereas removing one is an error.
    EXPECT_EQ(**(*key)->read("arrow"), registry_string("%SystemRoot%\\箭头.cur", kRegExpandSz));
    EXPECT_EQ(**(*key)->read("CursorBaseSize"), registry_dword(48));
    EXPECT_EQ(**(*key)->read("blob"), (RegistryValue{kRegBinary, {0, 255, 7}}));
    EXPECT_FALSE(*(*key)->read("Gone"));
    auto denied = (*key)->write("Arrow", registry_string("y"));
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error(), "Access is denied.");
    EXPECT_FALSE(reg->open_key(RegistryHive::CurrentUser, "Software\\Nothing", RegistryAccess::Read));
    // Creating a nested key also makes its parents, so the middle one can be opened by itself, in
    // other letter case.
    auto made = reg->create_key(RegistryHive::CurrentUser, "Software\\FernWick\\Test");
    ASSERT_TRUE(made);
    EXPECT_TRUE(reg->open_key(RegistryHive::CurrentUser, "software\\fernwick", RegistryAccess::Read));
}

TEST(FileRegistry, ADamagedFileIsAnErrorNotAnEmptyRegistry) {
    test::Scratch dir;
    auto file = dir.write("registry.json", "{not json");
    auto reg = std::make_shared<linux_::FileRegistry>(file);
    auto key = reg->open_key(RegistryHive::CurrentUser, kCursorsKey, RegistryAccess::Read);
    ASSERT_FALSE(key);
    // The unreadable content must survive the failed open; starting afresh over it would lose
    // whatever could still be recovered by hand.
    EXPECT_EQ(test::read_text(file), "{not json");
}

}  // namespace
}  // namespace fw::platform::cursor
