// The common reply path that every one-request action ends with.
#include "api_fixture.h"

#include "api/dispatch.h"
#include "api/session_file.h"

namespace fw::api::test {
namespace {

// Calls finish_reply directly with hand-made replies, on a state opened from a sealed session file
// whose account 42 holds 10 points. A context copies the state and its token at the moment it is
// made, so a test can change the live state afterwards. The tests then compare the returned reply
// with a fresh copy of the state. New points are stored only once the session check and the post
// step have both passed.
class ReplyPath : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        auto secret = platform::make_user_secret(key_file);
        // Must be written before open(), which restores the session from this file.
        ASSERT_TRUE(write_session_file(data_dir / "config" / "vossel-auth-local.json", "tok-a",
                                       json{{"subAccountId", 42}, {"points", 10}}, *secret));
        api = open();
    }
    ActionContext context() {
        json state = api->copy_state();
        return ActionContext{*api, "buyCat", nullptr, state, session_token(state)};
    }
    std::shared_ptr<ApiState> api;
};

TEST_F(ReplyPath, AfterPointsUpdatesTheSessionAndTheReply) {
    const std::pair<json, json> cases[] = {
        {json("35"), json(35)},     {json("+7"), json(7)},
        {json(12), json(12)},       {json(-1), json(-1)},  // not a count: both left alone
        {json("3.5"), json("3.5")},
    };
    for (const auto& [given, answered] : cases) {
        auto got = finish_reply(context(), json{{"afterPoints", given}, {"ok", true}});
        ASSERT_TRUE(got) << given;
        EXPECT_EQ((*got)["afterPoints"], answered) << given;
        EXPECT_EQ((*got)["ok"], true);
        // A json built from a plain int counts as signed, so the second half is needed for answers
        // such as 35.
        if (answered.is_number_unsigned() || (answered.is_number_integer() && answered >= 0)) {
            EXPECT_EQ(api->copy_state()["session"]["points"], answered) << given;
            EXPECT_EQ(api->copy_state()["session"]["summaryText"], "当前积分：" + answered.dump());
        }
    }
    // The cases share one state: points go 35, 7, 12, and neither -1 nor "3.5" replaces the 12.
    EXPECT_EQ(api->copy_state()["session"]["points"], 12);
}

TEST_F(ReplyPath, ChangedSessionFailsAndChangesNothing) {
    ActionContext ctx = context();
    // The context was taken first, so it still holds tok-a while the live session has tok-b.
    api->with_state([](json& state) { state["session"]["token"] = "tok-b"; });
    json before = api->copy_state();
    auto got = finish_reply(ctx, json{{"afterPoints", 1}});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "账号已切换");
    EXPECT_EQ(api->copy_state(), before);
}

TEST_F(ReplyPath, FailingPostStepLeavesThePointsAsTheyWere) {
    auto got = finish_reply(context(), json{{"afterPoints", 99}},
                            [](json&, json&) -> Status { return error_from_message("数据无效"); });
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "数据无效");
    EXPECT_EQ(api->copy_state()["session"]["points"], 10);
}

TEST_F(ReplyPath, WithoutASessionOnlyTheCheckApplies) {
    // The context is made after this, so it has no session either and the check finds no change.
    api->with_state([](json& state) { state["session"] = nullptr; });
    auto got = finish_reply(context(), json{{"afterPoints", "5"}});
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["afterPoints"], "5");
    EXPECT_TRUE(api->copy_state()["session"].is_null());
}

}  // namespace
}  // namespace fw::api::test
