// The `network` command through the dispatcher, against the server double.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "api/auth.h"
#include "api/session_file.h"
#include "api_fixture.h"
#include "app/dispatcher.h"
#include "support/fake_shell.h"

namespace fw::api::test {
namespace {

// Runs the command against a newly opened state for each test. A test compares up to four effects
// of a call: its result, the state in memory, the bytes of the session file and the events the
// fake shell recorded.
class NetworkCommand : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        use(open());
    }

    // Swaps the state in both places at once: the pointer the tests inspect and the entry in the
    // shared state given to the dispatcher. If they differed, a test would inspect a state the
    // command no longer works on. Some tests call this again after SetUp, to act out a restart or
    // to open with other options.
    void use(std::shared_ptr<ApiState> next) {
        api = std::move(next);
        state.put<ApiState>(api);
    }

    // Waits for the command's result, so state and events can be checked straight afterwards. Null
    // data is left out of the arguments altogether, which means a test passing null exercises a
    // missing "data" member and not a null one.
    app::CommandResult call(const std::string& action, json data = nullptr, std::string label = "main") {
        json args = {{"action", action}};
        if (!data.is_null()) args["data"] = std::move(data);
        return app::dispatch_and_wait(dispatcher, {std::move(label), "network", std::move(args)});
    }

    // Raw bytes rather than parsed JSON, so a test can search for text that must not be there or
    // show that a file did not change at all. A signed-out file reads "{}".
    std::string session_bytes() { return read_bytes(api->session_file()); }

    // What a logout tells the windows, at the start of `events`.
    static void expect_signed_out(const std::vector<fw::test::EmittedEvent>& events) {
        // A fatal assertion here leaves this helper but not the calling test, so callers that
        // index further events check the count themselves first.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0].event, "account-changed");
        EXPECT_EQ(events[0].payload, 0);
        EXPECT_EQ(events[1].event, "state");
        EXPECT_TRUE(events[1].payload["session"].is_null());
    }

    fw::test::FakeShell shell;
    app::SharedState state;
    app::AsyncRuntime runtime{4};
    // Built from the shell, state and runtime, so those have to be declared above it. Members are
    // destroyed in reverse order, which keeps the three alive until the dispatcher is gone.
    app::Dispatcher dispatcher{&shell, state, runtime};
    std::shared_ptr<ApiState> api;
};

TEST_F(NetworkCommand, OnlyTheMainWindowMayCall) {
    // The arguments are those of a login that works from "main", so the window label alone causes
    // the refusal, and it comes before any request is sent.
    auto got = call("login", {{"captcha", "1234"}}, "pet");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "仅主窗口可使用该功能");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(NetworkCommand, LoginStoresTheSessionAndTellsTheMainWindow) {
    auto got = call("login", {{"captcha", "1234"}, {"loginPlatform", "page"}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_TRUE(got->is_null());

    auto login = server.requests_to("/account/officialAccountLogin");
    ASSERT_EQ(login.size(), 1u);
    // The caller's "page" is replaced, so a page cannot choose the platform name the server sees.
    EXPECT_EQ(login[0].json_body(), (json{{"captcha", "1234"}, {"loginPlatform", "fernWick"}}));
    EXPECT_FALSE(login[0].has_header("Authorization"));
    // Login takes two steps: the code is exchanged for a token, then that token fetches the
    // account. The second request must carry the very token that ends up in the session.
    auto info = server.requests_to("/account/info");
    ASSERT_EQ(info.size(), 1u);
    std::string token = api->copy_state()["session"]["token"];
    EXPECT_TRUE(token.starts_with("dbl-42-"));
    EXPECT_EQ(info[0].header("Authorization"), "Bearer " + token);
    EXPECT_TRUE(info[0].body.empty());

    json session = api->copy_state()["session"];
    EXPECT_EQ(session["displayName"], "小蕨");
    EXPECT_EQ(session["isMember"], true);
    EXPECT_EQ(session["roleLabel"], "会员用户");
    EXPECT_EQ(session["points"], 120);  // platformInfo wins over the account's own 5
    EXPECT_EQ(session["summaryText"], "当前积分：120");
    // Login does not load the product list; it stays an empty array until the "store" action fills
    // it.
    EXPECT_EQ(api->copy_state()["store"]["products"], json::array());

    // the session file holds the account but never the token's text
    std::string bytes = session_bytes();
    EXPECT_EQ(bytes.find(token), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"nickname\":\"小蕨\""), std::string::npos);
    EXPECT_EQ(bytes.find("password"), std::string::npos);

    auto events = shell.emitted();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].label);
    EXPECT_EQ(events[0].event, "account-changed");
    EXPECT_EQ(events[0].payload, 42);
    EXPECT_EQ(events[1].event, "state");
    EXPECT_EQ(events[1].payload["session"]["token"], "session-42");
    EXPECT_EQ(events[1].payload["session"]["displayName"], "小蕨");
    EXPECT_EQ(events[1].payload.dump().find(token), std::string::npos);
}

TEST_F(NetworkCommand, SessionIsRestoredAtStartUpAndByRestore) {
    ASSERT_TRUE(call("emailLogin", {{"email", "xin@example.com"}, {"password", "xin-pass"}}));
    std::string token = api->copy_state()["session"]["token"];

    use(open());  // the next start of the program
    // The token was sealed on writing, so getting the same text back shows that the new state
    // could open what the old one stored.
    EXPECT_EQ(api->copy_state()["session"]["token"], token);
    EXPECT_EQ(api->copy_state()["session"]["subAccountId"], 7);

    // Both records are cleared so that the counts below cover the restore alone, without the login
    // before it.
    shell.clear_operations();
    server.clear_requests();
    auto got = call("restore");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["session"]["token"], "session-7");
    auto info = server.requests_to("/account/info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].header("Authorization"), "Bearer " + token);
    auto events = shell.emitted();  // "state" only: the account did not change
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "state");
    EXPECT_EQ(events[0].payload, *got);
}

// Having no session is a normal answer here and not an error: the caller still gets the state,
// with a null session.
TEST_F(NetworkCommand, RestoreWithoutASessionAsksNothingOfTheServer) {
    auto got = call("restore");
    ASSERT_TRUE(got) << got.error();
    EXPECT_TRUE((*got)["session"].is_null());
    EXPECT_EQ((*got)["appName"], "蕨芯小屋");
    EXPECT_TRUE(server.requests().empty());
}

// A session the server no longer knows (its tokens forgotten, as when a
// token expires) ends here as a logout would, and the windows are told.
TEST_F(NetworkCommand, RefusedSessionEndsAndIsTold) {
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    {
        // The double's data is shared with the threads that serve requests, so it is changed under
        // its mutex. The block ends the lock before the next call needs the server.
        std::lock_guard lock(server.data().mutex);
        server.data().tokens.clear();  // the server forgot the token
    }
    shell.clear_operations();
    auto got = call("restore");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "登录已失效，请重新登录");
    EXPECT_TRUE(api->copy_state()["session"].is_null());
    EXPECT_EQ(api->copy_state()["store"]["products"], json::array());
    // The file is emptied to an object rather than deleted.
    EXPECT_EQ(session_bytes(), "{}");
    auto events = shell.emitted();
    ASSERT_EQ(events.size(), 3u);
    expect_signed_out(events);
    EXPECT_EQ(events[2].event, "session-expired");
    EXPECT_EQ(events[2].payload, (json{{"message", "登录已失效，请重新登录"}}));

    // the next request has no session to send and tells nothing more
    shell.clear_operations();
    // This error differs from the refusal above because it arises locally: the session is already
    // gone, so the action stops before it can be refused a second time.
    auto again = call("tasks");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "请先登录");
    EXPECT_TRUE(shell.emitted().empty());
}

// Only the server's word that the session is no longer valid (the envelope's
// code 401) ends it; every other failure leaves the user logged in.
TEST_F(NetworkCommand, OnlyASessionRefusalEndsTheSession) {
    using fw::testing::Fault;
    using fw::testing::FaultKind;
    auto answer = [](std::string body) {
        Fault fault;
        fault.kind = FaultKind::Answer;
        fault.reply.body = std::move(body);
        return fault;
    };
    auto http = [](int status) {
        Fault fault;
        fault.kind = FaultKind::HttpError;
        fault.status = status;
        return fault;
    };
    Fault not_json;
    not_json.kind = FaultKind::NotJson;
    struct Case {
        const char* what;
        Fault fault;
        bool ends;
        // Left empty where the text is not compared, as for the HTTP status rows.
        std::string error;
    };
    // The code ends the session as the integer 401 or the text "401", with or without a message.
    // The fraction 401.0 does not count, just as 200.0 is no success in the envelope table.
    const std::vector<Case> cases = {
        {"code 401", answer(R"({"code":401,"message":"令牌已过期"})"), true, "令牌已过期"},
        {"code \"401\" as text", answer(R"({"code":"401","message":"请重新登录"})"), true, "请重新登录"},
        {"code 401 without a message", answer(R"({"code":401})"), true, "接口请求失败"},
        {"code 500", answer(R"({"code":500,"message":"服务器开小差了"})"), false, "服务器开小差了"},
        {"code 403", answer(R"({"code":403,"message":"无权访问"})"), false, "无权访问"},
        {"code 401.0", answer(R"({"code":401.0,"message":"x"})"), false, "x"},
        {"HTTP 500", http(500), false, ""},
        {"HTTP 401 (a status, not the server's word on the session)", http(401), false, ""},
        {"no JSON", not_json, false, "接口请求失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Logging in again for each row is needed because the rows that end the session leave the
        // next one signed out.
        ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
        // A good product list is loaded before the fault is set, so the rows that keep the session
        // can show that a failed refresh does not wipe it.
        ASSERT_TRUE(call("store"));
        server.set_fault("/fern-wick/store/products", c.fault);
        shell.clear_operations();
        auto got = call("store");
        // Cleared before the assertions, so the next row's login and first store call reach a
        // working server.
        server.clear_faults();
        ASSERT_FALSE(got);
        if (!c.error.empty()) {
            EXPECT_EQ(got.error(), c.error);
        }
        std::vector<std::string> names;
        for (const auto& event : shell.emitted())
            names.push_back(event.event);
        // The event names are compared in order: a window hears of the account change and the new
        // state before it is told why. A failure that keeps the session emits nothing.
        if (c.ends) {
            EXPECT_TRUE(api->copy_state()["session"].is_null());
            EXPECT_EQ(session_bytes(), "{}");
            EXPECT_EQ(names, (std::vector<std::string>{"account-changed", "state", "session-expired"}));
        } else {
            EXPECT_EQ(api->copy_state()["session"]["subAccountId"], 42);
            EXPECT_FALSE(api->copy_state()["store"]["products"].empty()) << "the last good list stays";
            EXPECT_NE(session_bytes(), "{}");
            EXPECT_TRUE(names.empty());
        }
    }
}

// A server that does not answer has said nothing about the session, so neither the state nor one
// byte of the file may change.
TEST_F(NetworkCommand, UnreachableServerKeepsTheSession) {
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    std::string before = session_bytes();
    server.stop();
    shell.clear_operations();
    auto got = call("tasks");
    ASSERT_FALSE(got);
    EXPECT_EQ(api->copy_state()["session"]["subAccountId"], 42);
    EXPECT_EQ(session_bytes(), before);
    EXPECT_TRUE(shell.emitted().empty());
}

// Several requests refused together end the session once and tell it once;
// a refusal of a token already replaced by a new login changes nothing.
TEST_F(NetworkCommand, RequestsRefusedTogetherEndTheSessionOnce) {
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    const std::string route = "/task-center";
    // One hold per request. Both must leave with the same valid token and be waiting at the server
    // before that token is forgotten; otherwise the later call would find no session and fail
    // locally, and the two refusals would not meet.
    server.hold_next(route);
    server.hold_next(route);
    auto first = std::async(std::launch::async, [&] { return call("tasks"); });
    auto second = std::async(std::launch::async, [&] { return call("tasks"); });
    // Waits up to 500 times 10 ms, about 5 seconds, until both requests have been recorded. The
    // assertion after the loop tells a timeout from success.
    for (int i = 0; i < 500 && server.requests_to(route).size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.requests_to(route).size(), 2u);
    {
        std::lock_guard lock(server.data().mutex);
        server.data().tokens.clear();
    }
    shell.clear_operations();
    server.release(route);
    server.release(route);
    ASSERT_FALSE(first.get());
    ASSERT_FALSE(second.get());
    // Just the expiry notice is counted, since two refusals arriving together are where it could
    // be told twice.
    int told = 0;
    for (const auto& event : shell.emitted())
        told += event.event == "session-expired";
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(api->copy_state()["session"].is_null());

    // an old request answered after the next login leaves the new session alone
    server.hold_next(route);
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    std::string token = api->copy_state()["session"]["token"];
    {
        std::lock_guard lock(server.data().mutex);
        server.data().tokens.clear();
    }
    // This request leaves with the token that was just forgotten and is held while the next login
    // replaces the session. Its refusal must be matched against the token it was sent with, not
    // against whichever session is current when the answer arrives.
    auto late = std::async(std::launch::async, [&] { return call("tasks"); });
    ASSERT_TRUE(server.wait_until_held(route));
    ASSERT_TRUE(call("login", {{"captcha", "5678"}}));
    std::string newer = api->copy_state()["session"]["token"];
    shell.clear_operations();
    server.release(route);
    ASSERT_FALSE(late.get());
    // Without this the check below would prove nothing, as equal tokens would hide which session
    // survived.
    EXPECT_NE(newer, token);
    EXPECT_EQ(api->copy_state()["session"]["token"], newer);
    EXPECT_TRUE(shell.emitted().empty());
}

TEST_F(NetworkCommand, LogoutForgetsTheSession) {
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    shell.clear_operations();
    auto got = call("logout");
    ASSERT_TRUE(got) << got.error();
    EXPECT_TRUE(got->is_null());
    EXPECT_EQ(session_bytes(), "{}");
    EXPECT_TRUE(api->copy_state()["session"].is_null());
    auto events = shell.emitted();
    ASSERT_EQ(events.size(), 2u);
    expect_signed_out(events);
    // nothing was sent to the server
    EXPECT_TRUE(server.requests_to("/account/logout").empty());

    // without a session too
    auto again = call("logout");
    // Logging out twice is not an error, and the file keeps its signed-out form.
    ASSERT_TRUE(again);
    EXPECT_EQ(session_bytes(), "{}");
}

TEST_F(NetworkCommand, LogoutThatCannotWriteChangesNothing) {
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    // The file has to go first, since a folder cannot be created over it. The inner folder keeps
    // the obstacle from being empty, so a file cannot simply be renamed over it.
    std::filesystem::remove(api->session_file());
    std::filesystem::create_directories(api->session_file() / "blocked");  // a folder in the file's place
    auto got = call("logout");
    ASSERT_FALSE(got);
    // The session stays in memory when the file cannot be written. Clearing it regardless would
    // let the two disagree, and a later start could bring back an account the user believed signed
    // out.
    EXPECT_TRUE(api->copy_state()["session"].is_object());
}

TEST_F(NetworkCommand, UnknownActions) {
    // The same unknown action gives two different errors, which fixes the order of the checks: the
    // session is looked at before the action's name.
    auto without = call("fly");
    ASSERT_FALSE(without);
    EXPECT_EQ(without.error(), "请先登录");
    ASSERT_TRUE(call("login", {{"captcha", "1234"}}));
    auto with = call("fly");
    ASSERT_FALSE(with);
    EXPECT_EQ(with.error(), "未知网络请求");
}

TEST_F(NetworkCommand, AccountArgumentsMustBeAnObject) {
    // Null stands for missing data here, because the helper drops it. Text and an array are sent
    // as they are, and all three are refused before any request.
    for (json data : {json(nullptr), json("1234"), json::array({1})}) {
        auto got = call("login", data);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), "账号参数无效");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(NetworkCommand, WrongCodeFailsWithTheServersMessage) {
    auto got = call("login", {{"captcha", "0000"}});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "验证码错误或已过期");
    EXPECT_TRUE(shell.emitted().empty());
    EXPECT_FALSE(std::filesystem::exists(api->session_file()));
}

TEST_F(NetworkCommand, EmailCodesPassTheReplyThroughWithoutEvents) {
    // Works without a login. The reply's body, a bare true, becomes the command's result, and the
    // platform name is added although the caller gave none.
    auto got = call("bindCode", {{"email", "fern@example.com"}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, true);
    EXPECT_EQ(server.requests_to("/account/email/bindCode").at(0).json_body()["loginPlatform"], "fernWick");
    EXPECT_TRUE(shell.emitted().empty());
}

TEST_F(NetworkCommand, ResetPasswordWithoutASessionAnswersTrue) {
    ASSERT_TRUE(call("resetCode", {{"email", "fern@example.com"}}));
    auto got = call("resetPassword", {{"email", "fern@example.com"}, {"code", "246810"}, {"password", "new"}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, true);
    EXPECT_TRUE(api->copy_state()["session"].is_null());
    EXPECT_FALSE(std::filesystem::exists(api->session_file()));
    auto events = shell.emitted();
    // The signed-out events are sent even though no session was there to end, but no session file
    // is created for it.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload, 0);
    EXPECT_EQ(events[1].event, "state");
}

// Code 1234 belongs to account 42 and 5678 to account 7. The first login is held at the server
// while the second finishes, so its late answer belongs to an outdated attempt. It must fail
// rather than replace account 7 in memory or in the file.
TEST_F(NetworkCommand, HeldLoginFailsWhenTheAccountChangedMeanwhile) {
    server.hold_next("/account/officialAccountLogin");
    auto first = std::async(std::launch::async, [&] { return call("login", {{"captcha", "1234"}}); });
    ASSERT_TRUE(server.wait_until_held("/account/officialAccountLogin"));
    ASSERT_TRUE(call("login", {{"captcha", "5678"}}));
    std::string second_token = api->copy_state()["session"]["token"];
    std::string file = session_bytes();
    server.release("/account/officialAccountLogin");

    auto got = first.get();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "账号已切换");
    EXPECT_EQ(api->copy_state()["session"]["token"], second_token);
    EXPECT_EQ(api->copy_state()["session"]["subAccountId"], 7);
    EXPECT_EQ(session_bytes(), file);
}

TEST_F(NetworkCommand, LoginThatCannotSealTheTokenChangesNothing) {
    auto opts = options();
    write_bytes(root / "not-a-folder", "x");
    // The key's path runs through an ordinary file, so no key can be read or created there. The
    // login then fails as a whole instead of keeping a token that could not be sealed.
    opts.key_file = root / "not-a-folder" / "session.key";
    use(open(opts));
    auto got = call("login", {{"captcha", "1234"}});
    ASSERT_FALSE(got);
    EXPECT_TRUE(api->copy_state()["session"].is_null());
    EXPECT_FALSE(std::filesystem::exists(api->session_file()));
    EXPECT_TRUE(shell.emitted().empty());
}

TEST_F(NetworkCommand, FailedEventLeavesTheLoginInPlace) {
    shell.fail_emit = "窗口已关闭";
    auto got = call("login", {{"captcha", "1234"}});
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().find("窗口已关闭"), std::string::npos);
    // Events follow the change of state, so a failed one is reported to the caller but does not
    // undo the login.
    EXPECT_EQ(api->copy_state()["session"]["subAccountId"], 42);
}

TEST_F(NetworkCommand, LoginReplyWithoutTokenFails) {
    // a server that accepts the code but hands out no token text
    fw::testing::RouteTable routes = fw::testing::default_routes();
    // Replaces one handler in a copy of the usual routes and leaves the others working, so the
    // numeric token is the one thing wrong with this server.
    for (auto& route : routes)
        if (route.path == "/account/officialAccountLogin")
            route.handler = [](fw::testing::DoubleData&, const fw::testing::RecordedRequest&) {
                return fw::testing::ok(json{{"token", 12}});
            };
    fw::testing::ServerDouble odd({}, routes);
    ASSERT_TRUE(odd.start());
    auto opts = options();
    opts.base_url = odd.base_url();
    use(open(opts));
    auto got = call("login", {{"captcha", "1234"}});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "未获取到登录凭据");
}

TEST(AccountProfile, Table) {
    struct Case {
        const char* account;
        const char* expect;  // members that must match; null: fails
    };
    // Points in platformInfo win unless null, and the text "+120" reads as 120. Negative numbers,
    // fractions and a lone "+" become 0. The largest unsigned 64-bit value, 18446744073709551615,
    // is kept, while one more gives 0 instead of wrapping or failing.
    const Case cases[] = {
        {R"({"nickname":"","username":"u"})", R"({"displayName":"","isMember":false,"roleLabel":"普通用户"})"},
        {R"({"username":5})", R"({"displayName":"已登录用户"})"},
        {R"({"username":"u"})", R"({"displayName":"u"})"},
        {R"({"vip":true})", R"({"isMember":true,"roleLabel":"会员用户"})"},
        {R"({"vip":"true","role":"Member"})", R"({"isMember":false})"},
        {R"({"points":5,"platformInfo":{"points":"+120"}})", R"({"points":120,"summaryText":"当前积分：120"})"},
        {R"({"points":5,"platformInfo":{"points":null}})", R"({"points":5})"},
        {R"({"points":-3,"totalEarnedPoints":1.5,"totalConsumedPoints":"+"})",
         R"({"points":0,"totalEarnedPoints":0,"totalConsumedPoints":0})"},
        {R"({"points":"18446744073709551616"})", R"({"points":0})"},
        {R"({"points":"18446744073709551615"})", R"({"points":18446744073709551615})"},
        {R"({"extra":{"kept":1},"token":"old"})", R"({"extra":{"kept":1},"token":"t"})"},
        {R"([1])", nullptr},
    };
    for (const auto& c : cases) {
        // The token passed in replaces one the account already carries, while unknown members such
        // as "extra" are kept. An empty nickname still beats the username, and membership needs a
        // real true, not the text "true".
        auto got = account_profile("t", json::parse(c.account));
        if (!c.expect) {
            ASSERT_FALSE(got) << c.account;
            EXPECT_EQ(got.error(), "账号信息无效");
            continue;
        }
        ASSERT_TRUE(got) << c.account;
        json expected = json::parse(c.expect);
        // Compares just the members a row lists, so a row need not spell out the whole profile.
        for (const auto& [key, value] : expected.items())
            EXPECT_EQ((*got)[key], value) << c.account;
    }
    // An empty token fails even with an object that is otherwise accepted.
    EXPECT_FALSE(account_profile("", json::object()));
}

}  // namespace
}  // namespace fw::api::test
