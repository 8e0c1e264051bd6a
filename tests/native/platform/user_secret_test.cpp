// The Linux protection of the session token: a secret box under a per-user
// key file that is created once, privately, and never replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/linux/user_secret.h"
#include "support/temp_dir.h"

namespace fw::platform {
namespace {

// Exercises the token box through real key files in temporary folders, ending with the choice of
// the default path from the environment. The first seal creates the key file; later objects built
// on the same path read it, so a token sealed by one can be opened by another. A different key, a
// flipped bit or a short input gives an empty result, and a failed seal carries an error text. The
// key path is all that the tests hand from one instance to the next.
TEST(UserSecret, SealsForThisKeyOnly) {
    fw::test::TempDir dir;
    // The keys folder does not exist yet, so the first seal has to create it along with the file.
    auto key = dir.path() / "keys" / "session.key";
    auto secret = make_user_secret(key);
    auto sealed = secret->seal("tok-123");
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_EQ(sealed->find("tok-123"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    EXPECT_EQ(make_user_secret(key)->open(*sealed).value_or("?"), "tok-123");  // another instance, same key
    EXPECT_FALSE(make_user_secret(dir.path() / "other.key")->open(*sealed));
    std::string tampered = *sealed;
    tampered.back() ^= 1;
    EXPECT_FALSE(secret->open(tampered));
    EXPECT_FALSE(secret->open("short"));
}

TEST(UserSecret, OpeningNeverCreatesAKey) {
    fw::test::TempDir dir;
    auto key = dir.path() / "session.key";
    EXPECT_FALSE(make_user_secret(key)->open(std::string(64, 'x')));
    EXPECT_FALSE(std::filesystem::exists(key));
}

TEST(UserSecret, KeyOfTheWrongSizeIsRefusedNotReplaced) {
    fw::test::TempDir dir;
    auto key = dir.path() / "session.key";
    std::ofstream(key) << "too short";
    auto sealed = make_user_secret(key)->seal("t");
    ASSERT_FALSE(sealed);
    std::ifstream in(key);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "too short");
}

TEST(UserSecret, UnwritableKeyPlaceFailsWithAText) {
    fw::test::TempDir dir;
    std::ofstream(dir.path() / "file") << "x";  // a file where the key's folder should be
    auto sealed = make_user_secret(dir.path() / "file" / "session.key")->seal("t");
    ASSERT_FALSE(sealed);
    EXPECT_FALSE(sealed.error().empty());
}

TEST(UserSecret, InstancesStartingTogetherAgreeOnOneKey) {
    fw::test::TempDir dir;
    auto key = dir.path() / "session.key";
    // Each thread writes only its own element and the vector is not resized meanwhile, so no lock
    // is needed. A failed seal leaves an empty string, which the check after the joins reports.
    std::vector<std::string> sealed(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < sealed.size(); ++i)
        threads.emplace_back([&, i] { sealed[i] = make_user_secret(key)->seal("t" + std::to_string(i)).value_or(""); });
    for (auto& t : threads)
        t.join();
    // A fresh instance uses the key that ended up on disk. A thread that had sealed under a key of
    // its own would show up as "?" below.
    auto secret = make_user_secret(key);
    for (std::size_t i = 0; i < sealed.size(); ++i)
        EXPECT_EQ(secret->open(sealed[i]).value_or("?"), "t" + std::to_string(i));
}

TEST(UserSecret, DefaultKeyLivesInTheUsersConfigFolder) {
    ::setenv("FERNWICK_SESSION_KEY_FILE", "/tmp/chosen.key", 1);
    EXPECT_EQ(linux_::default_key_file(), "/tmp/chosen.key");
    ::unsetenv("FERNWICK_SESSION_KEY_FILE");
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    // This variable names only a base folder, to which fernwick/session.key is added, while the
    // one above names the file itself.
    EXPECT_EQ(linux_::default_key_file(), "/tmp/xdg/fernwick/session.key");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace fw::platform
