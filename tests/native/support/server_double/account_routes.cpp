// Accounts: the messaging-code and e-mail logins, the account profile and
// the e-mail binding and password reset.
#include "support/server_double/server_double.h"

namespace fw::testing {

namespace {

// Anything but a string member of an object reads as empty: {"captcha": 123} gives "", as does a
// body that is an array. For a non-object, found is set to end() so that the comparison below
// stays valid.
std::string text_member(const json& body, const char* name) {
    auto found = body.is_object() ? body.find(name) : body.end();
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The e-mail code of a binding or reset: the page sends it as "captcha";
// older callers name it "code".
std::string email_code(const json& body) {
    // An empty "captcha" falls back to "code" just like an absent one.
    std::string captcha = text_member(body, "captcha");
    return captcha.empty() ? text_member(body, "code") : captcha;
}

// Answers 0 when no account matches, so 0 cannot serve as an account id. Compares the address
// exactly, including case. The caller must hold data.mutex.
std::int64_t account_by_email(DoubleData& data, const std::string& email) {
    for (const auto& [id, account] : data.accounts)
        if (account.value("email", "") == email) return id;
    return 0;
}

Reply login_with_code(DoubleData& data, const RecordedRequest& request) {
    json body = request.json_body();
    std::lock_guard lock(data.mutex);
    // login_codes maps a code to an account id, and the token is issued for that id.
    auto code = data.login_codes.find(text_member(body, "captcha"));
    if (code == data.login_codes.end()) return refuse(400, "验证码错误或已过期");
    return ok({{"token", data.issue_token(code->second)}});
}

Reply login_with_email(DoubleData& data, const RecordedRequest& request) {
    json body = request.json_body();
    std::lock_guard lock(data.mutex);
    std::int64_t id = account_by_email(data, text_member(body, "email"));
    // Testing the id first keeps accounts[id] from being reached with 0. An unknown address and a
    // wrong password get the same answer.
    if (!id || data.accounts[id].value("password", "") != text_member(body, "password"))
        return refuse(400, "邮箱或密码错误");
    return ok({{"token", data.issue_token(id)}});
}

Reply account_info(DoubleData& data, const RecordedRequest& request) {
    std::lock_guard lock(data.mutex);
    // The lock stays held while the account is read through this pointer.
    json* account = data.account_of(request);
    if (!account) return refuse(401, "登录已失效，请重新登录");
    return ok(DoubleData::public_account(*account));
}

Reply send_email_code(DoubleData& data, const RecordedRequest& request) {
    json body = request.json_body();
    std::string email = text_member(body, "email");
    if (email.find('@') == std::string::npos) return refuse(400, "邮箱格式不正确");
    std::lock_guard lock(data.mutex);
    // The code is fixed so that tests know it without receiving mail. Whether an account has the
    // address is not checked.
    data.email_codes[email] = "246810";
    return ok(true);
}

Reply bind_email(DoubleData& data, const RecordedRequest& request) {
    json body = request.json_body();
    std::lock_guard lock(data.mutex);
    json* account = data.account_of(request);
    // The session is checked before the code, so a request failing both gets 401, not 400.
    if (!account) return refuse(401, "登录已失效，请重新登录");
    std::string email = text_member(body, "email");
    auto code = data.email_codes.find(email);
    // The code is looked up under the address being bound; one requested for another address has
    // its own entry.
    if (code == data.email_codes.end() || code->second != email_code(body)) return refuse(400, "邮箱验证码错误");
    (*account)["email"] = email;
    // The password is optional here: an empty or missing one leaves the current password in place.
    if (std::string password = text_member(body, "password"); !password.empty()) (*account)["password"] = password;
    return ok(true);
}

Reply reset_password(DoubleData& data, const RecordedRequest& request) {
    json body = request.json_body();
    std::lock_guard lock(data.mutex);
    std::string email = text_member(body, "email");
    auto code = data.email_codes.find(email);
    std::int64_t id = account_by_email(data, email);
    // Needs no session; the known address and its code stand in for one, and success answers a
    // fresh token.
    if (!id || code == data.email_codes.end() || code->second != email_code(body)) return refuse(400, "邮箱验证码错误");
    data.accounts[id]["password"] = text_member(body, "password");
    return ok({{"token", data.issue_token(id)}});
}

}  // namespace

void add_account_routes(RouteTable& routes) {
    routes.push_back({"POST", "/account/officialAccountLogin", login_with_code});
    routes.push_back({"POST", "/account/emailLogin", login_with_email});
    routes.push_back({"POST", "/account/info", account_info});
    // Binding and reset share one handler and one code table, so a code requested through either
    // route works for both.
    routes.push_back({"POST", "/account/email/bindCode", send_email_code});
    routes.push_back({"POST", "/account/email/resetCode", send_email_code});
    routes.push_back({"POST", "/account/email/bind", bind_email});
    routes.push_back({"POST", "/account/email/resetPassword", reset_password});
}

}  // namespace fw::testing
