/*
 * Defines the shop actions of the command table, most of them built on request(), which sends the
 * call and hands the reply with an optional step to finish_reply. The step either reshapes the
 * reply, as for lists and single items, or moves it into the state and leaves null, as for store
 * and marketing. install_store goes its own way: it needs the product list that store put into the
 * state earlier, then downloads the archive and unpacks it.
 */
#include "api/store.h"

#include <span>

#include "api/download.h"
#include "api/text.h"
#include "core/version.h"
#include "services/cursor/zip_archive.h"

namespace fw::api {

bool is_product_id(const json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty() || text.size() > 64) return false;
    for (char c : text) {
        bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!fine) return false;
    }
    return true;
}

Result<std::string> require_product_id(const json& data) {
    if (!data.is_object()) return error_from_message(kInvalidProductId);
    auto id = data.find("id");
    if (id == data.end() || !is_product_id(*id)) return error_from_message(kInvalidProductId);
    return id->get<std::string>();
}

namespace {

// Empty text counts as missing, so the defaults replace it too.
bool is_text(const json& object, const char* name) {
    auto found = object.find(name);
    return found != object.end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

// The number 42 becomes the text 42. Negative numbers, fractions and other types stay as they are,
// so a product with id -1 is refused afterwards by require_product_id.
void integer_to_text(json& object, const char* name) {
    auto found = object.find(name);
    if (found != object.end() && (found->is_number_unsigned() || (found->is_number_integer() && *found >= 0)))
        *found = found->dump();
}

// A value that cannot be read stays as it came.
void read_integer_member(json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end()) return;
    if (auto value = read_non_negative_integer(*found)) *found = *value;
}

// Answers null for a value that is no object as well, so lookups can be nested without checks
// between them. The result is a copy; changing it does not touch the object.
json member_or_null(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(name);
    return found == object.end() ? json(nullptr) : *found;
}

// Null when the state has no session or the session names no sub-account.
json scope_of(const json& state) {
    const json session = member_or_null(state, "session");
    return member_or_null(session, "subAccountId");
}

}  // namespace

// One bad item fails the whole reply, so no product goes missing unnoticed.
Result<json> normalize_store_products(const json& reply) {
    if (!reply.is_array()) return error_from_message(kInvalidStoreData);
    json products = json::array();
    for (json item : reply) {
        if (!item.is_object()) return error_from_message(kInvalidStoreData);
        // An id that is absent or null is taken from productId, and afterwards both hold the same
        // text: a productId of 7 alone ends as the text 7 in both. The conversion has to come
        // before require_product_id, which accepts nothing but text.
        if (!item.contains("id") || item["id"].is_null()) item["id"] = member_or_null(item, "productId");
        integer_to_text(item, "id");
        std::string id = FW_TRY(require_product_id(item));
        item["productId"] = id;
        if (!is_text(item, "name")) item["name"] = id;
        if (!is_text(item, "category")) item["category"] = "静态光标";
        // Counts that are missing or unreadable get a default, unlike the price below.
        item["includedCount"] = read_non_negative_integer(member_or_null(item, "includedCount")).value_or(17);
        item["salesCount"] = read_non_negative_integer(member_or_null(item, "salesCount")).value_or(0);
        if (!item.contains("rating") || item["rating"].is_null()) item["rating"] = 5;
        // There is no default here: a price taken as 0 would offer the product as free.
        auto price = read_non_negative_integer(member_or_null(item, "pricePoints"));
        if (!price) return error_from_message(kMissingPrice);
        item["pricePoints"] = *price;
        auto original = read_non_negative_integer(member_or_null(item, "originalPricePoints"));
        // The old price is written out just when it is higher: 300 against 200 gives 300积分, while
        // 200 against 200 adds nothing. Text sent by the server is kept.
        if (original && *original > *price && !is_text(item, "originalPriceText"))
            item["originalPriceText"] = std::to_string(*original) + "积分";
        if (!is_text(item, "priceText")) item["priceText"] = *price == 0 ? "免费" : std::to_string(*price) + "积分";
        products.push_back(std::move(item));
    }
    return products;
}

// Takes a bare array or a page object with records; an object without records fails as an invalid
// list. For a bare array the page fields come out null.
Result<json> normalize_list(const json& reply, const json& scope) {
    const json* records = &reply;
    if (reply.is_object()) {
        if (auto found = reply.find("records"); found != reply.end()) records = &*found;
    }
    if (!records->is_array()) return error_from_message(kInvalidList);
    json items = json::array();
    for (json item : *records) {
        if (!item.is_object()) return error_from_message(kInvalidItem);
        integer_to_text(item, "id");
        // Has to come before accessoryCode replaces the id below: id 42 with the code hat ends as
        // productId 42 and id hat, so the server's own id is not lost.
        item["productId"] = member_or_null(item, "id");
        for (const char* name : {"expiresAt", "holidayStartTime", "holidayEndTime"})
            read_integer_member(item, name);
        if (auto code = item.find("accessoryCode"); code != item.end() && code->is_string()) item["id"] = *code;
        items.push_back(std::move(item));
    }
    return json{{"items", std::move(items)},
                {"pageNum", member_or_null(reply, "current")},
                {"pageSize", member_or_null(reply, "size")},
                {"scope", scope},
                {"total", member_or_null(reply, "total")}};
}

// A reply that is no object, null for example, passes unchanged, whereas normalize_list fails on
// such an item.
json normalize_item(json reply) {
    if (!reply.is_object()) return reply;
    integer_to_text(reply, "id");
    read_integer_member(reply, "expiresAt");
    return reply;
}

// Merges scene by scene, so a scene absent from the reply keeps its earlier value. An object with
// a payload is stored as the payload alone: home with payload 1 sets home to 1. Any other value is
// stored whole.
Status merge_marketing(json& marketing, const json& reply) {
    if (!reply.is_object()) return error_from_message(kInvalidMarketing);
    if (!marketing.is_object()) marketing = json::object();
    for (const auto& [scene, value] : reply.items()) {
        if (value.is_object() && value.contains("payload"))
            marketing[scene] = value["payload"];
        else
            marketing[scene] = value;
    }
    return ok();
}

namespace {

// The marketing scenes of this edition; the running version follows.
constexpr const char* kMarketingPath = "/desktop-marketing/active?productCode=fernWick&edition=all&appVersion=";

json body_of(const json& data) { return member_or_null(data, "body"); }

using Post = std::function<Status(json& state, json& reply)>;

// One request, then the common reply path with the action's own step.
Result<json> request(ActionContext& ctx, const char* method, const std::string& path, json args, Post post = {}) {
    // Sent with the token the action began with, whatever the state holds by now.
    json reply = FW_TRY(send_api_request(ctx.api, method, path, ctx.start_token, std::move(args)));
    return finish_reply(ctx, std::move(reply), post);
}

Post list_step() {
    return [](json& state, json& reply) -> Status {
        // The scope is read from the state when the reply is handled, not when the request is
        // sent.
        reply = FW_TRY(normalize_list(reply, scope_of(state)));
        return ok();
    };
}

Post item_step() {
    return [](json&, json& reply) -> Status {
        reply = normalize_item(std::move(reply));
        return ok();
    };
}

// "/fern-wick/" + kind + "/" + id + suffix
Result<std::string> item_path(const ActionContext& ctx, const char* kind, const char* suffix) {
    // Checked before anything is sent, so a bad id fails without a request. For cat-works, id a1
    // and /publish the path is /fern-wick/cat-works/a1/publish.
    std::string id = FW_TRY(require_product_id(ctx.data));
    return std::string("/fern-wick/") + kind + "/" + id + suffix;
}

// The handler captures the pointer and not the text, so the path has to be a literal or live as
// long as the table. The same holds for the arguments of on_item.
ActionHandler get_list(const char* path) {
    return [path](ActionContext& ctx) { return request(ctx, "GET", path, ctx.data, list_step()); };
}

// The id travels in the path; the arguments sent are the body member of the action's data, or null
// without one.
ActionHandler on_item(const char* method, const char* kind, const char* suffix, bool normalize) {
    return [=](ActionContext& ctx) -> Result<json> {
        std::string path = FW_TRY(item_path(ctx, kind, suffix));
        return request(ctx, method, path, body_of(ctx.data), normalize ? item_step() : Post{});
    };
}

Result<json> store(ActionContext& ctx) {
    return request(ctx, "GET", "/fern-wick/store/products", ctx.data, [](json& state, json& reply) -> Status {
        state["store"]["products"] = FW_TRY(normalize_store_products(reply));
        // The list now lives in the state, so the answer does not carry it a second time.
        reply = nullptr;
        return ok();
    });
}

Result<json> set_status(ActionContext& ctx) {
    // Just the boolean true publishes; a missing value, the number 1 or the text true takes the
    // work offline.
    bool publish = ctx.data.is_object() && ctx.data.contains("published") && ctx.data["published"] == true;
    std::string path = FW_TRY(item_path(ctx, "cat-works", publish ? "/publish" : "/offline"));
    return request(ctx, "POST", path, body_of(ctx.data));
}

Result<json> marketing(ActionContext& ctx) {
    const std::string path = std::string(kMarketingPath) + app_version();
    return request(ctx, "GET", path, ctx.data, [](json& state, json& reply) -> Status {
        FW_TRY_VOID(merge_marketing(state["marketing"], reply));
        reply = nullptr;
        return ok();
    });
}

Result<json> announcement(ActionContext& ctx) {
    return request(ctx, "GET", "/announcement/latest?platformCode=fernWick", ctx.data);
}

Result<json> install_store(ActionContext& ctx) {
    std::string id = FW_TRY(require_product_id(ctx.data));
    std::string name;
    // The name comes from the list in the state and not from the caller, so a product that was
    // never loaded fails before the download.
    const json products = member_or_null(member_or_null(ctx.state, "store"), "products");
    bool found = false;
    if (products.is_array()) {
        for (const json& product : products) {
            // The first match ends the search even when its name is not text; found then stays
            // false.
            if (product.is_object() && member_or_null(product, "productId") == id) {
                const json value = member_or_null(product, "name");
                if (value.is_string()) {
                    name = value.get<std::string>();
                    found = true;
                }
                break;
            }
        }
    }
    if (!found) return error_from_message(kRefreshStoreFirst);

    DownloadRequest download{&ctx.api, "/fern-wick/store/products/" + id + "/download", ctx.start_token};
    std::string bytes = FW_TRY(download_file(download));
    // The download may take up to 90 seconds, and the session can change meanwhile. The state is
    // therefore compared with the starting token again before anything is unpacked.
    FW_TRY_VOID(ctx.api.with_state([&](json& state) { return check_same_session(state, ctx.start_token); }));
    // A view and not a copy: bytes has to stay alive until the extraction returns.
    auto archive = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return services::cursor::extract_zip_limited(ctx.api.products_dir(), archive, name, id,
                                                 "商店产品「" + name + "」的压缩包");
}

}  // namespace

// The last argument of on_item decides whether item_step turns the id into text and reads
// expiresAt; replies to buyStore and acquire skip that step.
std::vector<ActionEntry> store_actions() {
    using W = WithoutSession;
    return {
        {"store", W::AnswerNull, store},
        {"cats", W::AnswerEmpty, get_list("/fern-wick/cat-templates/owned")},
        {"accessories", W::AnswerEmpty, get_list("/fern-wick/accessories/owned")},
        {"catPage", W::Fail, get_list("/fern-wick/cat-templates/page")},
        {"accessoryPage", W::Fail, get_list("/fern-wick/accessories/page")},
        {"works", W::Fail, [](ActionContext& ctx) { return request(ctx, "GET", "/fern-wick/cat-works", ctx.data); }},
        {"work", W::Fail, on_item("GET", "cat-works", "/resource", true)},
        {"catPreview", W::Fail, on_item("GET", "cat-templates", "/preview", true)},
        {"catResource", W::Fail, on_item("GET", "cat-templates", "", true)},
        {"buyCat", W::Fail, on_item("POST", "cat-templates", "/purchase", true)},
        {"buyAccessory", W::Fail, on_item("POST", "accessories", "/purchase", true)},
        {"buyStore", W::Fail, on_item("POST", "store/products", "/purchase", false)},
        {"acquire", W::Fail, on_item("POST", "cat-works", "/acquire", false)},
        {"status", W::Fail, set_status},
        {"installStore", W::Fail, install_store},
        {"marketing", W::Run, marketing},
        {"announcement", W::Run, announcement},
    };
}

}  // namespace fw::api
