// The update command's actions against a loopback release server: check,
// delta and full downloads with their progress, the fallbacks, the signature
// check with a key made by minisign at test time, and the hand-over to a
// stand-in installer script that records its arguments.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "services/update/digest.h"
#include "services/update/http_fetch.h"
#include "services/update/installer.h"
#include "services/update/release_key.h"
#include "services/update/updater.h"
#include "release_server.h"
#include "update_test_support.h"

namespace fw::services::update {
namespace {

using namespace fw::test_update;

// The server paths in the tests spell these versions out, as in "FernWick-0.0.28-to-1.2.0.patch",
// so changing a constant means changing those literals and the installer's file name too.
constexpr const char* kRunning = "0.0.28";
constexpr const char* kTarget = "1.2.0";

// Four bytes, lowest first, whatever the host's byte order: 300000 is 0x000493E0 and becomes E0 93
// 04 00. The shift binds tighter than the mask, so each byte is shifted down and then cut to 8
// bits.
std::string u32(std::uint32_t v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// Compresses in one call. Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer
// instead of its own zlib wrapper.
std::string gzip(std::string_view raw) {
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // A single deflate call with Z_FINISH can complete only if the output has room for the worst
    // case, which deflateBound gives for the settings chosen in deflateInit2. The buffer is cut to
    // the length really written afterwards.
    std::string out(deflateBound(&s, raw.size()) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    s.avail_in = static_cast<uInt>(raw.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Each test gets its own folder, loopback server, key pair and pending record. SetUp builds an old
// executable, a new installer, the patch between them and the signature, publishes them, and then
// points the environment's callbacks at the fixture. The callbacks read the members when they are
// called, so a test can change the server's content or clear the recorded events between two
// actions. Download, verification and launch use the real functions; progress, log lines and exit
// requests are just recorded.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The public key has to be in place before a download is verified, and the secret half
        // signs the installer further down.
        key = make_minisign_key(dir.path(), "release");
        set_release_public_key(key.public_base64());

        // The fixed seed gives the same 300000 bytes on each run, so a failure can be repeated.
        running_exe = random_bytes(300000, 1);
        // the new installer: a stand-in script, then most of the old bytes
        // with a changed stretch in the middle (sh stops reading at "exit")
        args_file = dir / "installer-args.txt";
        // Writes the script's own path and then each argument on a line of its own. The explicit
        // exit keeps the shell from reading on into the binary bytes appended behind it.
        const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + args_file.string() + "'\nexit 0\n";
        // The changed stretch replaces as many bytes as it adds: 150000 old bytes, 7 of "CHANGED",
        // then the old bytes from 150007 on, again 300000 behind the script.
        new_installer = script + running_exe.substr(0, 150000) + "CHANGED" + running_exe.substr(150007);
        // The patch is the mark "FWD1", the size of the result, and two records, each a literal
        // length, the literal bytes, an offset into the old file and a copy length. The first
        // writes the script and copies 150000 bytes from offset 0; the second writes "CHANGED" and
        // copies 149993 bytes from 150007. Together that is script.size() + 300000, the size given
        // at the front. A new literal or copy must keep this sum right.
        patch = gzip("FWD1" + u32(static_cast<std::uint32_t>(new_installer.size())) + u32(script.size()) + script +
                     u32(0) + u32(150000) + u32(7) + "CHANGED" + u32(150007) + u32(300000 - 150007));

        // The version in this file name matters: minisign puts the signed file's name in its
        // default trusted comment, and a signature made under another version's name is refused
        // even for the same bytes.
        installer_file = dir / "FernWick_1.2.0_x64-setup.exe";
        write_file(installer_file, new_installer);
        // The manifest carries the whole signature file in base64, not just its signature line. It
        // must be made before manifest() is called, which copies it.
        signature = to_base64(minisign_sign(key, installer_file, false));

        // Here the announcement sits inside "payload"; CheckCases covers the form with the fields
        // directly under "version_update".
        server.set_marketing(
            {{"version_update", {{"payload", {{"version", kTarget}, {"force", true}, {"updateText", "新版本"}}}}}});
        serve_release(manifest());

        env.running_version = kRunning;
        // The server wraps its answer, and the updater expects just the "body" member.
        env.api_get = [this](const std::string& path) -> Result<json> {
            auto body = FW_TRY(timed_client(15).get(server.api_base() + path, 1u << 20));
            json answer = json::parse(body);
            return answer["body"];
        };
        env.channel_url = [this](const std::string& version) -> Result<std::string> { return server.channel(version); };
        env.auto_update = [this]() -> Result<json> { return auto_update; };
        env.emit_progress = [this](const json& payload) { events.push_back(payload); };
        // Stands for the installed program: the patch is applied to these bytes, not to the test
        // binary.
        env.read_running_executable = [this]() -> Result<std::string> { return running_exe; };
        // The real check, so the tests depend on the key set above.
        env.verify = [](std::string_view v, std::string_view bytes, std::string_view sig) {
            return verify_installer(v, bytes, sig);
        };
        // Starts the real hand-over with fixed settings; the arguments expected in the install
        // test follow from true and "local".
        env.launch = [](std::string_view bytes) { return launch_installer(bytes, HandOver{true, "local"}); };
        // Counted instead of carried out, so the test process lives on to check the rest.
        env.request_exit = [this] { ++exit_requests; };
        env.log_error = [this](const std::string& line) { logs.push_back(line); };
    }
    // The key set in SetUp is held outside the fixture, so without this it would reach tests that
    // run later in the same process.
    void TearDown() override { set_release_public_key(std::nullopt); }

    // Describes the current members: "size" and "sha256" belong to the gzipped patch, "baseSha256"
    // to the running executable. Both signatures are the same because the delta's one covers the
    // installer rebuilt from the patch, not the patch itself.
    json manifest() const {
        return {{"version", kTarget},
                {"signature", signature},
                {"delta",
                 {{"from", kRunning},
                  {"size", patch.size()},
                  {"sha256", sha256_hex(patch)},
                  {"baseSha256", sha256_hex(running_exe)},
                  {"signature", signature}}}};
    }
    // Rewrites all three release paths with the good installer and patch. A test that wants a
    // broken file must therefore put it after this call, or it is overwritten.
    void serve_release(const json& m, bool chunked_installer = false) {
        server.put("1.2.0/latest.json", {m.dump()});
        server.put("1.2.0/FernWick-Setup-1.2.0.exe", {new_installer, chunked_installer});
        server.put("1.2.0/FernWick-0.0.28-to-1.2.0.patch", {patch});
    }
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e["status"]);
        return out;
    }
    bool saw(const std::string& status) const {
        for (const auto& s : statuses())
            if (s == status) return true;
        return false;
    }

    // Members are destroyed in reverse order, so the callbacks in env go before the server, and
    // the folder is removed after both.
    TempDir dir;
    ReleaseServer server;
    MinisignKey key;
    std::string running_exe, new_installer, patch, signature;
    fs::path args_file, installer_file;
    json auto_update = true;
    UpdateEnvironment env;
    Pending pending;
    std::vector<json> events;
    std::vector<std::string> logs;
    int exit_requests = 0;
};

// Runs the three actions in their proper order on one Pending: check stores a record, download
// attaches the rebuilt installer to it, and install hands that over and uses the record up.
TEST_F(UpdaterTest, CheckDeltaDownloadAndInstall) {
    auto checked = run_update_action("check", pending, env);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(*checked, json({{"update", true},
                              {"supported", true},
                              {"currentVersion", kRunning},
                              {"autoUpdate", true},
                              {"version", kTarget},
                              {"force", true},
                              {"updateText", "新版本"}}));
    // The running version is sent along with the marketing request.
    EXPECT_EQ(server.last_marketing_query(), kRunning);

    auto downloaded = run_update_action("download", pending, env);
    ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
    EXPECT_EQ(*downloaded, json());
    // A rebuilt installer alone does not prove the delta path, since the full download gives the
    // same bytes; the hit count does.
    EXPECT_EQ(server.hits("1.2.0/FernWick-Setup-1.2.0.exe"), 0) << "the delta path rebuilt it";
    EXPECT_TRUE(logs.empty());
    // Guards the index two from the end used below.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back(), json({{"status", "restoring"}}));
    // The event just before "restoring" is the last piece of the patch, so its counts are those of
    // the patch and not of the installer.
    const json& last_chunk = events[events.size() - 2];
    EXPECT_EQ(last_chunk["delta"], true);
    EXPECT_EQ(last_chunk["received"], patch.size());
    EXPECT_EQ(last_chunk["total"], patch.size());
    EXPECT_EQ(last_chunk["percent"], 100);
    EXPECT_FALSE(saw("fallback"));

    auto installed = run_update_action("install", pending, env);
    ASSERT_TRUE(installed.has_value()) << installed.error();
    EXPECT_EQ(exit_requests, 1);
    // The installer runs on its own after the hand-over returns, so the test polls: 200 rounds of
    // 25 ms, about five seconds at most.
    for (int i = 0; i < 200 && !fs::exists(args_file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(args_file)) << "the stand-in installer did not run";
    // The shell creates the file when it opens the redirection, before printf has written to it.
    // The short wait lets the lines arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string recorded = read_file(args_file);
    // The first line is $0, the path of the temporary installer, which differs from run to run;
    // the lines after it are the arguments.
    auto first_line = recorded.substr(0, recorded.find('\n'));
    EXPECT_EQ(recorded.substr(first_line.size() + 1), "/P\n/UPDATE\n/R\n/ARGS\n--from-autostart\n--api-env\nlocal\n");
    fs::path installer_path(first_line);
    EXPECT_TRUE(installer_path.filename().string().starts_with("FernWick-Setup-"));
    // Compares lengths because the six characters in the place of XXXXXX are random: 15 + 6 + 4 =
    // 25.
    EXPECT_EQ(installer_path.filename().string().size(), std::string("FernWick-Setup-XXXXXX.exe").size());
    EXPECT_EQ(read_file(installer_path), new_installer);
    // After a successful start the installer file is still there, so the test removes it itself.
    fs::remove(installer_path);
    EXPECT_FALSE(pending.has_record());
}

// One way to spoil the delta. The full installer stays good in each case, so the download as a
// whole must still succeed.
struct FallbackCase {
    const char* name;
    // Edits the manifest's delta and the patch bytes in place; an emptied patch asks for a 404.
    std::function<void(json& delta, std::string& served_patch)> change;
    const char* logged;     // the reason written to the error stream
    bool restored = false;  // the patch was applied before the failure
};

TEST_F(UpdaterTest, DeltaFailuresFallBackToTheFullInstaller) {
    // The cases go from a wrong base to a patch that cannot be fetched. The size limit is tried
    // one byte above it: 0x10000001 is 268435457, while 256 MiB is 268435456.
    const FallbackCase cases[] = {
        {"base hash in upper case",
         [](json& d, std::string&) {
             // The digest is still the same number, but the comparison is by exact text, so upper
             // case counts as another base.
             std::string h = d["baseSha256"];
             for (auto& c : h)
                 c = static_cast<char>(std::toupper(c));
             d["baseSha256"] = h;
         },
         "本机版本文件与补丁基准不同"},
        {"one byte more than the size", [](json&, std::string& p) { p += '\0'; }, "补丁超出预期大小"},
        {"patch digest differs", [](json& d, std::string&) { d["sha256"] = std::string(64, '0'); }, "补丁校验失败"},
        {"size zero", [](json& d, std::string&) { d["size"] = 0; }, "补丁大小无效"},
        {"size above 256 MiB", [](json& d, std::string&) { d["size"] = 0x10000001; }, "补丁大小无效"},
        {"size as text", [](json& d, std::string&) { d["size"] = "100"; }, "补丁大小无效"},
        {"no delta signature", [](json& d, std::string&) { d.erase("signature"); }, "缺少还原包签名"},
        {"delta signature of another version",
         [this](json& d, std::string&) {
             // Signs the same bytes under a file name for 1.2.1. The signature itself holds and
             // just the version is wrong, which comes to light after the patch has been applied;
             // hence "restored" is true.
             fs::path other = dir / "FernWick_1.2.1_x64-setup.exe";
             write_file(other, new_installer);
             d["signature"] = to_base64(minisign_sign(key, other, false));
         },
         kSignatureVersionMismatch, true},
        {"patch missing on the server", [](json&, std::string& p) { p.clear(); }, "404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        logs.clear();
        // Fresh copies for each case, so one case's damage does not reach the next.
        json m = manifest();
        std::string served = patch;
        c.change(m["delta"], served);
        // Comes before the patch is replaced below, because it puts the good patch back on the
        // server.
        serve_release(m);
        if (served.empty())
            server.put("1.2.0/FernWick-0.0.28-to-1.2.0.patch", {"", false, 404});
        else
            server.put("1.2.0/FernWick-0.0.28-to-1.2.0.patch", {served});
        // A new check for each case replaces the record left by the previous download.
        ASSERT_TRUE(run_update_action("check", pending, env).has_value());
        auto downloaded = run_update_action("download", pending, env);
        ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
        // Exactly one line: the reason for the fallback is logged once, and the full download that
        // follows logs nothing.
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_TRUE(logs[0].starts_with("增量更新不可用，切换完整安装包：")) << logs[0];
        EXPECT_NE(logs[0].find(c.logged), std::string::npos) << logs[0];
        ASSERT_TRUE(saw("fallback"));
        // Tells failures found before the patch was applied from the one found after it.
        EXPECT_EQ(saw("restoring"), c.restored);
        // The last event comes from the full download, which has no "delta" mark and counts
        // against the installer's size.
        const json& last = events.back();
        EXPECT_FALSE(last.contains("delta"));
        EXPECT_EQ(last["received"], new_installer.size());
        EXPECT_EQ(last["total"], new_installer.size());
        EXPECT_EQ(last["percent"], 100);
    }
}

// A delta made for another running version is not a failure. It is passed over without asking for
// the patch, so there is neither a "fallback" event nor a log line.
TEST_F(UpdaterTest, DeltaFromAnotherVersionGoesStraightToTheFullInstaller) {
    json m = manifest();
    m["delta"]["from"] = "0.0.27";
    serve_release(m);
    ASSERT_TRUE(run_update_action("check", pending, env).has_value());
    ASSERT_TRUE(run_update_action("download", pending, env).has_value());
    EXPECT_FALSE(saw("fallback"));
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(server.hits("1.2.0/FernWick-0.0.28-to-1.2.0.patch"), 0);
    EXPECT_EQ(server.hits("1.2.0/FernWick-Setup-1.2.0.exe"), 1);
}

TEST_F(UpdaterTest, ChunkedInstallerWithoutLengthReportsNoTotal) {
    json m = manifest();
    // Without a delta the download goes to the full installer, whose chunked answer carries no
    // length.
    m.erase("delta");
    serve_release(m, /*chunked_installer=*/true);
    ASSERT_TRUE(run_update_action("check", pending, env).has_value());
    auto downloaded = run_update_action("download", pending, env);
    ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
    ASSERT_GE(events.size(), 2u) << "the installer arrives in several chunks";
    // With no length there is nothing to take a percentage of, so both fields are null, not 0,
    // while "received" still counts up.
    for (const auto& e : events) {
        EXPECT_EQ(e["status"], "downloading");
        EXPECT_TRUE(e["total"].is_null());
        EXPECT_TRUE(e["percent"].is_null());
    }
    EXPECT_EQ(events.back()["received"], new_installer.size());
}

TEST_F(UpdaterTest, BadFullInstallerKeepsTheRecordWithoutPackage) {
    json m = manifest();
    m.erase("delta");
    serve_release(m);
    std::string tampered = new_installer;
    // Flips one bit and keeps the length, so the signature check is what has to notice it.
    tampered[100] ^= 1;
    server.put("1.2.0/FernWick-Setup-1.2.0.exe", {tampered});
    ASSERT_TRUE(run_update_action("check", pending, env).has_value());
    auto downloaded = run_update_action("download", pending, env);
    ASSERT_FALSE(downloaded.has_value());
    // the user reads that the signature failed; the verifier's words are logged
    EXPECT_EQ(downloaded.error(), kSignatureRefused);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back(), std::string(kSignatureRefused) + "：signature verification failed");
    EXPECT_TRUE(pending.has_record());
    // no package: install refuses and drops the record
    auto installed = run_update_action("install", pending, env);
    // The failed download left the record without a package. Install answers the same as if no
    // download had been tried.
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error(), kDownloadFirst);
    EXPECT_EQ(exit_requests, 0);

    // the installer's error status names the status and the URL
    server.put("1.2.0/FernWick-Setup-1.2.0.exe", {"gone", false, 500});
    // The refused install dropped the record, so a new check is needed before download can reach
    // the server's 500.
    ASSERT_TRUE(run_update_action("check", pending, env).has_value());
    downloaded = run_update_action("download", pending, env);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_NE(downloaded.error().find("500"), std::string::npos) << downloaded.error();
    EXPECT_NE(downloaded.error().find("FernWick-Setup-1.2.0.exe"), std::string::npos) << downloaded.error();
}

// Walks through the wrong orders on one Pending, where each step depends on what the one before
// left behind.
TEST_F(UpdaterTest, ActionsOutOfOrder) {
    auto r = run_update_action("download", pending, env);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kCheckAgain);
    ASSERT_TRUE(run_update_action("check", pending, env).has_value());
    // Install without a package refuses and also drops the record, which is why the download after
    // it asks for a new check.
    r = run_update_action("install", pending, env);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kDownloadFirst);
    r = run_update_action("download", pending, env);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kCheckAgain);
    // Action names are matched with their case, so "Check" is not "check".
    r = run_update_action("Check", pending, env);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kInvalidAction);
}

// An empty error_suffix means the check must succeed with exactly "expect"; otherwise "expect" is
// unused and the error must be the manifest URL followed by the suffix.
struct CheckCase {
    const char* name;
    json marketing;  // the body of the marketing answer
    std::function<void(json&)> manifest_change;
    json expect;               // the answer, or
    std::string error_suffix;  // the error's ending after the manifest URL
};

// latest.json is a few kilobytes: an answer far past that is refused as it
// arrives, and one nested far too deep (here inside the delta, which the
// check keeps a copy of) is no manifest.
TEST_F(UpdaterTest, AnOversizedOrDeeplyNestedManifestIsRefused) {
    const std::string url = server.channel(kTarget) + "latest.json";
    // Leading spaces are allowed in JSON, so the 64 MiB body would still parse as a good manifest;
    // size is the sole reason to refuse it. It is sent chunked, so no length announces the size
    // beforehand.
    server.put("1.2.0/latest.json", {std::string(64u << 20, ' ') + manifest().dump(), true});
    auto big = check_for_update(pending, env);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "服务器响应过大");

    // The brackets match, 100000 opening and 100000 closing, so this is well-formed JSON and just
    // its depth is wrong. Version and signature around it are good.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    server.put("1.2.0/latest.json", {R"({"version":")" + std::string(kTarget) + R"(","signature":")" + signature +
                                     R"(","delta":)" + deep + "}"});
    auto refused = check_for_update(pending, env);
    ASSERT_FALSE(refused);
    // Compares the beginning alone, since the parser's own words follow the colon.
    EXPECT_TRUE(refused.error().starts_with(url + " 不是有效的更新清单：")) << refused.error();
}

TEST_F(UpdaterTest, CheckCases) {
    auto same = [](json&) {};
    // "0.0.9" is older than "0.0.28" because 9 is below 28 as a number; a comparison as text would
    // take it for newer. "force" given as the text "true" counts as false, and a missing
    // updateText is answered as null.
    const CheckCase cases[] = {
        {"same version announced",
         {{"version_update", {{"version", kRunning}}}},
         same,
         {{"update", false}, {"supported", true}, {"currentVersion", kRunning}, {"autoUpdate", true}},
         ""},
        {"older version announced",
         {{"version_update", {{"version", "0.0.9"}}}},
         same,
         {{"update", false}, {"supported", true}, {"currentVersion", kRunning}, {"autoUpdate", true}},
         ""},
        {"no scene",
         json::object(),
         same,
         {{"update", false}, {"supported", true}, {"currentVersion", kRunning}, {"autoUpdate", true}},
         ""},
        {"empty version",
         {{"version_update", {{"version", ""}}}},
         same,
         {{"update", false}, {"supported", true}, {"currentVersion", kRunning}, {"autoUpdate", true}},
         ""},
        {"direct scene, force as text",
         {{"version_update", {{"version", kTarget}, {"force", "true"}}}},
         same,
         {{"update", true},
          {"supported", true},
          {"currentVersion", kRunning},
          {"autoUpdate", true},
          {"version", kTarget},
          {"force", false},
          {"updateText", nullptr}},
         ""},
        {"only the platform signature",
         {{"version_update", {{"version", kTarget}}}},
         [](json& m) {
             // The signature is copied to the platform entry before the top-level one is erased;
             // the other way round there would be nothing left to copy.
             m["platforms"] = {{"windows-x86_64", {{"signature", m["signature"]}}}};
             m.erase("signature");
         },
         {{"update", true},
          {"supported", true},
          {"currentVersion", kRunning},
          {"autoUpdate", true},
          {"version", kTarget},
          {"force", false},
          {"updateText", nullptr}},
         ""},
        {"manifest of another version",
         {{"version_update", {{"version", kTarget}}}},
         [](json& m) { m["version"] = "1.2.1"; },
         nullptr,
         " 缺少 version 或与后台版本不一致"},
        {"manifest without signature",
         {{"version_update", {{"version", kTarget}}}},
         [](json& m) { m.erase("signature"); },
         nullptr,
         " 缺少安装包签名"},
        {"manifest with an empty signature",
         {{"version_update", {{"version", kTarget}}}},
         [](json& m) { m["signature"] = ""; },
         nullptr,
         " 缺少安装包签名"},
    };
    const std::string manifest_url = server.channel(kTarget) + "latest.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps counting through the whole loop, so a case compares with the count
        // before its own check.
        int before = server.hits("1.2.0/latest.json");
        server.set_marketing(c.marketing);
        json m = manifest();
        c.manifest_change(m);
        serve_release(m);
        auto r = run_update_action("check", pending, env);
        if (c.error_suffix.empty()) {
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(*r, c.expect);
            // A record is kept exactly when an update is reported. The cases share one Pending, so
            // this also shows that a check without an update clears an earlier record.
            EXPECT_EQ(pending.has_record(), c.expect["update"] == true);
            if (c.expect["update"] == false) {
                EXPECT_EQ(server.hits("1.2.0/latest.json"), before) << "no manifest without a newer version";
            }
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), manifest_url + c.error_suffix);
            // The case with only the platform signature stored a record just before the failing
            // ones, so a failed check must drop it too.
            EXPECT_FALSE(pending.has_record());
        }
    }

    // a manifest that is not JSON, and a version that is not semantic
    server.set_marketing({{"version_update", {{"version", kTarget}}}});
    server.put("1.2.0/latest.json", {"<html>"});
    auto r = run_update_action("check", pending, env);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(manifest_url + " 不是有效的更新清单：")) << r.error();
    server.set_marketing({{"version_update", {{"version", "v1.2"}}}});
    // Makes sure the last log line below comes from this check.
    logs.clear();
    r = run_update_action("check", pending, env);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kBadAnnouncedVersion);
    ASSERT_FALSE(logs.empty());
    // The caller gets a fixed message; the announced text itself is found in the log.
    EXPECT_NE(logs.back().find("v1.2"), std::string::npos) << logs.back();
}

// The download takes the record out when it starts, so a check in the meantime stores a newer one.
// The older download must not attach its package to that record.
TEST_F(UpdaterTest, DownloadEndingAfterANewerCheckKeepsTheNewerRecord) {
    ASSERT_TRUE(run_update_action("check", pending, env).has_value());
    // a check runs while the download is in flight: emulate it from the
    // progress callback
    bool rechecked = false;
    // Called for each piece of progress; the flag lets the check run on the first call alone.
    env.emit_progress = [&](const json&) {
        if (rechecked) return;
        rechecked = true;
        // A copy without a progress callback, so the nested check cannot come back into this
        // lambda.
        UpdateEnvironment inner = env;
        inner.emit_progress = nullptr;
        server.set_marketing({{"version_update", {{"version", kTarget}, {"updateText", "newer check"}}}});
        ASSERT_TRUE(check_for_update(pending, inner).has_value());
    };
    // The download still reports success, although its package is not kept.
    ASSERT_TRUE(run_update_action("download", pending, env).has_value());
    ASSERT_TRUE(rechecked);
    // the newer check's record stays, without the older download's package
    auto r = run_update_action("install", pending, env);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kDownloadFirst);
}

TEST(InstallerHandOver, Arguments) {
    using V = std::vector<std::string>;
    // The first field adds "--from-autostart"; the second adds "--api-env" with its value, or
    // nothing when it is empty.
    EXPECT_EQ(installer_arguments({true, "local"}),
              (V{"/P", "/UPDATE", "/R", "/ARGS", "--from-autostart", "--api-env", "local"}));
    EXPECT_EQ(installer_arguments({false, "prod"}), (V{"/P", "/UPDATE", "/R", "/ARGS", "--api-env", "prod"}));
    EXPECT_EQ(installer_arguments({false, ""}), (V{"/P", "/UPDATE", "/R", "/ARGS"}));
}

TEST(InstallerHandOver, FailedStartRemovesTheFile) {
    TempDir tmp;
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards the
    // pointer just tells whether the variable was set.
    const char* saved = std::getenv("TMPDIR");
    std::string saved_value = saved ? saved : "";
    auto restore = [&] {
        if (saved)
            ::setenv("TMPDIR", saved_value.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    };
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    // neither a script nor an executable the system can start
    static constexpr char garbage[] = "\x01\x02\x03 not a program";
    // The size leaves out the literal's closing NUL.
    auto r = launch_installer(std::string(garbage, sizeof garbage - 1), HandOver{});
    // Restored before the assertions, since a failing ASSERT returns at once and would leave
    // TMPDIR changed for later tests.
    restore();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "the temporary installer was left behind";

    // a folder in the temporary folder's place: the file cannot be created
    ::setenv("TMPDIR", (tmp.path() / "missing").c_str(), 1);
    // The "missing" path is not created beforehand, so the launch fails at writing the file,
    // before there is anything to start.
    r = launch_installer("#!/bin/sh\n", HandOver{});
    restore();
    ASSERT_FALSE(r.has_value());
}

}  // namespace
}  // namespace fw::services::update

namespace fw::services::update {
namespace {

// Covers the generation rule behind the download test above, without server or threads. A record
// is accepted only while no newer check has begun.
TEST(PendingRecord, ACheckBetweenTakeAndPutBackWins) {
    Pending pending;
    CheckedUpdate record;
    record.generation = pending.begin_check();
    pending.store(record);
    auto taken = pending.take();
    ASSERT_TRUE(taken.has_value());
    // Beginning a check is enough to make the taken record stale, whether or not that check stores
    // a result.
    pending.begin_check();  // a newer check began (and, say, failed)
    EXPECT_FALSE(pending.put_back(std::move(*taken)));
    EXPECT_FALSE(pending.has_record());

    // a check that began before a newer one stores nothing either
    CheckedUpdate stale;
    // Two checks have begun by now, so this number belongs to an older one and store() must ignore
    // the record.
    stale.generation = 1;
    pending.store(stale);
    EXPECT_FALSE(pending.has_record());
}

}  // namespace
}  // namespace fw::services::update
