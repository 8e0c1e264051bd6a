/*
 * Turns the server's account object into a session profile by copying it and adding or overwriting
 * the derived fields. Nothing is stored or sent here, so a caller can build the profile first and
 * change its own state only when that succeeds. Missing names or counts are no error: they give a
 * default text and zero.
 */
#include "api/account.h"

#include "api/text.h"
#include "api/token.h"

namespace fw::api {

Result<json> account_profile(const std::string& token, const json& account) {
    // A stored token with a line break in it (a hand-made session file) is
    // no session: it could never be sent as it stands.
    if (!usable_token(token) || !account.is_object()) return error_from_message(kAccountInvalid);
    json profile = account;
    auto role = account.find("role");
    auto vip = account.find("vip");
    bool member = (role != account.end() && *role == "member") || (vip != account.end() && *vip == true);

    std::string display = "已登录用户";
    if (auto nickname = account.find("nickname"); nickname != account.end() && nickname->is_string())
        display = nickname->get<std::string>();
    else if (auto username = account.find("username"); username != account.end() && username->is_string())
        display = username->get<std::string>();
    profile["displayName"] = display;
    profile["isMember"] = member;
    profile["roleLabel"] = member ? "会员用户" : "普通用户";

    // Each count is taken from platformInfo first, and from the account itself when it is missing
    // or null there. With platformInfo.points null and points 30 the result is 30; a value that is
    // present but no valid count becomes 0 without a second try.
    const json* platform = nullptr;
    if (auto info = account.find("platformInfo"); info != account.end() && info->is_object()) platform = &*info;
    for (const char* name : {"points", "totalEarnedPoints", "totalConsumedPoints"}) {
        json value = nullptr;
        if (platform) {
            if (auto found = platform->find(name); found != platform->end() && !found->is_null()) value = *found;
        }
        if (value.is_null()) {
            if (auto own = account.find(name); own != account.end()) value = *own;
        }
        profile[name] = read_non_negative_integer(value).value_or(0);
    }
    profile["summaryText"] = "当前积分：" + profile["points"].dump();
    profile["token"] = token;
    return profile;
}

}  // namespace fw::api
