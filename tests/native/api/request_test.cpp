// send_api_request against the server double over loopback.
#include "api/transfer_failure.h"
#include "api_fixture.h"

namespace fw::api::test {
namespace {

using fw::testing::Fault;
using fw::testing::FaultKind;

// Checks both ends of a request: what the double recorded, and what the caller got back, either
// the data inside the server's envelope or an error text. Where a test needs a bad answer, it sets
// a fault on the path before the call, and the double then stalls, sends an error status or sends
// a body that cannot be read. The last test needs no server and looks at the header text alone.
class SendApiRequest : public ApiFixture {};

TEST_F(SendApiRequest, GetPutsTheBodyInTheQueryAndSendsTheBearerOnce) {
    auto api = open();
    // The path already has a query, so the body's members must be added to it. Numbers and
    // booleans become text, and "a b&c" has to be escaped, or its & would start another parameter.
    // The token comes with its prefix, which must not be doubled.
    auto got = send_api_request(*api, "GET", "/announcement/latest?platformCode=fernWick", "Bearer tok-1",
                                json{{"petType", "cat"}, {"page", 2}, {"all", true}, {"q", "a b&c"}});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["title"], "欢迎使用蕨芯小屋");
    auto seen = server.requests_to("/announcement/latest");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(seen[0].header("User-Agent"), "FernWick");
    EXPECT_EQ(seen[0].query,
              (std::map<std::string, std::string>{
                  {"platformCode", "fernWick"}, {"petType", "cat"}, {"page", "2"}, {"all", "true"}, {"q", "a b&c"}}));
    EXPECT_TRUE(seen[0].body.empty());
    EXPECT_FALSE(seen[0].has_header("Content-Type"));
}

TEST_F(SendApiRequest, PostSendsCompactJsonAndNoExpectHeader) {
    auto api = open();
    // The padding takes the body past 4 KiB, a size at which some HTTP clients first send an
    // Expect header and wait for the server.
    json body = {{"captcha", "1234"}, {"loginPlatform", "fernWick"}, {"padding", std::string(4096, 'x')}};
    auto got = send_api_request(*api, "POST", "/account/officialAccountLogin", "", body);
    ASSERT_TRUE(got) << got.error();
    EXPECT_TRUE((*got)["token"].is_string());
    auto seen = server.requests_to("/account/officialAccountLogin");
    ASSERT_EQ(seen.size(), 1u);
    // dump() without an indent gives JSON with no spaces between members, so this compares the
    // exact bytes sent.
    EXPECT_EQ(seen[0].body, body.dump());
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(seen[0].has_header("Expect"));
    EXPECT_FALSE(seen[0].has_header("Authorization"));  // an empty token sends none
    EXPECT_TRUE(seen[0].query.empty());
}

TEST_F(SendApiRequest, NullBodySendsNeitherBodyNorContentType) {
    auto api = open();
    for (const char* method : {"POST", "DELETE"}) {
        // Forgets the previous method's request, so the count of one below belongs to this method.
        server.clear_requests();
        auto got = send_api_request(*api, method, "/account/info", "nobody", nullptr);
        // The server refuses this token, so the call fails, but the double has still recorded the
        // request to inspect.
        ASSERT_FALSE(got);
        auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, method);
        EXPECT_TRUE(seen[0].body.empty());
        EXPECT_FALSE(seen[0].has_header("Content-Type")) << method;
    }
}

TEST_F(SendApiRequest, ServerRefusalCarriesItsMessage) {
    auto api = open();
    auto got = send_api_request(*api, "POST", "/account/info", "stale-token");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "登录已失效，请重新登录");
}

TEST_F(SendApiRequest, CodeAsTextIsSuccess) {
    auto api = open();
    // The envelope's code arrives as text instead of a number and must still be read as success.
    server.set_fault("/desktop-marketing/active", Fault{FaultKind::CodeAsText});
    auto got = send_api_request(*api, "GET", "/desktop-marketing/active", "");
    ASSERT_TRUE(got) << got.error();
    EXPECT_TRUE(got->contains("banner"));
}

TEST_F(SendApiRequest, ErrorStatusFailsWithTheStatusEvenWithAnEnvelope) {
    auto api = open();
    for (int status : {404, 401, 500, 503}) {
        // The error reply carries a message of its own. The caller's error must name the status,
        // such as 404, and leave that message out, unlike a refusal sent with a success status.
        server.set_fault("/account/info", Fault{FaultKind::HttpError, status, "服务器说的话"});
        auto got = send_api_request(*api, "POST", "/account/info", "t");
        ASSERT_FALSE(got) << status;
        EXPECT_NE(got.error().find(std::to_string(status)), std::string::npos) << got.error();
        EXPECT_EQ(got.error().find("服务器说的话"), std::string::npos) << got.error();
    }
    // an unknown path is a real 404 of the double
    auto missing = send_api_request(*api, "GET", "/no/such/path", "");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("404"), std::string::npos);
    EXPECT_NE(missing.error().find("/no/such/path"), std::string::npos);
}

// The parser's own text ("[json.exception.parse_error.101] …") is for the
// log; the page is told the request failed.
TEST_F(SendApiRequest, EmptyOrNonJsonBodyFailsWithTheRequestFailedText) {
    auto api = open();
    for (FaultKind kind : {FaultKind::EmptyBody, FaultKind::NotJson}) {
        server.set_fault("/announcement/latest", Fault{kind});
        auto got = send_api_request(*api, "GET", "/announcement/latest", "");
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), "接口请求失败");
    }
}

TEST_F(SendApiRequest, StallPastTheTimeLimitFailsAsATimeOut) {
    auto opts = options();
    // The limit has to be set before open(), since the state's HTTP client takes it from the
    // options.
    opts.timeout = std::chrono::milliseconds(300);
    auto api = open(opts);
    EXPECT_EQ(api->http().timeout(), std::chrono::milliseconds(300));
    server.set_fault("/announcement/latest", Fault{FaultKind::Stall, 200, "", std::chrono::seconds(5)});
    auto started = std::chrono::steady_clock::now();
    auto got = send_api_request(*api, "GET", "/announcement/latest", "");
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kServerTimedOut);
    // The double stalls for 5 s, so ending in under 4 s shows that the 300 ms limit cut the wait
    // short.
    EXPECT_LT(took, std::chrono::seconds(4));
}

TEST_F(SendApiRequest, NoServerFailsAsUnreachable) {
    auto opts = options();
    // With the server stopped before the call, nothing answers at its address.
    server.stop();
    auto api = open(opts);
    auto got = send_api_request(*api, "GET", "/announcement/latest", "");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kServerUnreachable);
}

// One prefix is removed and one is added, so "Bearer Bearer abc" comes out unchanged unless the
// flag asks for every prefix to go. The match is case-sensitive: "bearer abc" is taken as the
// token itself and gets a prefix in front.
TEST(BearerHeader, StripsOneOrEveryLeadingPrefix) {
    EXPECT_EQ(bearer_header(""), "");
    EXPECT_EQ(bearer_header("abc"), "Authorization: Bearer abc");
    EXPECT_EQ(bearer_header("Bearer abc"), "Authorization: Bearer abc");
    EXPECT_EQ(bearer_header("Bearer Bearer abc"), "Authorization: Bearer Bearer abc");
    EXPECT_EQ(bearer_header("Bearer Bearer abc", true), "Authorization: Bearer abc");
    EXPECT_EQ(bearer_header("bearer abc"), "Authorization: Bearer bearer abc");
}

}  // namespace
}  // namespace fw::api::test
