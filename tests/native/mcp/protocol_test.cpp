/*
 * Checks the protocol rules as plain function calls, with no socket or window. A body goes through
 * parse_body, which bounds its nesting, then classify, which either answers it on the spot or
 * returns a Forward with the id, method and params for the window. The Host and Origin check and
 * the content type check stand apart and look at header values alone.
 */
#include <gtest/gtest.h>

#include "core/version.h"
#include "mcp/protocol.h"

namespace fw::mcp {
namespace {

TEST(McpProtocol, HostAndOriginTable) {
    const std::string addr = "127.0.0.1:39287";
    struct Case {
        std::optional<std::string_view> host, origin;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:39287", std::nullopt, true},
        {"127.0.0.1:39287", "http://127.0.0.1:39287", true},
        {"localhost:39287", std::nullopt, false},  // the machine by name
        {"127.0.0.1", std::nullopt, false},        // port left out
        {"127.0.0.1:39288", std::nullopt, false},
        {"127.0.0.1:39287 ", std::nullopt, false},  // byte for byte
        {std::nullopt, std::nullopt, false},
        {"127.0.0.1:39287", "https://127.0.0.1:39287", false},
        {"127.0.0.1:39287", "http://localhost:39287", false},
        {"127.0.0.1:39287", "https://evil.example", false},
        {"127.0.0.1:39287", "null", false},
        {"127.0.0.1:39287", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(request_allowed(addr, c.host, c.origin), c.allowed)
            << (c.host ? *c.host : "<none>") << " / " << (c.origin ? *c.origin : "<none>");
    }
}

// The type is matched without regard to case and parameters after the semicolon are ignored. A
// "+json" suffix counts, but "jsonx" shows that a mere prefix does not.
TEST(McpProtocol, DeclaresJson) {
    EXPECT_TRUE(declares_json("application/json"));
    EXPECT_TRUE(declares_json("Application/JSON; charset=utf-8"));
    EXPECT_TRUE(declares_json("application/vnd.api+json"));
    EXPECT_FALSE(declares_json("text/plain"));
    EXPECT_FALSE(declares_json("application/jsonx"));
    EXPECT_FALSE(declares_json(""));
}

json answer_json(const std::variant<Answer, Forward>& decision) {
    // A Forward in the variant makes std::get throw, which fails the calling test. JSON-RPC errors
    // also arrive with status 200, so the check holds for them too.
    const auto& answer = std::get<Answer>(decision);
    EXPECT_EQ(answer.status, 200);
    return json::parse(answer.body);
}

TEST(McpProtocol, InvalidRequestsAndUnknownMethods) {
    // A bad envelope gives -32600 and a good one with an unknown method gives -32601. The id is
    // echoed whenever the body is an object that has one, even if the rest is wrong; an array or a
    // bare string has none, so the answer carries null. The version must be the string "2.0", not
    // the number, and "Ping" is not "ping".
    struct Case {
        const char* body;
        json id;
        int code;
        const char* message;
    } cases[] = {
        {R"([1,2])", nullptr, -32600, "Invalid Request"},
        {R"("ping")", nullptr, -32600, "Invalid Request"},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", 1, -32600, "Invalid Request"},
        {R"({"jsonrpc":2.0,"id":1,"method":"ping"})", 1, -32600, "Invalid Request"},
        {R"({"id":"a","method":"ping"})", "a", -32600, "Invalid Request"},
        {R"({"jsonrpc":"2.0","id":1,"method":5})", 1, -32600, "Invalid Request"},
        {R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})", 7, -32601, "Method not found"},
        {R"({"jsonrpc":"2.0","id":"x-1","method":"Ping"})", "x-1", -32601, "Method not found"},
    };
    for (const auto& c : cases) {
        json reply = answer_json(classify(json::parse(c.body)));
        EXPECT_EQ(reply["jsonrpc"], "2.0") << c.body;
        EXPECT_EQ(reply["id"], c.id) << c.body;
        EXPECT_EQ(reply["error"]["code"], c.code) << c.body;
        EXPECT_EQ(reply["error"]["message"], c.message) << c.body;
        EXPECT_FALSE(reply.contains("result")) << c.body;
    }
}

TEST(McpProtocol, NotificationsGetAnEmpty202) {
    // A missing id and a null id both mean a notification. That is decided before the method
    // matters: `tools/call` is not forwarded and an unknown name brings no error, since there is
    // nobody to answer.
    for (const char* body :
         {R"({"jsonrpc":"2.0","method":"initialize"})", R"({"jsonrpc":"2.0","id":null,"method":"tools/call"})",
          R"({"jsonrpc":"2.0","method":"notifications/initialized"})", R"({"jsonrpc":"2.0","method":"no/such"})"}) {
        auto decision = classify(json::parse(body));
        ASSERT_TRUE(std::holds_alternative<Answer>(decision)) << body;
        EXPECT_EQ(std::get<Answer>(decision).status, 202) << body;
        EXPECT_EQ(std::get<Answer>(decision).body, "") << body;
    }
}

TEST(McpProtocol, HousekeepingIsAnsweredHere) {
    json ping = answer_json(classify(json::parse(R"({"jsonrpc":"2.0","id":3,"method":"ping"})")));
    EXPECT_EQ(ping, json::parse(R"({"jsonrpc":"2.0","id":3,"result":{}})"));

    // The client asks for 1999-01-01 and still gets the server's own version; the requested one is
    // not echoed.
    json init = answer_json(classify(
        json::parse(R"({"jsonrpc":"2.0","id":"i","method":"initialize","params":{"protocolVersion":"1999-01-01"}})")));
    EXPECT_EQ(init["id"], "i");
    EXPECT_EQ(init["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(init["result"]["capabilities"], json::parse(R"({"tools":{}})"));
    EXPECT_EQ(init["result"]["serverInfo"], json({{"name", "fern-wick-cat-workshop"}, {"version", fw::app_version()}}));
    EXPECT_EQ(init["result"]["instructions"], "先调用 cat_get_guide 和 cat_get_draft，修改时使用最新 revision。");
}

TEST(McpProtocol, ToolMethodsAreForwardedWithTheirParams) {
    // The id may be any JSON value, here an object, and must be handed on untouched so the final
    // answer can repeat it.
    auto call = classify(json::parse(R"({"jsonrpc":"2.0","id":{"k":1},"method":"tools/call","params":{"name":"x"}})"));
    ASSERT_TRUE(std::holds_alternative<Forward>(call));
    EXPECT_EQ(std::get<Forward>(call).id, json::parse(R"({"k":1})"));
    EXPECT_EQ(std::get<Forward>(call).method, "tools/call");
    EXPECT_EQ(std::get<Forward>(call).params, json::parse(R"({"name":"x"})"));

    // An id of 0 is a real id, not a notification. Params that were left out become null and not
    // an empty object.
    auto list = classify(json::parse(R"({"jsonrpc":"2.0","id":0,"method":"tools/list"})"));
    ASSERT_TRUE(std::holds_alternative<Forward>(list));
    EXPECT_TRUE(std::get<Forward>(list).params.is_null());
}

// `depth` arrays inside each other around `inner`.
std::string nested(std::size_t depth, std::string_view inner = "1") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(McpProtocol, BodiesNestedBeyondTheBoundAreRefusedWhileParsing) {
    // Both arguments are pasted in as raw JSON text, so a case can put the nesting in the id or in
    // the params.
    auto request = [](const std::string& id, const std::string& params) {
        return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":)" + params + "}";
    };
    // The enclosing object uses one level, so params may be kMaxNesting - 1 deep, while a bare
    // array may use the full kMaxNesting. Text that is both too deep and never closed is NotJson:
    // the depth verdict is given only to text that is otherwise complete JSON, whichever field
    // holds the nesting.
    struct Case {
        std::string body;
        std::optional<BodyProblem> problem;
    } cases[] = {
        {request("1", nested(kMaxNesting - 1)), std::nullopt},  // the object itself is one level
        {request("1", nested(kMaxNesting)), BodyProblem::TooDeep},
        {request(nested(100'000), "{}"), BodyProblem::TooDeep},
        {request("1", nested(100'000)), BodyProblem::TooDeep},
        {request("1", std::string(100'000, '[')), BodyProblem::NotJson},  // never closed
        {std::string(100'000, '{'), BodyProblem::NotJson},
        {nested(kMaxNesting), std::nullopt},
        {nested(kMaxNesting + 1), BodyProblem::TooDeep},
        {"{not json", BodyProblem::NotJson},
        {"", BodyProblem::NotJson},
    };
    for (const auto& c : cases) {
        auto parsed = parse_body(c.body);
        // Some bodies run to 200,000 characters, so a failure message shows just the start.
        const std::string shown = c.body.substr(0, 60);
        if (!c.problem) {
            EXPECT_TRUE(parsed) << shown;
        } else {
            ASSERT_FALSE(parsed) << shown;
            EXPECT_EQ(parsed.problem, c.problem) << shown;
        }
    }
    // What passes can be classified and its answer written.
    auto deepest = parse_body(request(nested(kMaxNesting - 1), nested(kMaxNesting - 1)));
    ASSERT_TRUE(deepest);
    auto call = classify(deepest.value);
    ASSERT_TRUE(std::holds_alternative<Forward>(call));
    // Both id and params are at the deepest allowed level, so writing the answer has to cope with
    // as much nesting as reading did.
    EXPECT_FALSE(result_answer(std::get<Forward>(call).id, std::get<Forward>(call).params).body.empty());
}

}  // namespace
}  // namespace fw::mcp
