/*
 * Checks how a server reply made of code, message and body is reduced to its body or to an error
 * text. The table test hands parsed JSON to unwrap_envelope. The second test hands raw text to
 * read_envelope, which also has to refuse text that does not parse or nests too deep, and which
 * can write a detail for the log.
 */
#include <gtest/gtest.h>

#include "api/envelope.h"

#include <string>

#include "core/bounded_json.h"

namespace fw::api {
namespace {

TEST(UnwrapEnvelope, Table) {
    struct Case {
        const char* input;
        const char* body;  // expected JSON, or null for a failure
        // Read only when body is null, so success rows leave it null.
        const char* error;
    };
    // The integer 200 and the text "200" succeed, while 200.0 and " 200" do not. JSON without a
    // code comes back whole.
    const Case cases[] = {
        {R"({"code":200})", "null", nullptr},
        {R"({"code":200,"body":{"a":1},"message":"x"})", R"({"a":1})", nullptr},
        {R"({"code":"200","body":[1,2]})", "[1,2]", nullptr},
        {R"({"code":200.0,"body":1})", nullptr, "接口请求失败"},
        {R"({"code":" 200","message":"bad"})", nullptr, "bad"},
        {R"({"code":401,"message":""})", nullptr, ""},
        {R"({"code":500,"message":3})", nullptr, "接口请求失败"},
        {R"({"code":true,"message":"no"})", nullptr, "no"},
        {R"({"code":null})", nullptr, "接口请求失败"},
        {R"({"code":{"v":200},"body":1})", nullptr, "接口请求失败"},
        {R"([1,2,3])", "[1,2,3]", nullptr},
        {R"({"body":5})", R"({"body":5})", nullptr},
        {R"("text")", R"("text")", nullptr},
    };
    for (const auto& c : cases) {
        auto got = unwrap_envelope(json::parse(c.input));
        if (c.body) {
            ASSERT_TRUE(got) << c.input << " -> " << got.error();
            EXPECT_EQ(*got, json::parse(c.body)) << c.input;
        } else {
            ASSERT_FALSE(got) << c.input;
            EXPECT_EQ(got.error(), c.error) << c.input;
        }
    }
}

// A refused reply is the request's failure; the detail for the log says why,
// with the parser's own words for text that is not JSON.
TEST(ReadEnvelope, RefusedReplyCarriesItsDetail) {
    std::string detail;
    auto broken = read_envelope("<html>", &detail);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "接口请求失败");
    EXPECT_NE(detail.find("parse error"), std::string::npos) << detail;

    detail.clear();
    // The brackets balance, so depth is the sole reason for refusal.
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    ASSERT_FALSE(read_envelope(deep, &detail));
    EXPECT_EQ(detail, "nested deeper than " + std::to_string(core::kMaxJsonDepth) + " levels");

    // A marker value shows that success leaves the detail alone.
    detail = "untouched";
    auto fine = read_envelope(R"({"code":200,"body":[1]})", &detail);
    ASSERT_TRUE(fine);
    EXPECT_EQ(*fine, json::parse("[1]"));
    EXPECT_EQ(detail, "untouched");
    EXPECT_FALSE(read_envelope("{", nullptr));
}

}  // namespace
}  // namespace fw::api
