// Server answers that have ended or swollen the program before they were
// bounded, from the server double over loopback: an account nested far past
// the depth bound, a reply of 1 GiB, a gzip bomb, headers past any real size,
// and a token carrying a line break. Each is refused with a clear text, the
// process's memory stays bounded, and the session file is not touched.
#include <gtest/gtest.h>

#include "api/session_file.h"
#include "api_fixture.h"
#include "app/dispatcher.h"
#include "support/fake_shell.h"
#include "support/hostile_input.h"

namespace fw::api::test {
namespace {

using fw::testing::Fault;
using fw::testing::FaultKind;
using fw::testing::Reply;

constexpr std::size_t kGiB = std::size_t(1) << 30;

Fault answer_with(Reply reply) {
    Fault fault{FaultKind::Answer};
    fault.reply = std::move(reply);
    return fault;
}

std::string account_text(const std::string& extra) {
    return R"({"code":200,"message":"success","body":{"subAccountId":42,"nickname":"小蕨","deep":)" + extra + "}}";
}

class HostileReplies : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        use(open());
    }
    void use(std::shared_ptr<ApiState> next) {
        api = std::move(next);
        state.put<ApiState>(api);
    }
    app::CommandResult call(const std::string& action, json data = nullptr) {
        json args = {{"action", action}};
        if (!data.is_null()) args["data"] = std::move(data);
        return app::dispatch_and_wait(dispatcher, {"main", "network", std::move(args)});
    }
    // The peak memory of the process while `fn` runs, above what it used before.
    template <class F>
    std::size_t peak_growth(F fn) {
        EXPECT_TRUE(fw::testing::reset_peak_resident());
        const std::size_t before = fw::testing::resident_bytes();
        fn();
        const std::size_t peak = fw::testing::peak_resident_bytes();
        return peak > before ? peak - before : 0;
    }

    fw::test::FakeShell shell;
    app::SharedState state;
    app::AsyncRuntime runtime{4};
    app::Dispatcher dispatcher{&shell, state, runtime};
    std::shared_ptr<ApiState> api;
};

// The account object of a login is written into the session file and read
// back at every start: nested 100,000 deep it is refused before either.
TEST_F(HostileReplies, AnAccountNestedFarTooDeepFailsTheLoginAndStoresNothing) {
    server.set_fault("/account/info", answer_with({200, account_text(fw::testing::nested_arrays(100'000))}));
    auto got = call("login", {{"captcha", "1234"}});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "接口请求失败");
    EXPECT_FALSE(std::filesystem::exists(api->session_file()));
    EXPECT_TRUE(session_snapshot(*api)["session"].is_null());

    // the same answer to the restore of a stored session
    server.clear_faults();
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    const std::string stored = read_bytes(api->session_file());
    server.set_fault("/account/info", answer_with({200, account_text(fw::testing::nested_arrays(100'000))}));
    auto restored = call("restore");
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(), "接口请求失败");
    EXPECT_EQ(read_bytes(api->session_file()), stored);
}

// A session file that cannot be read, in the place of the environment's own
// file and of the legacy one that prod falls back to: nested 100,000 deep,
// cut off in the middle, a FIFO, a link to /dev/zero, a sparse 3 GiB file.
// Each starts at once and signed out, says so in one report line naming the
// file, and leaves the file exactly as it was.
TEST_F(HostileReplies, ASessionFileThatCannotBeReadStartsSignedOutAndStaysAsItIs) {
    using namespace std::chrono_literals;
    namespace fs = std::filesystem;
    enum Kind { Deep, Truncated, Fifo, DevZero, Sparse };
    struct Place {
        std::vector<std::string> args;
        const char* file;
    } places[] = {{{"--api-env", "local"}, "config/vossel-auth-local.json"},
                  {{"--api-env", "prod"}, "config/vossel-auth.json"},
                  {{"--api-env", "prod"}, "config/auth_session.json"}};
    const std::string deep = R"({"token":"t","user":{"deep":)" + fw::testing::nested_arrays(100'000) + "}}";
    const std::string truncated = R"({"token":{"scheme":"x","sealed":"AAAA"},"user":{"subAccountId":42,"nick)";
    for (const auto& place : places) {
        for (Kind kind : {Deep, Truncated, Fifo, DevZero, Sparse}) {
            SCOPED_TRACE(std::string(place.file) + " #" + std::to_string(kind));
            fs::remove_all(data_dir / "config");
            const auto file = data_dir / place.file;
            std::string text;
            switch (kind) {
                case Deep: text = deep; break;
                case Truncated: text = truncated; break;
                case Fifo: fw::testing::place_blocker(file, fw::testing::Blocker::Fifo); break;
                case DevZero: fw::testing::place_blocker(file, fw::testing::Blocker::DevZero); break;
                case Sparse: fw::testing::make_sparse(file, std::uintmax_t(3) << 30); break;
            }
            if (!text.empty()) write_bytes(file, text);
            const auto before = fs::symlink_status(file).type();

            auto lines = std::make_shared<std::vector<std::string>>();
            auto opts = options(place.args);
            opts.report = [lines](const std::string& line) { lines->push_back(line); };
            auto result = fw::testing::within(2s, [this, opts] { return init_api_state(data_dir, opts); }, {file});
            ASSERT_TRUE(result) << "the start was held";
            ASSERT_TRUE(*result) << result->error();
            EXPECT_TRUE((**result)->copy_state()["session"].is_null());
            EXPECT_EQ(*lines, std::vector<std::string>{kSessionUnreadable + ("配置文件损坏：" + file.string())});

            EXPECT_EQ(fs::symlink_status(file).type(), before);
            if (!text.empty()) EXPECT_EQ(read_bytes(file), text);
            if (kind == DevZero) EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
            if (kind == Sparse) EXPECT_EQ(fs::file_size(file), std::uintmax_t(3) << 30);
        }
    }
}

// Signed out is not locked out: after a start with a damaged session file a
// login works and replaces the file, and the next start restores that session.
TEST_F(HostileReplies, ALoginAfterAnUnreadableSessionFileReplacesIt) {
    const auto file = data_dir / "config" / "vossel-auth-local.json";
    write_bytes(file, R"({"token":"t","user":{"deep":)" + fw::testing::nested_arrays(100'000) + "}}");
    use(open());
    ASSERT_TRUE(api);
    EXPECT_TRUE(session_snapshot(*api)["session"].is_null());
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    EXPECT_TRUE(session_snapshot(*api)["session"].is_object());
    auto reopened = open();
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->copy_state()["session"].is_object());
}

// 1 GiB of answer, chunked (no length to refuse up front) and with its
// length declared: either is stopped at the cap while memory stays far below
// the answer's size.
TEST_F(HostileReplies, AGibibyteReplyIsRefusedWithMemoryBounded) {
    for (bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "declared length" : "chunked");
        Reply huge;
        huge.body = R"({"code":200,"message":"success","body":")";
        huge.generated_size = kGiB;
        huge.streamed = true;
        huge.declare_length = declared;
        huge.content_type = "application/octet-stream";  // the double sends it as it stands
        server.set_fault("/announcement/latest", answer_with(huge));
        Result<json> got;
        const std::size_t growth =
            peak_growth([&] { got = send_api_request(*api, "GET", "/announcement/latest", ""); });
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), "服务器响应过大");
        EXPECT_LT(growth, 256u << 20) << "peak growth " << (growth >> 20) << " MiB";
        std::printf("[ measure ] 1 GiB reply (%s): peak memory growth %zu MiB\n", declared ? "declared" : "chunked",
                    growth >> 20);
    }
}

// About 1 MiB on the wire that unpacks to 1 GiB: the cap counts what the
// answer unpacks to.
TEST_F(HostileReplies, AGzipBombIsRefusedWithMemoryBounded) {
    Reply bomb;
    bomb.body = fw::testing::gzip_of_repeated(' ', kGiB);
    ASSERT_LT(bomb.body.size(), 2u << 20);
    bomb.content_type = "application/octet-stream";
    bomb.headers = {{"Content-Encoding", "gzip"}};
    server.set_fault("/account/info", answer_with(bomb));
    Result<json> got;
    const std::size_t growth = peak_growth([&] { got = send_api_request(*api, "POST", "/account/info", "t"); });
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "服务器响应过大");
    EXPECT_LT(growth, 256u << 20) << "peak growth " << (growth >> 20) << " MiB";
    std::printf("[ measure ] gzip bomb of %zu KiB: peak memory growth %zu MiB\n", bomb.body.size() >> 10, growth >> 20);

    // the account answers have a cap of their own, far below the general one
    Reply large{200, account_text("\"" + std::string(2u << 20, 'x') + "\"")};
    server.set_fault("/account/info", answer_with(large));
    auto login = call("login", {{"captcha", "1234"}});
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error(), "服务器响应过大");
    EXPECT_FALSE(std::filesystem::exists(api->session_file()));
}

// One header line past libcurl's own limit, and many headers together past
// ours: a text that says so rather than libcurl's "Out of memory".
TEST_F(HostileReplies, OversizedResponseHeadersHaveAClearText) {
    Reply one_long = fw::testing::ok(json{{"title", "x"}});
    one_long.headers = {{"X-Padding", std::string(200'000, 'a')}};
    Reply many = fw::testing::ok(json{{"title", "x"}});
    for (int i = 0; i < 4000; ++i)
        many.headers.emplace_back("X-Padding-" + std::to_string(i), std::string(100, 'b'));
    for (const Reply& reply : {one_long, many}) {
        server.set_fault("/announcement/latest", answer_with(reply));
        auto got = send_api_request(*api, "GET", "/announcement/latest", "");
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), "服务器响应头过大");
    }
}

// A token with CR LF in it would be sent as a second request header; it is
// refused at login as no credential, and never sent.
TEST_F(HostileReplies, ATokenWithALineBreakIsRefusedAtLoginAndNeverSent) {
    for (const char* token : {"tok\r\nX-Injected: 1", "tok\nX-Injected: 1", "tok\x7f"}) {
        SCOPED_TRACE(token);
        server.clear_requests();
        server.set_fault("/account/officialAccountLogin", answer_with(fw::testing::ok(json{{"token", token}})));
        auto got = call("login", {{"captcha", "1234"}});
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), "未获取到登录凭据");
        EXPECT_TRUE(server.requests_to("/account/info").empty());
        EXPECT_FALSE(std::filesystem::exists(api->session_file()));
    }
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.has_header("X-Injected"));

    // one stored in the session file gives no session, and no header
    EXPECT_EQ(bearer_header("tok\r\nX-Injected: 1"), "");
    write_bytes(data_dir / "config" / "vossel-auth-local.json",
                json{{"token", "tok\r\nX-Injected: 1"}, {"user", {{"subAccountId", 42}}}}.dump());
    auto reopened = init_api_state(data_dir, options());
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_TRUE(session_snapshot(**reopened)["session"].is_null());
}

}  // namespace
}  // namespace fw::api::test
