// The `accessory` command through the dispatcher, against the server double.
#include <gtest/gtest.h>

#include "api/accessory.h"
#include "api/api_fixture_tools.h"
#include "api/dispatch.h"
#include "api/api_fixture.h"
#include "app/dispatcher.h"
#include "core/base64.h"
#include "support/fake_shell.h"

namespace fw::api::test {
namespace {

namespace fs = std::filesystem;
using fw::testing::make_glb;
using fw::testing::zip_package;

// Runs the accessory command as a window would call it and checks four things: the reply, the
// requests the server double saw, the events the shell recorded and the files in the cache. A test
// first bends the double's record, package or download, then goes through call(), which waits for
// the dispatcher's answer. The double and the shell keep recording across calls, so a test that
// makes several clears them before counting again.
const std::string kCode = "cat.headwear.beret";
// Mixed case on purpose: the query, the reply and the cache file names must carry the version
// exactly as the record writes it.
const std::string kVersion = "0123456789abcdef0123456789ABCDEF";
const std::string kModelRoute = "/fern-wick/accessories/301/model";

std::string b64(const std::string& bytes) {
    return core::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

class AccessoryCommand : public ApiFixture {
protected:
    // The base SetUp has to come first, since open() needs its folders and the running double.
    // Login comes before clear_requests so that a test sees only the requests it caused itself.
    void SetUp() override {
        ApiFixture::SetUp();
        api = open();
        ASSERT_TRUE(api);
        state.put<ApiState>(api);
        ASSERT_TRUE(api_dispatch(*api, "login", {{"captcha", "1234"}}));
        model = make_glb(256);
        set_package(zip_package("models/beret.glb", model));
        server.clear_requests();
    }

    // Takes the double's mutex itself, so call it outside any block that already holds that lock.
    void set_package(std::string package) {
        std::lock_guard lock(server.data().mutex);
        server.data().accessory_packages["301"] = std::move(package);
    }
    // The edit runs with the double's mutex held, so it must not call set_package or edit_record.
    void edit_record(const std::function<void(json&)>& edit) {
        std::lock_guard lock(server.data().mutex);
        edit(server.data().accessories[0]);
    }

    // Options left out are sent as an explicit null. The label says which window is asking, which
    // decides what the command allows.
    app::CommandResult call(json options = nullptr, std::string label = "main", std::string code = kCode) {
        json args = {{"code", code}, {"options", options}};
        return app::dispatch_and_wait(dispatcher, {std::move(label), "accessory", std::move(args)});
    }

    // Keeps the order of emission and skips other events. It also checks that progress goes to the
    // main window, even when the pet window made the call.
    std::vector<json> progress() {
        std::vector<json> out;
        for (const auto& e : shell.emitted()) {
            if (e.event != "resource-progress") continue;
            EXPECT_EQ(e.label, std::optional<std::string>("main"));
            out.push_back(e.payload);
        }
        return out;
    }

    fs::path cache() { return accessory_cache_dir(*api, "301"); }

    fw::test::FakeShell shell;
    app::SharedState state;
    app::AsyncRuntime runtime{4};
    // Declared after the shell, state and runtime it is built from, so it is constructed last of
    // them and destroyed first.
    app::Dispatcher dispatcher{&shell, state, runtime};
    std::shared_ptr<ApiState> api;
    std::string model;
};

TEST_F(AccessoryCommand, DownloadsReportProgressThenTheCacheAnswers) {
    std::string big = make_glb(900'000);
    set_package(zip_package("beret.glb", big));
    {
        // Without the slow chunks the download could end before a second progress report was due,
        // and the loop over the middle events would have little to check.
        std::lock_guard lock(server.data().mutex);
        server.data().download_shape.chunk_size = 64 * 1024;
        server.data().download_shape.chunk_delay = std::chrono::milliseconds(60);
    }
    auto got = call(nullptr, "pet");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["bytes"], b64(big));
    EXPECT_EQ((*got)["modelVersion"], kVersion);
    EXPECT_EQ((*got)["configVersion"], 1);
    EXPECT_EQ((*got)["config"]["id"], kCode);
    EXPECT_EQ(server.requests_to("/fern-wick/accessories/owned").at(0).query.at("petType"), "cat");
    EXPECT_EQ(server.requests_to(kModelRoute).at(0).query.at("version"), kVersion);

    auto events = progress();
    // Five means the opening event, at least two downloading events with figures, then preparing
    // and finished.
    ASSERT_GE(events.size(), 5u);
    const json& first = events.front();
    EXPECT_EQ(first["phase"], "downloading");
    EXPECT_EQ(first["received"], 0);
    // The opening event carries no total; the later downloading events give the package size.
    EXPECT_TRUE(first["total"].is_null());
    EXPECT_EQ(first["scope"], 42);
    EXPECT_EQ(first["productId"], "301");
    EXPECT_EQ(first["code"], kCode);
    const std::size_t size = server.data().accessory_packages["301"].size();
    std::uint64_t last_received = 0;
    // Skips the opening event and the last two. With 7 events it visits 1 to 4, leaving 5 for
    // preparing and 6 for finished.
    for (std::size_t i = 1; i + 2 < events.size(); ++i) {
        EXPECT_EQ(events[i]["phase"], "downloading");
        EXPECT_EQ(events[i]["total"], size);
        // Strictly greater, so an event that repeats the previous figure fails as well.
        EXPECT_GT(events[i]["received"].get<std::uint64_t>(), last_received);
        last_received = events[i]["received"];
        EXPECT_GT(events[i]["bytesPerSecond"].get<std::uint64_t>(), 0u);
    }
    const json& preparing = events[events.size() - 2];
    EXPECT_EQ(preparing["phase"], "preparing");
    EXPECT_EQ(preparing["received"], size);
    EXPECT_EQ(preparing["total"], size);
    EXPECT_EQ(events.back()["phase"], "finished");
    EXPECT_EQ(events.back()["received"], 0);
    EXPECT_FALSE(events.back().contains("error"));
    // at most one "downloading" event per 150 ms: 14 chunks 60 ms apart take about 0.8 s
    EXPECT_LE(events.size() - 3, 7u);
    // The cache holds the unpacked model, not the package, under the version as its name.
    EXPECT_EQ(read_file(cache() / (kVersion + ".glb")), big);

    // Both records are emptied so that the empty lists below speak for the second call alone. It
    // comes from main while the first came from pet, so the two windows share one cached file.
    shell.clear_operations();
    server.clear_requests();
    auto again = call();
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ((*again)["bytes"], b64(big));
    EXPECT_TRUE(server.requests_to(kModelRoute).empty());
    EXPECT_TRUE(progress().empty());
}

// A 7z package made by 7z whose header lists an empty .glb before the model.
TEST_F(AccessoryCommand, ASevenZipPackageWithAnEmptyGlbFirstInstallsTheModel) {
    TempFolder work;
    write_file(work.path() / "pack" / "a-placeholder.glb", "");
    write_file(work.path() / "pack" / "beret.glb", model);
    // The tool runs inside the folder so that the entries carry bare file names, as the listing
    // check expects.
    run(("cd '" + (work.path() / "pack").string() + "' && 7z a -t7z ../beret.7z a-placeholder.glb beret.glb").c_str());
    std::string listing = output_of("7z l -slt '" + (work.path() / "beret.7z").string() + "'");
    // Guards the fixture: if 7z listed the model first, the test would pass without meeting the
    // empty entry.
    ASSERT_LT(listing.find("Path = a-placeholder.glb"), listing.find("Path = beret.glb")) << listing;
    set_package(read_file(work.path() / "beret.7z"));

    auto got = call();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["bytes"], b64(model));
    EXPECT_EQ(read_file(cache() / (kVersion + ".glb")), model);
    EXPECT_EQ(progress().back()["phase"], "finished");
    EXPECT_FALSE(progress().back().contains("error"));
}

TEST_F(AccessoryCommand, ADamagedCachedModelIsFetchedAgain) {
    // 100 of the 256 bytes keep the GLB header intact, but the length it states no longer fits the
    // file.
    write_file(cache() / (kVersion + ".glb"), model.substr(0, 100));  // cut short
    auto got = call();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["bytes"], b64(model));
    EXPECT_EQ(server.requests_to(kModelRoute).size(), 1u);
    EXPECT_EQ(read_file(cache() / (kVersion + ".glb")), model);
    for (const auto& entry : fs::directory_iterator(cache()))  // no temporary file left
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
}

// Whatever goes wrong, a window showing progress must get a closing event, and that event carries
// the same error text as the reply.
TEST_F(AccessoryCommand, AFailedDownloadStillEndsItsProgress) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"status error",
         [&] {
             server.set_fault(kModelRoute, {fw::testing::FaultKind::HttpError, 503});
         }},
        {"not a package", [&] { set_package("not a package at all"); }},
        {"over the cap",
         [&] {
             // The declared length is 100 MiB plus one byte (100 * 1024 * 1024 + 1) while the
             // package stays small, so the case needs no huge body.
             std::lock_guard lock(server.data().mutex);
             server.data().download_shape.declared_length = 104'857'601;
         }},
    };
    for (const auto& c : cases) {
        // Each case leaves its fault, package or download shape behind, so all three are put back
        // before the next one is arranged.
        server.clear_faults();
        set_package(zip_package("beret.glb", model));
        {
            // The lock ends with this block because arrange() may take the same mutex.
            std::lock_guard lock(server.data().mutex);
            server.data().download_shape = {};
        }
        shell.clear_operations();
        c.arrange();
        auto got = call();
        ASSERT_FALSE(got) << c.what;
        auto events = progress();
        ASSERT_GE(events.size(), 2u) << c.what;
        EXPECT_EQ(events.front()["phase"], "downloading") << c.what;
        EXPECT_EQ(events.back()["phase"], "finished") << c.what;
        EXPECT_EQ(events.back()["error"], got.error()) << c.what;
        // A model left here would also let the next case answer from the cache instead of failing.
        EXPECT_FALSE(fs::exists(cache() / (kVersion + ".glb"))) << c.what;
    }
}

TEST_F(AccessoryCommand, APreviewWritesNothing) {
    // The record has to name the preview route, as the model address is checked against the one
    // expected.
    edit_record([](json& r) { r["modelUrl"] = "/fern-wick/accessories/301/preview-model?version=" + kVersion; });
    // The product id comes from the options, so the list of owned accessories is not asked for.
    auto got = call({{"preview", true}, {"id", "301"}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["bytes"], b64(model));
    EXPECT_TRUE(server.requests_to("/fern-wick/accessories/owned").empty());
    EXPECT_EQ(server.requests_to("/fern-wick/accessories/301/preview").size(), 1u);
    EXPECT_EQ(server.requests_to("/fern-wick/accessories/301/preview-model").size(), 1u);
    // Checks the folder above the per-product cache, so even an empty directory left by a preview
    // fails.
    EXPECT_FALSE(fs::exists(api->data_dir() / "data" / "vossel-accessories"));
    EXPECT_EQ(call({{"preview", true}, {"id", "3 01"}}).error(), "商品编号无效");
}

TEST_F(AccessoryCommand, SavingAndResettingAFitting) {
    // The scale of 2 tells a saved fitting from the server's own configuration, whose scale is 1.
    json fitting = {{"id", kCode}, {"model", kVersion + ".glb"}, {"transform", {{"scale", {2, 2, 2}}}}};
    json save_options = {{"save", fitting}, {"reset", false}, {"configOnly", true}};
    // The pet window may load but not save, and adding reset does not get round that. The widget
    // window is refused the command as a whole, hence its different text.
    EXPECT_EQ(call(save_options, "pet").error(), "仅主窗口可保存");
    EXPECT_EQ(call({{"save", fitting}, {"reset", true}, {"configOnly", true}}, "pet").error(), "仅主窗口可保存");
    EXPECT_EQ(call(save_options, "widget").error(), "仅主窗口可使用该功能");

    auto saved = call(save_options);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ((*saved)["config"], fitting);
    // With configOnly the reply leaves out the model bytes.
    EXPECT_FALSE(saved->contains("bytes"));
    const fs::path file = cache() / (kVersion + ".json");
    EXPECT_EQ(json::parse(read_file(file)), fitting);

    // the pet window now loads the saved fitting; defaults still answer the server's
    EXPECT_EQ((*call({{"configOnly", true}}, "pet"))["config"], fitting);
    EXPECT_EQ((*call({{"configOnly", true}, {"defaults", true}}))["config"]["transform"]["scale"], json({1, 1, 1}));
    // reset without save keeps the file
    EXPECT_EQ((*call({{"reset", true}, {"configOnly", true}}))["config"], fitting);

    // A fitting must name both this accessory and this model version. Each half changes one of the
    // two, and the product id 301 does not pass for the code.
    json other = fitting;
    other["model"] = "ffffffffffffffffffffffffffffffff.glb";
    EXPECT_EQ(call({{"save", other}, {"configOnly", true}}).error(), "配件配置无效");
    other = fitting;
    other["id"] = "301";
    EXPECT_EQ(call({{"save", other}, {"configOnly", true}}).error(), "配件配置无效");
    // The refused saves must leave the earlier file as it was.
    EXPECT_EQ(json::parse(read_file(file)), fitting);

    // Save together with reset removes the file instead of writing it, and the reply falls back to
    // the server's scale of 1.
    auto reset = call({{"save", fitting}, {"reset", true}, {"configOnly", true}});
    ASSERT_TRUE(reset) << reset.error();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ((*reset)["config"]["transform"]["scale"], json({1, 1, 1}));
}

// Each case spoils one field of an otherwise good record and expects the text for that check, so a
// check that stops working shows up under its own name.
TEST_F(AccessoryCommand, TheRecordMustAgreeWithItself) {
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        std::string error;
    } cases[] = {
        {"another code", [](json& r) { r["accessoryCode"] = "cat.headwear.cap"; }, "未拥有该配件"},
        {"a short version", [](json& r) { r["modelVersion"] = kVersion.substr(1); }, "配件版本无效"},
        {"no configuration", [](json& r) { r.erase("configJson"); }, "缺少配件配置"},
        {"configuration for another accessory",
         [](json& r) {
             // The model name is right here, so only the foreign id can cause the refusal.
             r["configJson"] = json{{"id", "cat.rug.mat"}, {"model", kVersion + ".glb"}}.dump();
         },
         "配件不匹配"},
        {"configuration named by the product id",
         [](json& r) {
             r["configJson"] = json{{"id", "301"}, {"model", kVersion + ".glb"}}.dump();
         },
         "配件不匹配"},
        {"configuration for another model",
         [](json& r) {
             // The reverse: the id is right and only the model name is off.
             r["configJson"] = json{{"id", kCode}, {"model", "other.glb"}}.dump();
         },
         "配件不匹配"},
        {"a model URL with more query", [](json& r) { r["modelUrl"] = r["modelUrl"].get<std::string>() + "&x=1"; },
         "模型地址不匹配"},
    };
    for (const auto& c : cases) {
        json original;
        // The copy is taken under the same lock as the edit, so it is the record as it stood just
        // before.
        edit_record([&](json& r) {
            original = r;
            c.edit(r);
        });
        auto got = call();
        // Put back before the assertions, so the next case starts from the good record.
        edit_record([&](json& r) { r = original; });
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error(), c.error) << c.what;
    }
    // The request log is not cleared between cases, so this covers them all: each refusal comes
    // before a model is fetched.
    EXPECT_TRUE(server.requests_to(kModelRoute).empty());
}

TEST_F(AccessoryCommand, NeedsASession) {
    ASSERT_TRUE(api_dispatch(*api, "logout", nullptr));
    EXPECT_EQ(call().error(), "请先登录");
    // SetUp emptied the log, so this covers the logout too: neither it nor the refused call
    // reaches the server.
    EXPECT_TRUE(server.requests().empty());
}

// The pet window loading what the cat wears may be the first to meet a
// session the server forgot: it ends the session and tells every window.
TEST_F(AccessoryCommand, ASessionThePetWindowFindsRefusedEndsAndIsTold) {
    {
        // With its tokens gone the double no longer knows the session, while the client still
        // believes it is logged in.
        std::lock_guard lock(server.data().mutex);
        server.data().tokens.clear();
    }
    auto got = call(nullptr, "pet");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "登录已失效，请重新登录");
    EXPECT_TRUE(api->copy_state()["session"].is_null());
    std::vector<std::string> names;
    // An event without a label goes to every window. The loop also shows that no progress was
    // sent, since that is addressed to main.
    for (const auto& e : shell.emitted()) {
        EXPECT_FALSE(e.label.has_value()) << e.event << " goes to every window";
        names.push_back(e.event);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"account-changed", "state", "session-expired"}));
}

}  // namespace
}  // namespace fw::api::test
