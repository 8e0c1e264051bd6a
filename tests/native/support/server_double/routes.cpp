// The double's route table and its starting data.
#include "support/server_double/server_double.h"

namespace fw::testing {

RouteTable default_routes() {
    RouteTable routes;
    add_account_routes(routes);
    add_marketing_routes(routes);
    return routes;
}

std::string DoubleData::issue_token(std::int64_t account) {
    std::string token = "dbl-" + std::to_string(account) + "-" + std::to_string(next_token++);
    tokens[token] = account;
    return token;
}

json* DoubleData::account_of(const RecordedRequest& request) {
    std::string auth = request.header("authorization");
    if (!auth.starts_with("Bearer ")) return nullptr;
    auto token = tokens.find(auth.substr(7));
    if (token == tokens.end()) return nullptr;
    auto account = accounts.find(token->second);
    return account == accounts.end() ? nullptr : &account->second;
}

json DoubleData::public_account(const json& account) {
    json out = account;
    out.erase("password");
    return out;
}

void seed_default_data(DoubleData& data) {
    std::lock_guard lock(data.mutex);
    data.accounts[42] = {{"subAccountId", 42},
                         {"nickname", "小蕨"},
                         {"username", "fern"},
                         {"email", "fern@example.com"},
                         {"password", "fernwick-pass"},
                         {"role", "member"},
                         {"vip", false},
                         {"points", 5},
                         {"totalEarnedPoints", 300},
                         {"totalConsumedPoints", 180},
                         {"platformInfo", {{"points", "120"}}}};
    data.accounts[7] = {{"subAccountId", 7},
                        {"nickname", "阿芯"},
                        {"username", "xin"},
                        {"email", "xin@example.com"},
                        {"password", "xin-pass"},
                        {"role", "user"},
                        {"points", 30},
                        {"totalEarnedPoints", 30},
                        {"totalConsumedPoints", 0}};
    data.login_codes["1234"] = 42;
    data.login_codes["5678"] = 7;
    data.marketing = {{"banner", {{"payload", {{"title", "蕨芯小屋新品上架"}, {"link", ""}}}}},
                      {"version_update", {{"payload", {{"version", "0.0.28"}, {"force", false}, {"updateText", ""}}}}}};
    data.announcement = {{"version", "1"}, {"title", "欢迎使用蕨芯小屋"}, {"content", "本地测试服务器的公告。"}};
}

}  // namespace fw::testing
