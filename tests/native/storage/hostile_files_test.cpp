// Files of the data directory that have crashed or held the start: nesting
// far past the depth bound, a FIFO or a device in a start-up file's place,
// and files far larger than any the program writes. Each is refused with
// "配置文件损坏：" and its path, at once, and left as it was.
#include <gtest/gtest.h>

#include "platform/linux/registry.h"
#include "platform/user_secret.h"
#include "shell/autostart.h"
#include "scratch.h"
#include "storage/json_file.h"
#include "storage/storage.h"
#include "support/hostile_input.h"

namespace fw::storage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fw::testing::Blocker;
using test::Scratch;

const std::string kDeep = fw::testing::nested_arrays(100'000);

std::string damaged(const fs::path& path) { return "配置文件损坏：" + path.string(); }

TEST(HostileFiles, DeepNestingInAnySettingsSectionIsRefusedAndTheFileKept) {
    for (const char* section : {"app", "pet", "widget", "workshop"}) {
        SCOPED_TRACE(section);
        Scratch dir;
        const fs::path file = dir.write("config/vossel-preview.json", fw::testing::settings_with(section, kDeep));
        const std::string before = test::read_text(file);
        auto storage = open_storage(dir.root());
        ASSERT_FALSE(storage);
        EXPECT_EQ(storage.error(), damaged(file));
        EXPECT_EQ(test::read_text(file), before);
    }
}

// The bound counts the outermost object as one level: the document itself,
// the section and a member nested to the rest of the bound are read, and the
// section can be copied and written out again; one level more is refused.
TEST(HostileFiles, NestingUpToTheBoundIsReadAndWrittenBack) {
    const std::size_t room = core::kMaxJsonDepth - 2;  // the document and the section
    Scratch dir;
    const fs::path file =
        dir.write("config/vossel-preview.json", fw::testing::settings_with("pet", fw::testing::nested_arrays(room)));
    auto storage = open_storage(dir.root());
    ASSERT_TRUE(storage) << storage.error();
    json pet = (*storage)->read_section("pet");
    EXPECT_EQ(pet["x"].dump().size(), 2 * room);
    ASSERT_TRUE((*storage)->patch_section("pet", json{{"name", "咪"}}));

    // a patch that would make the file one level deeper than the reader takes
    json deeper = json::array();
    for (std::size_t i = 0; i < room; ++i)
        deeper = json::array({std::move(deeper)});
    const std::string saved = test::read_text(file);
    auto refused = (*storage)->patch_section("pet", json{{"x", deeper}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kValueTooDeep);
    EXPECT_EQ(test::read_text(file), saved);
    EXPECT_EQ((*storage)->read_section("pet")["name"], "咪");

    dir.write("config/vossel-preview.json", fw::testing::settings_with("pet", fw::testing::nested_arrays(room + 1)));
    auto again = open_storage(dir.root());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), damaged(file));
}

// Every JSON file that the start reads, in turn, with a FIFO (no writer ever
// comes) and with a link to /dev/zero (it never ends) in its place: the start
// fails at once with the damaged-file text of that path.
TEST(HostileFiles, AFifoOrADeviceInPlaceOfAStartupFileFailsAtOnce) {
    struct Case {
        const char* file;
        const char* other;  // written first, so that the start reaches `file`
    } cases[] = {
        {"config/vossel-preview.json", nullptr},  {"config/widget-settings.json", nullptr},
        {"config/pet-settings.json", nullptr},    {"config/cat-draft.json", nullptr},
        {"data/desktop-skin/skin.json", nullptr},
    };
    for (const auto& c : cases) {
        for (Blocker kind : {Blocker::Fifo, Blocker::DevZero}) {
            SCOPED_TRACE(std::string(c.file) + " as " + fw::testing::blocker_name(kind));
            Scratch dir;
            dir.mkdir("config");
            const fs::path file = dir / c.file;
            fw::testing::place_blocker(file, kind);
            const fs::path root = dir.root();
            auto result = fw::testing::within(1s,
                                              [root] {
                                                  auto storage = open_storage(root);
                                                  return storage ? std::string() : storage.error();
                                              },
                                              {file});
            ASSERT_TRUE(result) << "the start was held";
            EXPECT_EQ(*result, damaged(file));
            EXPECT_EQ(fs::symlink_status(file).type(),
                      kind == Blocker::Fifo ? fs::file_type::fifo : fs::file_type::symlink);
        }
    }
}

// A settings file of 200 MB (sparse: it takes no disk space) is refused
// before any of it is read; so is a legacy file of that size.
TEST(HostileFiles, AFileFarLargerThanAnyRealOneIsRefusedUnread) {
    for (const char* name : {"config/vossel-preview.json", "config/pet-settings.json"}) {
        SCOPED_TRACE(name);
        Scratch dir;
        const fs::path file = dir / name;
        fw::testing::make_sparse(file, 200'000'000);
        ASSERT_TRUE(fw::testing::reset_peak_resident());
        const std::size_t before = fw::testing::resident_bytes();
        auto storage = open_storage(dir.root());
        ASSERT_FALSE(storage);
        EXPECT_EQ(storage.error(), damaged(file));
        EXPECT_LT(fw::testing::peak_resident_bytes(), before + (32u << 20));
        EXPECT_EQ(fs::file_size(file), 200'000'000u);
    }
}

TEST(HostileFiles, TheReaderTakesFilesUpToTheLimitOfTheirKind) {
    Scratch dir;
    const std::string head = R"({"pad":")", tail = R"("})";
    const fs::path at = dir.write("at.json", head + std::string(1000 - head.size() - tail.size(), 'x') + tail);
    const fs::path over = dir.write("over.json", head + std::string(1001 - head.size() - tail.size(), 'x') + tail);
    EXPECT_TRUE(read_json_file(at, 1000));
    auto refused = read_json_file(over, 1000);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), damaged(over));

    json big = {{"pad", std::string(2000, 'x')}};
    auto written = write_json_file(dir / "big.json", big, 1000);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), kValueTooLarge);
    EXPECT_FALSE(fs::exists(dir / "big.json"));
}

// The registry stand-in is read on the UI thread at every state refresh.
TEST(HostileFiles, TheRegistryStandInRefusesAFifoADeviceAndDeepNesting) {
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        Scratch dir;
        const fs::path file = dir / "registry.json";
        if (variant < 2)
            fw::testing::place_blocker(file, variant == 0 ? Blocker::Fifo : Blocker::DevZero);
        else
            dir.write("registry.json", R"({"HKEY_CURRENT_USER":{"Control Panel\\Cursors":{"x":)" + kDeep + "}}}");
        auto registry = std::make_shared<platform::linux_::FileRegistry>(file);
        auto result = fw::testing::within(1s,
                                          [registry] {
                                              auto key = registry->open_key(platform::RegistryHive::CurrentUser,
                                                                            "Control Panel\\Cursors",
                                                                            platform::RegistryAccess::Read);
                                              return key ? std::string() : key.error();
                                          },
                                          {file});
        ASSERT_TRUE(result) << "the read was held";
        EXPECT_EQ(*result, "注册表文件损坏：" + file.string());
    }
}

// Two more files read at every start that are not JSON: the per-user key of
// the session token (read when a sealed token is restored) and the launcher
// entry that the start repairs.
TEST(HostileFiles, AFifoInPlaceOfTheSessionKeyOrTheLauncherEntryFailsAtOnce) {
    for (Blocker kind : {Blocker::Fifo, Blocker::DevZero}) {
        SCOPED_TRACE(fw::testing::blocker_name(kind));
        Scratch dir;
        const fs::path key = dir / "keys/session.key";
        fw::testing::place_blocker(key, kind);
        auto opened = fw::testing::within(
            1s, [key] { return platform::make_user_secret(key)->open(std::string(64, 'x')).has_value(); }, {key});
        ASSERT_TRUE(opened) << "the key read was held";
        EXPECT_FALSE(*opened);

        const fs::path entry = dir / "autostart/FernWick.desktop";
        fw::testing::place_blocker(entry, kind);
        const fs::path folder = entry.parent_path();
        auto read = fw::testing::within(
            1s, [folder] { return shell::XdgAutostartStore(folder).read("FernWick").has_value(); }, {entry});
        ASSERT_TRUE(read) << "the launcher entry read was held";
        EXPECT_FALSE(*read);
    }
}

}  // namespace
}  // namespace fw::storage
