// The update command through the dispatcher, as the main page calls it: a
// real settings document, a real ApiState in the local environment pointed at
// the server double (marketing scene and release files), and the recording
// fake shell (progress events, the installer's start, the exit request).
#include <gtest/gtest.h>
#include <zlib.h>

#include "api/client.h"
#include "commands/command_fixture.h"
#include "services/update/digest.h"
#include "services/update/pending.h"
#include "services/update/release_key.h"
#include "services/update/updater.h"
#include "core/version.h"
#include "support/server_double/server_double.h"
#include "update_test_support.h"

namespace fw::services::update {
namespace {

using namespace fw::test_update;

// Drives the update command through check, download and install against a local server and a fake
// shell that records what it is told. SetUp signs an installer with a fresh key, makes that key
// the release key and publishes manifest and installer as version 1.2.0. Each action builds on
// what the one before left in the shared state, so the order matters. The tests compare the
// answers, the progress events, the server's request log and the recorded spawn line.
class UpdateCommandTest : public fw::test::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        key = make_minisign_key(dir.path(), "release");
        set_release_public_key(key.public_base64());

        installer = "#!/bin/sh\nexit 0\n" + random_bytes(50000, 3);
        // The name matters: minisign's default trusted comment records it, and that ties the
        // signature to 1.2.0. The server offers the same bytes under another name.
        fs::path signed_file = dir / ("FernWick_1.2.0_x64-setup.exe");
        write_file(signed_file, installer);

        ASSERT_TRUE(server.start());
        server.data().marketing = {{"version_update", {{"version", "1.2.0"}, {"updateText", "修复若干问题"}}}};
        // The manifest lists no delta, so the download has to fetch the full installer.
        server.data().releases["1.2.0/latest.json"] =
            json{{"version", "1.2.0"}, {"signature", to_base64(minisign_sign(key, signed_file, false))}}.dump();
        server.data().releases["1.2.0/FernWick-Setup-1.2.0.exe"] = installer;

        running_exe = dir / "FernWick";
        write_file(running_exe, random_bytes(1000, 4));
        shell.executable = running_exe;
        // the environment given with "=": the installer must still come back in local
        shell.args = {running_exe.string(), "--api-env=local", "--from-autostart"};

        api::ApiOptions options;
        options.args = {"--api-env=local", "--from-autostart"};
        options.base_url = server.base_url();
        options.key_file = dir / "keys" / "session.key";
        auto opened = api::init_api_state(data.root(), options);
        ASSERT_TRUE(opened) << opened.error();
        state.put(*opened);
        state.put(std::make_shared<Pending>());
        // The check's answer repeats this setting, which is why autoUpdate is false below.
        ASSERT_TRUE(store->patch_section("app", {{"autoUpdate", false}}));
    }
    void TearDown() override {
        // the API client's pooled connection goes first, so the double stops at once
        state.put(std::shared_ptr<api::ApiState>());
        server.stop();
        // The key set in SetUp lives outside the fixture and would otherwise stay for later tests.
        set_release_public_key(std::nullopt);
    }

    // Picks the process starts out of the shell's record, in the order they were made.
    std::vector<std::string> spawns() {
        std::vector<std::string> out;
        for (auto& op : shell.operations())
            if (op.starts_with("spawn ")) out.push_back(op);
        return out;
    }

    TempDir dir;
    fw::testing::ServerDouble server;
    MinisignKey key;
    std::string installer;
    fs::path running_exe;
};

TEST_F(UpdateCommandTest, CheckDownloadInstall) {
    auto checked = call("update", {{"action", "check"}});
    ASSERT_TRUE(checked) << error_of(checked);
    EXPECT_EQ(*checked, json({{"update", true},
                              {"supported", true},
                              {"currentVersion", fw::app_version()},
                              {"autoUpdate", false},
                              {"version", "1.2.0"},
                              {"force", false},
                              {"updateText", "修复若干问题"}}));

    auto downloaded = call("update", {{"action", "download"}});
    ASSERT_TRUE(downloaded) << error_of(downloaded);
    EXPECT_EQ(*downloaded, json());
    auto events = shell.emitted();
    ASSERT_FALSE(events.empty());
    for (const auto& e : events) {
        EXPECT_FALSE(e.label.has_value()) << "progress goes to every window";
        EXPECT_EQ(e.event, "update-progress");
    }
    // The last event must report the whole file: 17 bytes of script plus 50000 random ones, 50017
    // in all.
    EXPECT_EQ(events.back().payload["received"], installer.size());
    auto marketing = server.requests_to("/desktop-marketing/active");
    // One request for two actions: the download works from the remembered check and does not ask
    // again.
    ASSERT_EQ(marketing.size(), 1u);
    EXPECT_EQ(marketing[0].query.at("appVersion"), fw::app_version());

    auto installed = call("update", {{"action", "install"}});
    ASSERT_TRUE(installed) << error_of(installed);
    EXPECT_EQ(shell.exit_code, 0);
    auto started = spawns();
    ASSERT_EQ(started.size(), 1u);
    // "spawn <path> <args...>"
    const std::string line = started[0];
    // "spawn " is 6 characters long and the path runs to the next space. In "spawn /tmp/x.exe /P"
    // that space is at 16, which gives 10 characters. A temporary folder with a space in its path
    // would break this.
    const std::string path = line.substr(6, line.find(' ', 6) - 6);
    // The environment is taken out of the passed-on arguments and put at the end as two words; the
    // other argument goes through unchanged.
    EXPECT_EQ(line.substr(6 + path.size()), " /P /UPDATE /R /ARGS --from-autostart --api-env local");
    EXPECT_TRUE(fs::path(path).filename().string().starts_with("FernWick-Setup-"));
    EXPECT_EQ(read_file(path), installer);
    // The fake shell starts nothing and the command leaves the file in place after a successful
    // start, so the test removes it.
    fs::remove(path);
}

TEST_F(UpdateCommandTest, FailedHandOverRemovesTheInstallerAndKeepsTheCheck) {
    ASSERT_TRUE(call("update", {{"action", "check"}}));
    ASSERT_TRUE(call("update", {{"action", "download"}}));
    // Makes the fake shell refuse the start; its text must reach the caller unchanged.
    shell.fail_open = "系统拒绝启动";
    auto installed = call("update", {{"action", "install"}});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "系统拒绝启动");
    // No exit may be requested when the installer did not start, or the user would be left with
    // neither.
    EXPECT_FALSE(shell.exit_code.has_value());
    auto started = spawns();
    ASSERT_EQ(started.size(), 1u);
    const std::string path = started[0].substr(6, started[0].find(' ', 6) - 6);
    EXPECT_FALSE(fs::exists(path)) << "the temporary installer was left behind";
    // the check is kept, its package is not: download again
    EXPECT_EQ(error_of(call("update", {{"action", "install"}})), kDownloadFirst);
    // A download is refused as well at this point, so a new attempt begins with a check.
    EXPECT_EQ(error_of(call("update", {{"action", "download"}})), kCheckAgain);
}

TEST_F(UpdateCommandTest, UnknownAction) {
    // Refused by name alone, with no check or download before it.
    EXPECT_EQ(error_of(call("update", {{"action", "upgrade"}})), kInvalidAction);
}

}  // namespace
}  // namespace fw::services::update
