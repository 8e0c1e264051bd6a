// The store, cat and work actions against the server double.
#include <gtest/gtest.h>

#include "api/api_fixture_tools.h"
#include "api/dispatch.h"
#include "api/store.h"
#include "api_fixture.h"
#include "core/version.h"

namespace fw::api::test {
namespace {

// Follows server replies on their way to the page, first by calling the normalisers on hand-made
// JSON, then by running whole actions through api_dispatch. The action fixture signs in and clears
// the recorded requests before each test, which then compares the reply, the shared state and what
// the double received. Order matters: installStore needs the catalogue that an earlier store
// action put into the state, and purchases lower the session's points. The double's data is
// changed under its mutex, because its server uses it too.
TEST(StoreNormalisation, FillsDefaultsAndPriceTexts) {
    json reply = json::array({
        {{"productId", "cur_01"}, {"pricePoints", "0"}},
        {{"id", 12}, {"pricePoints", 120}, {"originalPricePoints", 150}, {"rating", nullptr}, {"extra", "kept"}},
        {{"id", "b"},
         {"pricePoints", "+120"},
         {"originalPricePoints", 100},
         {"includedCount", "x"},
         {"salesCount", "7"},
         {"rating", 3},
         {"priceText", "限时"}},
    });
    auto got = normalize_store_products(reply);
    ASSERT_TRUE(got) << got.error();
    const json& a = (*got)[0];
    // Comparing the whole object shows that nothing else is added, so no original price text
    // appears. The price "0" becomes the number 0 and its text becomes 免费, while the missing name
    // falls back to the id.
    EXPECT_EQ(a, (json{{"id", "cur_01"},
                       {"productId", "cur_01"},
                       {"name", "cur_01"},
                       {"category", "静态光标"},
                       {"includedCount", 17},
                       {"salesCount", 0},
                       {"rating", 5},
                       {"pricePoints", 0},
                       {"priceText", "免费"}}));
    const json& b = (*got)[1];
    // A number id becomes text, and productId, absent here, is filled from it.
    EXPECT_EQ(b["id"], "12");
    EXPECT_EQ(b["productId"], "12");
    EXPECT_EQ(b["originalPriceText"], "150积分");
    EXPECT_EQ(b["priceText"], "120积分");
    // A null rating gets the same default as a missing one.
    EXPECT_EQ(b["rating"], 5);
    EXPECT_EQ(b["extra"], "kept");
    const json& c = (*got)[2];
    // The original price of 100 is not above the price of 120, so there is no reduction to show.
    // In the product before, 150 against 120 did give a text.
    EXPECT_FALSE(c.contains("originalPriceText"));
    EXPECT_EQ(c["pricePoints"], 120);
    // The text "x" is not a count, so the default of 17 replaces it, while the "7" of salesCount
    // is read as a number.
    EXPECT_EQ(c["includedCount"], 17);
    EXPECT_EQ(c["salesCount"], 7);
    EXPECT_EQ(c["rating"], 3);
    // A price text sent by the server is kept and not rebuilt from the points.
    EXPECT_EQ(c["priceText"], "限时");
}

// Ids fail when they hold a space, are negative, run to 65 characters or are missing. Prices fail
// when they are negative, fractional or missing. In the last case the first product is good and
// the second has no price, so no partial list is returned.
TEST(StoreNormalisation, TheFirstBadElementFailsTheWhole) {
    struct Case {
        json reply;
        const char* error;
    } cases[] = {
        {json::object(), kInvalidStoreData},
        {json::array({1}), kInvalidStoreData},
        {json::array({{{"id", "a b"}, {"pricePoints", 1}}}), kInvalidProductId},
        {json::array({{{"id", -3}, {"pricePoints", 1}}}), kInvalidProductId},
        {json::array({{{"id", std::string(65, 'a')}, {"pricePoints", 1}}}), kInvalidProductId},
        {json::array({{{"pricePoints", 1}}}), kInvalidProductId},
        {json::array({{{"id", "ok"}, {"pricePoints", -1}}}), kMissingPrice},
        {json::array({{{"id", "ok"}, {"pricePoints", 1.5}}}), kMissingPrice},
        {json::array({{{"id", "ok"}, {"pricePoints", 1}}, {{"id", "ok2"}}}), kMissingPrice},
    };
    for (const auto& c : cases) {
        auto got = normalize_store_products(c.reply);
        ASSERT_FALSE(got) << c.reply;
        EXPECT_EQ(got.error(), c.error) << c.reply;
    }
}

TEST(ListNormalisation, RecordsPagesAndAccessoryCodes) {
    json page = {{"records", json::array({{{"id", 7},
                                           {"accessoryCode", "cat.hat.01"},
                                           {"expiresAt", "+99"},
                                           {"holidayStartTime", "soon"},
                                           {"holidayEndTime", 5}}})},
                 {"total", 40},
                 {"current", 2},
                 {"size", 24}};
    auto got = normalize_list(page, 42);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["total"], 40);
    // The server's current and size are renamed to pageNum and pageSize. The second argument
    // passes through unchanged as the scope.
    EXPECT_EQ((*got)["pageNum"], 2);
    EXPECT_EQ((*got)["pageSize"], 24);
    EXPECT_EQ((*got)["scope"], 42);
    const json& item = (*got)["items"][0];
    // The accessory code takes over as the id, and the server's own id moves to productId as text,
    // so 7 becomes "7".
    EXPECT_EQ(item["id"], "cat.hat.01");
    EXPECT_EQ(item["productId"], "7");
    // Times given as whole-number text become numbers: "+99" gives 99. Text that is not a number,
    // such as "soon", stays as it came.
    EXPECT_EQ(item["expiresAt"], 99);
    EXPECT_EQ(item["holidayStartTime"], "soon");

    // A bare array has no page data, so those members are null but still present. Without an
    // accessory code, id and productId are the same.
    auto bare = normalize_list(json::array({{{"id", "x"}}}), nullptr);
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (json{{"items", {{{"id", "x"}, {"productId", "x"}}}},
                           {"pageNum", nullptr},
                           {"pageSize", nullptr},
                           {"scope", nullptr},
                           {"total", nullptr}}));

    // Records of the wrong type and an object without records are both invalid lists. An element
    // that is not an object has its own error.
    EXPECT_EQ(normalize_list(json{{"records", "no"}}, 1).error(), kInvalidList);
    EXPECT_EQ(normalize_list(json{{"total", 1}}, 1).error(), kInvalidList);
    EXPECT_EQ(normalize_list(json::array({"x"}), 1).error(), kInvalidItem);
}

TEST(MarketingMerge, PayloadsAndOtherScenes) {
    json marketing = {{"old", 1}, {"tips", "was"}};
    // Banner is replaced by what its payload holds, and gone becomes null because its payload is
    // null. Tips has no payload, so its array is stored whole over the old text. Old is not in the
    // reply and stays.
    ASSERT_TRUE(merge_marketing(
        marketing, {{"banner", {{"payload", {{"title", "x"}}}}}, {"tips", {1}}, {"gone", {{"payload", nullptr}}}}));
    EXPECT_EQ(marketing, (json{{"banner", {{"title", "x"}}}, {"gone", nullptr}, {"old", 1}, {"tips", {1}}}));
    EXPECT_EQ(merge_marketing(marketing, json::array()).error(), kInvalidMarketing);
}

class StoreActions : public ApiFixture {
protected:
    StoreActions() = default;
    // Lets a derived fixture choose the double's options, which have to be known when the base
    // class is constructed.
    explicit StoreActions(fw::testing::ServerDouble::Options double_options) : ApiFixture(std::move(double_options)) {}

    void SetUp() override {
        ApiFixture::SetUp();
        api = open();
        ASSERT_TRUE(api);
        // The actions below need this session: the double's account has id 42 and starts with 120
        // points.
        auto login = api_dispatch(*api, "login", {{"captcha", "1234"}});
        ASSERT_TRUE(login) << login.error();
        // Drops the login request, so the tests count only their own.
        server.clear_requests();
    }
    Result<json> run(const std::string& action, json data = nullptr) { return api_dispatch(*api, action, data); }
    // Copies the state on each call, so it shows the points as the last action left them.
    json points() { return api->copy_state()["session"]["points"]; }

    std::shared_ptr<ApiState> api;
};

TEST_F(StoreActions, StoreRefreshesTheCatalogueOfTheState) {
    auto got = run("store", {{"page", 1}});
    ASSERT_TRUE(got) << got.error();
    // The catalogue goes into the state, and the action itself answers null.
    EXPECT_TRUE(got->is_null());
    json products = api->copy_state()["store"]["products"];
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[1]["id"], "12");
    EXPECT_EQ(products[1]["originalPriceText"], "150积分");
    EXPECT_EQ(server.requests_to("/fern-wick/store/products")[0].query.at("page"), "1");

    // a bad catalogue leaves the loaded one in place
    {
        std::lock_guard lock(server.data().mutex);
        // The space makes this third id invalid, and one bad product fails the whole reply.
        server.data().store_products.push_back({{"id", "a b"}});
    }
    EXPECT_EQ(run("store").error(), kInvalidProductId);
    EXPECT_EQ(api->copy_state()["store"]["products"], products);
}

TEST_F(StoreActions, ARepeatedPurchaseRequestIsNotChargedTwice) {
    // The id goes into the request path, and the inner body is sent as the JSON.
    json body = {{"body", {{"planKey", "permanent"}, {"pricePoints", 40}, {"requestId", "r-1"}}}, {"id", "202"}};
    auto first = run("buyCat", body);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ((*first)["afterPoints"], 80);
    EXPECT_EQ((*first)["id"], "202");                 // a number id becomes text
    EXPECT_EQ((*first)["expiresAt"], 1767225600000);  // a text integer becomes a number
    EXPECT_EQ(points(), 80);
    auto again = run("buyCat", body);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ((*again)["afterPoints"], 80);
    EXPECT_EQ(points(), 80);
    auto requests = server.requests_to("/fern-wick/cat-templates/202/purchase");
    // Both calls reached the server, so the repeat is recognised there by its requestId and not
    // held back by the client. Points go from 120 to 80, stay at 80 for the repeat, and fall to 40
    // with r-2.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].json_body(), body["body"]);
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    // a new request id is a new purchase
    body["body"]["requestId"] = "r-2";
    ASSERT_TRUE(run("buyCat", body));
    EXPECT_EQ(points(), 40);
}

TEST_F(StoreActions, ItemPathsAndTheProductIdCheck) {
    // The number 12 is refused here, although a catalogue reply may use it: an action accepts an
    // id only as text. The empty id, the slash, the space and the 65 characters are refused as
    // well, before any request is sent.
    for (json id : {json(12), json(""), json("a/b"), json("x y"), json(std::string(65, 'a'))})
        EXPECT_EQ(run("catResource", {{"id", id}}).error(), kInvalidProductId) << id;
    EXPECT_EQ(run("buyStore", nullptr).error(), kInvalidProductId);
    EXPECT_TRUE(server.requests().empty());

    // Only the boolean true publishes. The text "true" counts as not published and takes the item
    // offline.
    ASSERT_TRUE(run("status", {{"id", "501"}, {"published", "true"}}));
    ASSERT_TRUE(run("status", {{"id", "501"}, {"published", true}}));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].route, "/fern-wick/cat-works/501/offline");
    EXPECT_EQ(requests[1].route, "/fern-wick/cat-works/501/publish");

    auto preview = run("catPreview", {{"id", "201"}, {"body", {{"size", "small"}}}});
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ((*preview)["id"], "201");
    // The preview is a GET, so its body ends up in the query.
    EXPECT_EQ(server.requests().back().path, "/server-api/c/fern-wick/cat-templates/201/preview?size=small");
}

TEST_F(StoreActions, ListsCarryTheAccountScope) {
    auto got = run("accessoryPage", {{"pageNum", 1}, {"pageSize", 24}});
    ASSERT_TRUE(got) << got.error();
    // The scope is the signed-in account's id, which ties a list to its account.
    EXPECT_EQ((*got)["scope"], 42);
    EXPECT_EQ((*got)["total"], 1);
    EXPECT_EQ((*got)["items"][0]["id"], "cat.headwear.beret");
    EXPECT_EQ((*got)["items"][0]["productId"], "301");
    EXPECT_EQ((*got)["items"][0]["holidayStartTime"], 1766000000000);

    ASSERT_TRUE(api_dispatch(*api, "logout", nullptr));
    // Signed out, cats answers an empty list with scope 0 and store answers null, while catPage
    // fails and asks for a login.
    EXPECT_EQ(*run("cats"), (json{{"items", json::array()}, {"scope", 0}}));
    EXPECT_TRUE(run("store")->is_null());
    EXPECT_EQ(run("catPage").error(), "请先登录");
    EXPECT_TRUE(run("announcement"));  // needs no session
}

// The shop's catalogue as the server answers it: every cat and accessory,
// listed or fetched on its own, names its cover by an absolute `coverUrl`
// on the host asked (the shop's cards and fittings read that member).
class ShopCatalogueActions : public StoreActions {
protected:
    // Static because it is called for the base constructor's argument, before this object exists.
    static fw::testing::ServerDouble::Options shop() {
        fw::testing::ServerDouble::Options o;
        o.shop = true;
        return o;
    }
    ShopCatalogueActions() : StoreActions(shop()) {}
};

TEST_F(ShopCatalogueActions, EveryItemNamesItsCoverByAnAbsoluteUrl) {
    const std::string covers = "http://127.0.0.1:" + std::to_string(server.port()) + "/server-api/c/fern-wick/covers/";
    // A failed ASSERT_TRUE returns from the lambda alone, so the loops below go on to the next
    // item.
    auto check = [&](const json& item, const std::string& where) {
        EXPECT_FALSE(item.contains("coverPath")) << where;
        ASSERT_TRUE(item.contains("coverUrl") && item["coverUrl"].is_string()) << where << ": " << item.dump();
        EXPECT_TRUE(item["coverUrl"].get<std::string>().starts_with(covers)) << where << ": " << item["coverUrl"];
    };
    for (const char* action : {"catPage", "accessoryPage", "cats", "accessories"}) {
        auto list = run(action, {{"pageNum", 1}, {"pageSize", 60}, {"petType", "cat"}});
        ASSERT_TRUE(list) << action << ": " << list.error();
        // Without this, an empty list would pass with no item checked.
        ASSERT_FALSE((*list)["items"].empty()) << action;
        for (const auto& item : (*list)["items"])
            check(item, action);
    }
    for (const char* action : {"catResource", "catPreview"}) {
        auto item = run(action, {{"id", "202"}});
        ASSERT_TRUE(item) << action << ": " << item.error();
        check(*item, action);
    }
    // an accessory on its own, as its resource and its preview record
    const std::string token = api->copy_state()["session"]["token"];
    for (const char* path : {"/fern-wick/accessories/302", "/fern-wick/accessories/302/preview"}) {
        // Called without an action in between, so the token has to be handed over here.
        auto item = send_api_request(*api, "GET", path, token);
        ASSERT_TRUE(item) << path << ": " << item.error();
        check(*item, path);
    }
}

TEST_F(StoreActions, InstallStorePlacesAZipMadeByDebianZip) {
    // With no catalogue in the state there is no product to look up, so the action fails before it
    // sends anything.
    EXPECT_EQ(run("installStore", {{"id", "cur_01"}}).error(), kRefreshStoreFirst);
    EXPECT_TRUE(server.requests().empty());

    TempFolder dir;
    // The length 6 is needed because the text starts with a zero byte. Without it the string would
    // end there and be empty.
    write_file(dir.path() / "Fern/cur/Arrow.cur", std::string("\0\0\2\0\1\0", 6) + std::string(16, 'c'));
    // The test:: prefix picks the helper that runs a shell command, not the fixture's run, which
    // sends an action. The macro is needed because a fatal failure inside the helper would not end
    // this test by itself. The zip tool must be installed.
    ASSERT_NO_FATAL_FAILURE(test::run(("cd '" + dir.path().string() + "' && zip -qr fern.zip Fern").c_str()));
    {
        std::lock_guard lock(server.data().mutex);
        server.data().product_files["cur_01"] = read_file(dir.path() / "fern.zip");
    }

    ASSERT_TRUE(run("store"));
    auto got = run("installStore", {{"id", "cur_01"}});
    auto downloads = server.requests_to("/fern-wick/store/products/cur_01/download");
    ASSERT_EQ(downloads.size(), 1u);
    // An rfind limited to position 0 tests for a prefix: the rest of the token is not fixed, but
    // it must belong to account 42.
    EXPECT_EQ(downloads[0].header("authorization").rfind("Bearer dbl-42-", 0), 0u);
    ASSERT_TRUE(got) << got.error();
    // The archive's top folder, Fern, is gone from the path. The files land in a folder named
    // after the product, with cur kept below it.
    EXPECT_EQ(read_file(api->products_dir() / "蕨叶光标" / "cur" / "Arrow.cur"),
              std::string("\0\0\2\0\1\0", 6) + std::string(16, 'c'))
        << got->dump();
}

// The double's own catalogue: both cursor products can be bought and installed
// (the id sits in the path's fourth segment, behind "products").
TEST_F(StoreActions, TheDoublesCursorProductsCanBeBoughtAndInstalled) {
    for (const char* id : {"cur_01", "12"}) {
        // Each product gets its own requestId, or the second purchase would be taken for a repeat
        // of the first.
        auto bought = run("buyStore", {{"id", id}, {"body", {{"requestId", std::string("buy-") + id}}}});
        ASSERT_TRUE(bought) << id << ": " << bought.error();
        EXPECT_EQ((*bought)["kind"], "store");
    }
    EXPECT_EQ(points(), 0);  // 120 points, the second product costs 120
    ASSERT_TRUE(run("store"));
    for (const char* id : {"cur_01", "12"}) {
        auto got = run("installStore", {{"id", id}});
        ASSERT_TRUE(got) << id << ": " << got.error();
    }
    std::string arrow = read_file(api->products_dir() / "蕨叶光标" / "cur" / "Arrow.cur");
    // A cursor of 32 by 32 pixels at four bytes each takes 4096 bytes, and its mask of 32 rows at
    // four bytes takes 128. With 6, 16 and 40 bytes of headers that makes 4286.
    ASSERT_EQ(arrow.size(), 6u + 16u + 40u + 32u * 32u * 4u + 4u * 32u);
    EXPECT_EQ(arrow.substr(0, 6), std::string("\0\0\2\0\1\0", 6));
    EXPECT_TRUE(std::filesystem::exists(api->products_dir() / "星夜光标" / "cur" / "Help.cur"));
}

TEST_F(StoreActions, DownloadsOverOneHundredMebibytesAreRefused) {
    // Loads the catalogue first, or both installs would fail for lack of it and never reach the
    // size limit.
    ASSERT_TRUE(run("store"));
    auto& data = server.data();
    {
        // no declared length, 100 MiB and one byte streamed
        std::lock_guard lock(data.mutex);
        data.product_files["cur_01"] = "";
        data.download_shape.declare_length = false;
        data.download_shape.generated_size = 104'857'601;
    }
    EXPECT_EQ(run("installStore", {{"id", "cur_01"}}).error(), "下载文件超过 100 MB");
    {
        // a declared length over the cap is refused before the body is read
        std::lock_guard lock(data.mutex);
        // Resets the shape, so the missing length and the generated body of the first case do not
        // carry over.
        data.download_shape = {};
        data.download_shape.declared_length = 104'857'601;
        // The real body is two bytes long, so only the declared length can cause the refusal.
        data.product_files["cur_01"] = "PK";
    }
    EXPECT_EQ(run("installStore", {{"id", "cur_01"}}).error(), "下载文件超过 100 MB");
    // Neither refused download may leave a product folder behind.
    EXPECT_FALSE(std::filesystem::exists(api->products_dir() / "蕨叶光标"));
}

TEST_F(StoreActions, MarketingMergesIntoTheStateWithoutASession) {
    ASSERT_TRUE(api_dispatch(*api, "logout", nullptr));
    auto got = run("marketing", {{"scene", "home"}});
    ASSERT_TRUE(got) << got.error();
    // As with store, the result goes into the state and the action answers null.
    EXPECT_TRUE(got->is_null());
    EXPECT_EQ(api->copy_state()["marketing"]["banner"]["title"], "蕨芯小屋新品上架");
    // at(0) throws when no request was recorded, so the test fails cleanly instead of reading past
    // the end.
    auto request = server.requests_to("/desktop-marketing/active").at(0);
    // The caller gave only the scene. The action adds the product code and the app version itself.
    EXPECT_EQ(request.query.at("productCode"), "fernWick");
    EXPECT_EQ(request.query.at("appVersion"), fw::app_version());
    EXPECT_EQ(request.query.at("scene"), "home");
}

}  // namespace
}  // namespace fw::api::test
