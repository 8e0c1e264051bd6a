// The cursor store, cat templates, accessories and cat works: catalogues,
// owned lists, purchases (a repeated requestId is answered again, never
// charged twice), the product download and the accessory model packages.
#include "support/server_double/server_double.h"

#include <string_view>

namespace fw::testing {

namespace {

// Answers the store, template, accessory and work requests out of the lists held in DoubleData. A
// handler takes data.mutex, resolves the account, then finds the records and builds its reply; a
// request without an account is turned away before any record is looked up. The four buying routes
// share purchase, which charges the account and sets owned on the stored record, the flag that the
// owned lists filter on later. Routes that hand over to purchase leave the locking to it, while
// helpers such as find_by_id and page_of take no lock and rely on the caller's.
Reply need_session() { return refuse(401, "登录已失效，请重新登录"); }

// Ids are compared as text, since the path gives text while a record may hold a number: a stored
// 12 is dumped as "12" and matches the segment "12". The result points into the list, so use it
// only while the lock is held and the list keeps its size. Null means no match; among duplicate
// ids the first record wins.
json* find_by_id(json& list, const std::string& id) {
    for (auto& item : list) {
        auto found = item.find("id");
        // A null id counts as missing. purchase reads (*item)["id"], which adds a null id to a
        // record that has only productId, and that record must still be found afterwards.
        if (found == item.end() || found->is_null()) found = item.find("productId");  // store products
        if (found == item.end()) continue;
        std::string text = found->is_string() ? found->get<std::string>() : found->dump();
        if (text == id) return &item;
    }
    return nullptr;
}

// Gives copies, so changing the result leaves the stored records alone. A record without the flag
// counts as not owned.
json owned(const json& list) {
    json out = json::array();
    for (const auto& item : list)
        if (item.value("owned", false)) out.push_back(item);
    return out;
}

// {records, total, current, size} of a page query (pageNum from 1, pageSize).
json page_of(const json& list, const RecordedRequest& request) {
    // A missing parameter, zero, a negative number or text without leading digits (atoi gives 0)
    // falls back to the default.
    auto number = [&](const char* name, int fallback) {
        auto found = request.query.find(name);
        if (found == request.query.end()) return fallback;
        int value = std::atoi(found->second.c_str());
        return value > 0 ? value : fallback;
    };
    int page = number("pageNum", 1), size = number("pageSize", 24);
    json records = json::array();
    // With pageNum=2 and pageSize=10 a list of 12 gives indexes 10 and 11. A page past the end
    // gives an empty records array, not an error.
    for (int i = (page - 1) * size; i < static_cast<int>(list.size()) && i < page * size; ++i)
        records.push_back(list[i]);
    // total counts the whole list rather than this page, so the client can work out the number of
    // pages.
    return {{"records", records}, {"total", list.size()}, {"current", page}, {"size", size}};
}

// Charges the price once per requestId; the same requestId gets the first answer again.
// `id_segment` is where the route holds the item's id ("/fern-wick/store/products/{id}/purchase": 3).
Reply purchase(DoubleData& data, const RecordedRequest& request, json& list, const char* kind, std::size_t id_segment) {
    // Held from the search for an earlier answer until the new one is stored, so two requests with
    // the same requestId cannot both charge.
    std::lock_guard lock(data.mutex);
    json* account = data.account_of(request);
    if (!account) return need_session();
    json* item = find_by_id(list, request.segment(id_segment));
    if (!item) return refuse(404, "商品不存在");
    json body = request.json_body();
    // Without a requestId, or with a body that is no object, this stays empty and no answer is
    // remembered, so repeating such a request charges again.
    std::string request_id = body.is_object() ? body.value("requestId", "") : "";
    if (!request_id.empty()) {
        // Must come before the price check and the charge: a repeat gets the first answer, with
        // the afterPoints of that moment, even if the price has changed since.
        if (auto seen = data.purchases.find(request_id); seen != data.purchases.end()) return ok(seen->second);
    }
    // Prices may be numbers or digit texts (the catalogue holds both).
    const json& listed = item->contains("pricePoints") ? (*item)["pricePoints"] : json(0);
    // Both 250 and "250" give 250. A missing price, a fraction, null or text without digits gives
    // 0, so the item costs nothing.
    std::int64_t price = listed.is_number_integer() ? listed.get<std::int64_t>()
                         : listed.is_string()       ? std::atoll(listed.get<std::string>().c_str())
                                                    : 0;
    // The client may send the price it showed. The comparison is between JSON values, so the
    // number 250 agrees with a price of 250 but the text "250" does not. A body without
    // pricePoints skips the check.
    if (body.is_object() && body.contains("pricePoints") && body["pricePoints"] != price)
        return refuse(409, "价格已变化，请刷新后重试");
    // A negative result means the points do not cover the price. The charge precedes the owned
    // flag, so a refused purchase leaves the item as it was; refusals are not remembered, and the
    // same requestId may be tried again.
    std::int64_t left = data.charge(*account, price);
    if (left < 0) return refuse(402, "积分不足");
    (*item)["owned"] = true;
    // Built after owned is set, so the work record copied in below already shows itself as owned.
    json answer = {{"afterPoints", left}, {"id", (*item)["id"]}, {"kind", kind}};
    if (item->contains("expiresAt")) answer["expiresAt"] = (*item)["expiresAt"];
    // A work got is answered with its record, whose configuration the page applies.
    if (std::string_view(kind) == "work") answer["work"] = *item;
    // Keeps a copy of the answer, which later changes to the item do not touch.
    if (!request_id.empty()) data.purchases[request_id] = answer;
    return ok(answer);
}

// Starts from data.download_shape and overwrites only status, streamed, content type and body, so
// its other settings reach the client. A null pointer gives a 404, while an existing but empty
// file gives a 200 with an empty body. The bytes belong to a map in data, so call this with the
// lock held.
Reply download(DoubleData& data, const std::string* bytes) {
    if (!bytes) return plain_reply(404, "");
    Reply reply = data.download_shape;
    reply.status = 200;
    reply.streamed = true;
    reply.content_type = "application/octet-stream";
    reply.body = *bytes;
    return reply;
}

void add_store(RouteTable& routes) {
    routes.push_back({"GET", "/fern-wick/store/products", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          if (!data.account_of(request)) return need_session();
                          json products = json::array();
                          // with_covers builds a separate record for the reply; the stored product
                          // is passed as const and stays unchanged.
                          for (const json& item : data.store_products)
                              products.push_back(with_covers(item, request));
                          return ok(products);
                      }});
    routes.push_back(
        {"POST", "/fern-wick/store/products/*/purchase", [](DoubleData& data, const RecordedRequest& request) {
             // Segments count from 0: fern-wick, store, products, then the id at 3. The template,
             // accessory and work paths are one part shorter, so their id is at 2.
             return purchase(data, request, data.store_products, "store", 3);
         }});
    routes.push_back(
        {"GET", "/fern-wick/store/products/*/download", [](DoubleData& data, const RecordedRequest& request) {
             std::lock_guard lock(data.mutex);
             // Downloads refuse with a plain reply and an empty body instead of the JSON refusal
             // used by the other routes.
             if (!data.account_of(request)) return plain_reply(401, "");
             // The files are keyed by the path text itself, so this lookup does not go through
             // find_by_id and needs no product record.
             auto found = data.product_files.find(request.segment(3));
             return download(data, found == data.product_files.end() ? nullptr : &found->second);
         }});
}

void add_cat_templates(RouteTable& routes) {
    routes.push_back({"GET", "/fern-wick/cat-templates/owned", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          if (!data.account_of(request)) return need_session();
                          return ok(owned(data.cat_templates));
                      }});
    routes.push_back({"GET", "/fern-wick/cat-templates/page", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          if (!data.account_of(request)) return need_session();
                          return ok(page_of(data.cat_templates, request));
                      }});
    // The detail and its preview answer alike for templates, so one handler serves both paths.
    for (const char* suffix : {"", "/preview"}) {
        routes.push_back({"GET", std::string("/fern-wick/cat-templates/*") + suffix,
                          [](DoubleData& data, const RecordedRequest& request) {
                              std::lock_guard lock(data.mutex);
                              if (!data.account_of(request)) return need_session();
                              json* item = find_by_id(data.cat_templates, request.segment(2));
                              return item ? ok(with_covers(*item, request)) : refuse(404, "猫咪模板不存在");
                          }});
    }
    routes.push_back(
        {"POST", "/fern-wick/cat-templates/*/purchase", [](DoubleData& data, const RecordedRequest& request) {
             // No lock here, since purchase takes data.mutex itself.
             return purchase(data, request, data.cat_templates, "cat", 2);
         }});
}

void add_accessories(RouteTable& routes) {
    routes.push_back({"GET", "/fern-wick/accessories/owned", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          if (!data.account_of(request)) return need_session();
                          json out = json::array();
                          std::string pet = request.query.count("petType") ? request.query.at("petType") : "";
                          for (const auto& item : owned(data.accessories)) {
                              std::string code = item.value("accessoryCode", "");
                              // The part before the first dot is the pet type: "cat.hat.red" gives
                              // "cat". Without a dot find returns npos and the whole code is
                              // compared. A missing or empty petType lets the item through.
                              if (pet.empty() || code.substr(0, code.find('.')) == pet) out.push_back(item);
                          }
                          return ok(out);
                      }});
    routes.push_back({"GET", "/fern-wick/accessories/page", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          if (!data.account_of(request)) return need_session();
                          return ok(page_of(data.accessories, request));
                      }});
    for (const bool preview : {false, true}) {
        // preview is captured by value because the handler outlives the loop that registers it.
        routes.push_back({"GET", std::string("/fern-wick/accessories/*") + (preview ? "/preview" : ""),
                          [preview](DoubleData& data, const RecordedRequest& request) {
                              std::lock_guard lock(data.mutex);
                              if (!data.account_of(request)) return need_session();
                              json* item = find_by_id(data.accessories, request.segment(2));
                              if (!item) return refuse(404, "配件不存在");
                              // A copy of the record, so the address rewritten below is not saved
                              // and the plain detail route keeps naming the normal model.
                              json record = with_covers(*item, request);
                              // a preview record names the preview download of the model
                              if (preview && record.contains("modelUrl") && record["modelUrl"].is_string()) {
                                  std::string url = record["modelUrl"];
                                  const std::string plain = "/model?version=";
                                  // Turns "/accessories/7/model?version=3" into
                                  // "/accessories/7/preview-model?version=3". An address without
                                  // the searched part is left as it is.
                                  if (auto at = url.find(plain); at != std::string::npos)
                                      url.replace(at, plain.size(), "/preview-model?version=");
                                  record["modelUrl"] = url;
                              }
                              return ok(record);
                          }});
    }
    // Both addresses that a record can name lead to the same package bytes; only the path differs.
    for (const char* suffix : {"/model", "/preview-model"}) {
        routes.push_back({"GET", std::string("/fern-wick/accessories/*") + suffix,
                          [](DoubleData& data, const RecordedRequest& request) {
                              std::lock_guard lock(data.mutex);
                              if (!data.account_of(request)) return plain_reply(401, "");
                              auto found = data.accessory_packages.find(request.segment(2));
                              return download(data, found == data.accessory_packages.end() ? nullptr : &found->second);
                          }});
    }
    routes.push_back(
        {"POST", "/fern-wick/accessories/*/purchase", [](DoubleData& data, const RecordedRequest& request) {
             return purchase(data, request, data.accessories, "accessory", 2);
         }});
}

// A work as its listing shows it to this account: whether it is theirs
// ("mine"), its cover's address as the picture to show ("coverData").
json work_for(const json& work, const json& account, const RecordedRequest& request) {
    json out = with_covers(work, request);
    // The fallbacks differ on purpose: a work without an author gives -1 and an account without an
    // id gives 0, so two missing values do not make the work "mine".
    out["mine"] = work.value("authorId", std::int64_t{-1}) == account.value("subAccountId", std::int64_t{0});
    if (out.contains("coverUrl")) out["coverData"] = out["coverUrl"];
    return out;
}

void add_works(RouteTable& routes) {
    // The scopes as the server reads them: "mine" the account's own works,
    // "owned" the works it got, "public" the published ones (its own only
    // with includeMine).
    routes.push_back({"GET", "/fern-wick/cat-works", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          json* account = data.account_of(request);
                          if (!account) return need_session();
                          auto param = [&](const char* name, const char* fallback) {
                              auto found = request.query.find(name);
                              return found == request.query.end() ? std::string(fallback) : found->second;
                          };
                          const std::string scope = param("scope", "public");
                          // Only the exact text "false" leaves out the account's own works; a
                          // missing parameter or another text keeps them.
                          const bool include_mine = param("includeMine", "true") != "false";
                          json list = json::array();
                          for (const auto& work : data.works) {
                              json shown = work_for(work, *account, request);
                              bool mine = shown["mine"], published = work.value("published", false);
                              // True means the work is skipped. Any scope other than "mine" and
                              // "owned" is read as public. For a published work of one's own with
                              // includeMine=false, the last branch gives false || (true && true),
                              // so it is left out.
                              if (scope == "mine"    ? !mine
                                  : scope == "owned" ? !work.value("owned", false)
                                                     : !published || (mine && !include_mine))
                                  continue;
                              // Moves the record away, which is why mine is read from it
                              // beforehand.
                              list.push_back(std::move(shown));
                          }
                          // Paging comes after the filter, so total counts only the works this
                          // scope shows.
                          return ok(page_of(list, request));
                      }});
    routes.push_back({"GET", "/fern-wick/cat-works/*/resource", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          json* account = data.account_of(request);
                          if (!account) return need_session();
                          json* work = find_by_id(data.works, request.segment(2));
                          return work ? ok(work_for(*work, *account, request)) : refuse(404, "作品不存在");
                      }});
    routes.push_back({"POST", "/fern-wick/cat-works/*/acquire", [](DoubleData& data, const RecordedRequest& request) {
                          // The kind "work" makes purchase add the whole record to its answer.
                          return purchase(data, request, data.works, "work", 2);
                      }});
    for (const char* suffix : {"/publish", "/offline"}) {
        // Worked out once at registration and captured by value, so the handler need not look at
        // the path again.
        bool publish = std::string(suffix) == "/publish";
        routes.push_back({"POST", std::string("/fern-wick/cat-works/*") + suffix,
                          [publish](DoubleData& data, const RecordedRequest& request) {
                              std::lock_guard lock(data.mutex);
                              if (!data.account_of(request)) return need_session();
                              json* work = find_by_id(data.works, request.segment(2));
                              if (!work) return refuse(404, "作品不存在");
                              (*work)["published"] = publish;
                              (*work)["status"] = publish ? 1 : 2;
                              // Answers the stored record as it is, without the mine and coverData
                              // that work_for adds for listings.
                              return ok(*work);
                          }});
    }
}

}  // namespace

void add_store_routes(RouteTable& routes) {
    add_store(routes);
    add_cat_templates(routes);
    add_accessories(routes);
    add_works(routes);
}

}  // namespace fw::testing
