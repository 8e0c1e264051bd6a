// The shop's catalogue: accessories of every category (each with a small
// valid model package), cats with their designs, purchase plans with sale
// windows, holiday events, user works, and the covers: pictures painted at
// build time from the models and cat designs sold (tools/coverart), else drawn
// SVG cards.
// The paged lists apply the shop's filters; purchases charge the chosen
// plan once per requestId and extend a day plan's expiry.
#include "support/server_double/server_double.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

namespace fw::testing {

namespace {

// A day in milliseconds. Times in this file are milliseconds since the epoch, so a multiple of
// kDay can be added straight to now_ms().
constexpr std::int64_t kDay = 86400000;

// Reads the wall clock rather than a steady one, because the result is compared with sale windows
// and expiry dates and is sent to the client.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Brings an id to one text form, so a record with the number 301 and one with the string "301"
// both match the "301" of a request path. A string is returned without JSON quotes; null gives an
// empty text.
std::string id_text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

// Returns a pointer into the list itself, so buy() can change the record in place. It holds only
// while the list is not resized and the caller keeps the data lock. Entries that are not objects
// are skipped, since value() throws on them.
json* find_item(json& list, const std::string& id) {
    for (auto& item : list)
        if (item.is_object() && id_text(item.value("id", json())) == id) return &item;
    return nullptr;
}

// Reads a whole number given either as a JSON integer or as a text of digits alone. A missing key,
// a fraction, or a text with a sign or blanks gives the fallback, so the default -1 can stand for
// "not set".
std::int64_t number_of(const json& item, const char* key, std::int64_t fallback = -1) {
    auto found = item.find(key);
    if (found == item.end()) return fallback;
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_string()) {
        const std::string& text = found->get_ref<const std::string&>();
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return std::stoll(text);
    }
    return fallback;
}

// The window is half open: with start 1000 and end 2000 it is open at 1000 and closed at 2000. A
// bound that is missing reads as -1 and does not limit that side, so an object without either key
// is open at any time.
bool open_window(const json& object, const char* start, const char* end, std::int64_t now) {
    std::int64_t from = number_of(object, start), to = number_of(object, end);
    return (from < 0 || now >= from) && (to < 0 || now < to);
}

// The fallback applies only when the parameter was not sent at all; one sent empty ("category=")
// comes back as an empty text.
std::string query(const RecordedRequest& request, const char* name, const char* fallback) {
    auto found = request.query.find(name);
    return found == request.query.end() ? fallback : found->second;
}

// Wider than the "owned" flag that the rights filter looks at: a record marked only "purchased"
// counts here too.
bool is_owned(const json& item) { return item.value("owned", false) || item.value("purchased", false); }

// The shop's list filters, as the server applies them.
bool matches(const json& item, const RecordedRequest& request, std::int64_t now) {
    // Each filter can only reject, so they combine as "and", and a request that names none of them
    // gets the whole list. A record without a petType counts as a cat's.
    std::string pet = query(request, "petType", "");
    if (!pet.empty() && item.value("petType", "cat") != pet) return false;
    std::string category = query(request, "category", "all");
    if (category != "all" && item.value("category", "") != category) return false;
    std::string rights = query(request, "rights", "all");
    // Three states come from two flags: unowned, owned for a time (owned without permanent) and
    // owned for good (both).
    bool owned = item.value("owned", false), permanent = item.value("permanent", false);
    bool holiday = item.contains("holidayId");
    if (rights == "temporary" && !(owned && !permanent)) return false;
    if (rights == "permanent" && !(owned && permanent)) return false;
    if (rights == "unowned" && owned) return false;
    // Free means that some plan costs 0 and can be bought at this moment. A plan without a price
    // reads as -1 here and so does not count as free.
    if (rights == "free") {
        bool free = false;
        for (const auto& plan : item.value("purchasePlans", json::array()))
            if (plan.value("enabled", true) && number_of(plan, "pricePoints") == 0 &&
                open_window(plan, "startTime", "endTime", now))
                free = true;
        if (!free) return false;
    }
    // Limited covers both ways of limiting a sale: membership of a holiday event, or an activity
    // start or end on the record itself. Only the presence of the keys matters, not whether the
    // window is open now.
    if (rights == "limited" && !holiday && !item.contains("activityEndTime") && !item.contains("activityStartTime"))
        return false;
    std::string source = query(request, "source", "all");
    // Only "user" is marked on a record; whatever lacks that mark counts as official.
    bool user = item.value("sourceType", "") == "user";
    if ((source == "user" && !user) || (source == "official" && user)) return false;
    std::string event = query(request, "event", "all");
    if (event == "regular" && holiday) return false;
    if (event == "limited" && !holiday) return false;
    // Any other value of event is taken as the id of one holiday. Records outside an event have an
    // empty id text here and drop out.
    if (event != "all" && event != "regular" && event != "limited" && id_text(item.value("holidayId", json())) != event)
        return false;
    if (query(request, "ownedOnly", "false") == "true" && !is_owned(item)) return false;
    return true;
}

// Filters the whole list first and cuts the page afterwards, so "total" counts all matches and not
// just the records sent. The list arrives as a reference into data and is first read once the lock
// is held.
Reply page(DoubleData& data, const RecordedRequest& request, const json& list) {
    std::lock_guard lock(data.mutex);
    if (!data.account_of(request)) return refuse(401, "登录已失效，请重新登录");
    // The time is taken once, so every record of an answer is judged at the same instant.
    std::int64_t now = now_ms();
    json found = json::array();
    for (const auto& item : list)
        if (matches(item, request, now)) found.push_back(with_covers(item, request));
    // atoi gives 0 for text that is not a number, and max() raises that, like a negative value, to
    // 1. A bad page number therefore answers the first page.
    int number = std::max(1, std::atoi(query(request, "pageNum", "1").c_str()));
    int size = std::max(1, std::atoi(query(request, "pageSize", "24").c_str()));
    json records = json::array();
    // With 30 matches and a size of 24, page 2 runs from index 24 to 29 and holds 6 records. A
    // page past the end answers an empty list, not an error.
    for (int i = (number - 1) * size; i < static_cast<int>(found.size()) && i < number * size; ++i)
        records.push_back(found[i]);
    return ok({{"records", records}, {"total", found.size()}, {"current", number}, {"size", size}});
}

// Answers the owned records in one unpaged array. by_pet tells whether the request's petType is
// applied.
Reply owned_list(DoubleData& data, const RecordedRequest& request, const json& list, bool by_pet) {
    std::lock_guard lock(data.mutex);
    if (!data.account_of(request)) return refuse(401, "登录已失效，请重新登录");
    std::string pet = query(request, "petType", "");
    json out = json::array();
    for (const auto& item : list) {
        if (!item.value("owned", false)) continue;
        std::string code = item.value("accessoryCode", "");
        // The pet is read from the code up to its first dot, "cat" for "cat.headwear.beret", and
        // not from the record's petType.
        if (by_pet && !pet.empty() && code.substr(0, code.find('.')) != pet) continue;
        out.push_back(with_covers(item, request));
    }
    return ok(out);
}

// A purchase of one plan: charged once per requestId (a repeat gets the
// first answer again); the plan must be on offer now at the price asked.
Reply buy(DoubleData& data, const RecordedRequest& request, json& list) {
    // Held from the look-up of requestId to the storing of the answer, so two copies of one
    // request arriving together cannot both be charged.
    std::lock_guard lock(data.mutex);
    json* account = data.account_of(request);
    if (!account) return refuse(401, "登录已失效，请重新登录");
    // Segment 2 is the "*" of the route: in /fern-wick/accessories/302/purchase it is "302".
    json* item = find_item(list, request.segment(2));
    if (!item) return refuse(404, "商品不存在");
    json body = request.json_body();
    // A body that is not JSON parses to a discarded value, which is not an object either and is
    // refused here too.
    if (!body.is_object()) return refuse(400, "购买参数无效");
    std::string request_id = body.value("requestId", "");
    // Looked up before the sale and price checks, so a repeat gets its first answer even if the
    // item has since left the shelf or changed its price. An empty requestId never matches.
    if (auto seen = data.purchases.find(request_id); !request_id.empty() && seen != data.purchases.end())
        return ok(seen->second);
    std::int64_t now = now_ms();
    if (!item->value("onSale", true) || !open_window(*item, "activityStartTime", "activityEndTime", now))
        return refuse(409, "商品已下架");
    // The holiday window is checked only for records of an event, and on top of the activity
    // window: both must be open.
    if (item->contains("holidayId") && !open_window(*item, "holidayStartTime", "holidayEndTime", now))
        return refuse(409, "限定活动已结束");
    // Points into the item's own plan array. If two plans share a key the last one is taken; a
    // record with no plans leaves this null and is refused below.
    const json* plan = nullptr;
    for (const auto& p : (*item)["purchasePlans"])
        if (p.value("key", "") == body.value("planKey", "")) plan = &p;
    if (!plan || !plan->value("enabled", true) || !open_window(*plan, "startTime", "endTime", now))
        return refuse(409, "套餐已下架");
    std::int64_t price = number_of(*plan, "pricePoints", 0);
    // The client must send the price it showed the user, as a number: for a plan of 30 the text
    // "30" is refused just as 20 is. Nothing has been charged or changed up to this point.
    if (!body.contains("pricePoints") || body["pricePoints"] != price)
        return refuse(409, "套餐价格已调整，请刷新后重试");
    json answer = {{"id", (*item)["id"]}};
    // An item owned for good costs nothing more, whichever plan was asked for. The answer then
    // carries no afterPoints.
    if (item->value("permanent", false)) {
        answer["alreadyPermanent"] = true;
    } else {
        std::int64_t left = data.charge(*account, price);
        // Must come before the item is touched: a refusal for lack of points leaves ownership and
        // expiry as they were.
        if (left < 0) return refuse(402, "积分不足");
        answer["afterPoints"] = left;
        (*item)["owned"] = true;
        (*item)["purchased"] = true;
        if (plan->value("key", "") == "permanent") {
            (*item)["permanent"] = true;
            // A day plan bought earlier may have left an expiry, which must not outlive the change
            // to permanent.
            item->erase("expiresAt");
        } else {
            // Days are added to whichever is later, now or the current expiry. With 2 days left, a
            // 7-day plan runs out 9 days from now; if the old plan has already lapsed, 7 days from
            // now.
            std::int64_t from = std::max(now, number_of(*item, "expiresAt", now));
            (*item)["expiresAt"] = from + number_of(*plan, "durationDays", 1) * kDay;
            answer["expiresAt"] = (*item)["expiresAt"];
        }
    }
    // Only successful answers are kept, so a request refused for lack of points can be sent again
    // under the same requestId. Without a requestId there is nothing to recognise a repeat by.
    if (!request_id.empty()) data.purchases[request_id] = answer;
    return ok(answer);
}

// Builds one plan record as buy() and matches() read it. The key must be "permanent" or "days-"
// followed by a number, since the length of a day plan is read from the key.
json plan(const std::string& key, std::int64_t price, std::int64_t original = -1) {
    json p = {
        {"key", key}, {"type", key == "permanent" ? "permanent" : "days"}, {"pricePoints", price}, {"enabled", true}};
    // Skips the five characters of "days-", so "days-30" gives 30.
    if (key != "permanent") p["durationDays"] = std::stoll(key.substr(5));
    // A former price is given only when it is above the current one; the default -1 never is.
    if (original > price) p["originalPricePoints"] = original;
    return p;
}

// A cover: a rounded card in the item's colour with its initial.
std::string cover_svg(const std::string& colour, const std::string& label) {
    // Colour and label go into the markup as they stand. The seed passes a "#rrggbb" colour and a
    // single character, for which the font size and text position are laid out.
    return "<svg xmlns='http://www.w3.org/2000/svg' width='280' height='200' viewBox='0 0 280 200'>"
           "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='#ffffff'/>"
           "<stop offset='1' stop-color='" +
           colour +
           "'/></linearGradient></defs>"
           "<rect width='280' height='200' rx='18' fill='url(#g)'/>"
           "<circle cx='140' cy='96' r='52' fill='" +
           colour +
           "' opacity='0.85'/>"
           "<text x='140' y='114' font-size='48' text-anchor='middle' fill='#ffffff' font-family='sans-serif'>" +
           label + "</text></svg>";
}

// A cat design as the shop sells it. Every face colour is given: a design
// that leaves one out gets its fur colour there, and a cat whose eyes, nose
// and mouth are all its fur colour has no face.
// `markings`: the coat's patches ({part, u, v, rx, ry, rotation, roughness,
// color} each, as the workshop's spot layers) and its ear colours.
std::string cat_design(const std::string& template_id, const std::string& name, const std::string& fur,
                       const std::string& paw, const std::string& eye, const std::string& mouth,
                       const json& markings = json::object()) {
    // Only fur, paws, eyes and mouth differ from cat to cat; the remaining colours and the scales
    // are the same for every design built here.
    json skin = {{"id", template_id},
                 {"species", "cat"},
                 {"name", name},
                 {"fur", fur},
                 {"paw", paw},
                 {"eyeColor", eye},
                 {"pupilColor", "#25262b"},
                 {"shutColor", "#373238"},
                 {"noseColor", "#d98f96"},
                 {"earInner", "#e7a6b7"},
                 {"mouthColor", mouth},
                 {"headScale", {1, 1, 1}},
                 {"bodyScale", {1, 1, 1}},
                 {"noseScale", {0.045, 0.035}}};
    // An empty object means a plain coat, and the skin then has no "pattern" key. Otherwise the
    // ear colours and coatLayers are merged in beside it.
    if (!markings.empty()) {
        skin["pattern"] = "patches";
        skin.update(markings);
    }
    json appearance = {{"version", 1}, {"baseModel", "cat-v1"}, {"template", template_id}};
    // Returned as text, because a record's configJson is itself a string: JSON held inside JSON.
    return json{{"format", "fernwick-cat"},  {"version", 1}, {"name", name},
                {"templateId", template_id}, {"skin", skin}, {"appearance", appearance}}
        .dump();
}

// The patches of the patched cats the shop sells: the black patches of the
// cow cat, the orange and black ones of the calico.
json markings_of(std::string_view name) {
    // Fills in the keys that every patch needs, with one roughness for them all, so the tables
    // below list only place, size, turn and colour.
    auto spot = [](const char* part, double u, double v, double rx, double ry, double rotation, const char* colour) {
        return json{{"part", part},      {"u", u},         {"v", v}, {"rx", rx}, {"ry", ry}, {"rotation", rotation},
                    {"roughness", 0.22}, {"color", colour}};
    };
    // Chosen by the exact name in the cats table of seed_shop_data(). Renaming a cat there without
    // changing it here turns its coat plain, with no error.
    if (name == "奶牛猫") {
        const char* black = "#222024";
        return {{"earLeft", black},
                {"earRight", black},
                {"coatLayers",
                 json::array(
                     {spot("head", 0.25, 0.82, 0.2, 0.12, 0, black), spot("head", 0.12, 0.66, 0.07, 0.1, 0.3, black),
                      spot("body", 0.7, 0.6, 0.2, 0.2, 0, black), spot("body", 0.45, 0.35, 0.12, 0.14, 0.4, black),
                      spot("body", 0.95, 0.4, 0.1, 0.12, 0, black), spot("tail", 0.25, 0.7, 0.65, 0.35, 0, black)})}};
    }
    if (name == "三花猫") {
        const char* orange = "#d98a3e";
        const char* black = "#29262b";
        return {{"earLeft", orange},
                {"earRight", black},
                {"coatLayers",
                 json::array(
                     {spot("head", 0.15, 0.72, 0.1, 0.12, 0, orange), spot("head", 0.36, 0.74, 0.1, 0.11, 0, black),
                      spot("body", 0.7, 0.62, 0.18, 0.16, 0, orange), spot("body", 0.5, 0.4, 0.12, 0.12, 0.5, black),
                      spot("body", 0.92, 0.35, 0.1, 0.1, 0, orange), spot("body", 0.82, 0.75, 0.08, 0.07, 0, black),
                      spot("tail", 0.25, 0.4, 0.65, 0.15, 0, orange), spot("tail", 0.25, 0.8, 0.65, 0.15, 0, black)})}};
    }
    // Cats not named above have no patches; cat_design() reads the empty object as a plain coat.
    return json::object();
}

}  // namespace

// Works on its own copy, so the stored record keeps its coverPath for the next request, which may
// come in under another host name.
json with_covers(json item, const RecordedRequest& request) {
    if (!item.is_object()) return item;
    std::string cover = item.value("coverPath", "");
    if (!cover.empty()) {
        // Whatever stands before the route in the requested path is the prefix:
        // "/server-api/c/fern-wick/accessories/page" with the route "/fern-wick/accessories/page"
        // leaves "/server-api/c".
        std::string prefix = request.path.substr(0, request.path.find(request.route));
        // The Host header holds the address and port the client really used, so the link also
        // works when the double runs on an ephemeral port.
        item["coverUrl"] = "http://" + request.header("host") + prefix + cover;
    }
    // The internal path is taken out of every answer, also when it was empty and no coverUrl was
    // set.
    item.erase("coverPath");
    return item;
}

// Stores the picture in data.covers as well as naming its path, and takes no lock, so a caller
// that shares the data must already hold it. The last part of the returned path is the key the
// covers route looks up.
std::string cover_path(DoubleData& data, const std::string& id, const std::string& colour, const std::string& label) {
    if (!data.covers_dir.empty()) {
        std::ifstream in(data.covers_dir + "/" + id + ".png", std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that could not be opened leaves the stream failed. An empty file is treated in
        // the same way, and both fall through to the drawn card.
        if (in && !bytes.empty()) {
            data.covers[id + ".png"] = std::move(bytes);
            return "/fern-wick/covers/" + id + ".png";
        }
    }
    data.covers[id + ".svg"] = cover_svg(colour, label);
    return "/fern-wick/covers/" + id + ".svg";
}

// The data is const, so its mutex cannot be taken here; call this while nothing else is changing
// the data.
Status write_cover_sources(const DoubleData& data, const std::string& dir) {
    std::error_code error;
    // A folder that already exists is not an error, so the sources can be written again over an
    // earlier set.
    std::filesystem::create_directories(dir, error);
    if (error) return std::unexpected(dir + ": " + error.message());
    auto write = [&](const std::string& name, const std::string& bytes) -> Status {
        std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Closed before the check, so that a failure to flush the last bytes, as on a full disk,
        // is reported too.
        out.close();
        if (!out) return std::unexpected("cannot write " + dir + "/" + name);
        return {};
    };
    for (const auto& [name, bytes] : data.cover_files)
        if (auto written = write(name, bytes); !written) return written;
    // The list goes last: it is written only once all the files in cover_files have been.
    return write("list.json", data.cover_sources.dump(2) + "\n");
}

// The handlers hold no state of their own. Each passes a reference to one of the two lists to a
// shared function, which takes the lock and, for lists and purchases, checks the account.
void add_shop_routes(RouteTable& routes) {
    routes.push_back({"GET", "/fern-wick/accessories/page", [](DoubleData& data, const RecordedRequest& request) {
                          return page(data, request, data.accessories);
                      }});
    routes.push_back({"GET", "/fern-wick/cat-templates/page", [](DoubleData& data, const RecordedRequest& request) {
                          return page(data, request, data.cat_templates);
                      }});
    routes.push_back({"GET", "/fern-wick/accessories/owned", [](DoubleData& data, const RecordedRequest& request) {
                          // Accessories carry the pet in their code, so petType can be applied;
                          // the seed gives cats no accessoryCode to filter by, hence false below.
                          return owned_list(data, request, data.accessories, true);
                      }});
    routes.push_back({"GET", "/fern-wick/cat-templates/owned", [](DoubleData& data, const RecordedRequest& request) {
                          return owned_list(data, request, data.cat_templates, false);
                      }});
    routes.push_back(
        {"POST", "/fern-wick/accessories/*/purchase",
         [](DoubleData& data, const RecordedRequest& request) { return buy(data, request, data.accessories); }});
    routes.push_back(
        {"POST", "/fern-wick/cat-templates/*/purchase",
         [](DoubleData& data, const RecordedRequest& request) { return buy(data, request, data.cat_templates); }});
    // Unlike the lists, a cover needs no account: the picture is answered to whoever asks for its
    // address.
    routes.push_back({"GET", "/fern-wick/covers/*", [](DoubleData& data, const RecordedRequest& request) {
                          std::lock_guard lock(data.mutex);
                          const std::string name = request.segment(2);
                          auto found = data.covers.find(name);
                          if (found == data.covers.end()) return plain_reply(404, "");
                          // The length is tested first because size() - 4 would wrap around for a
                          // shorter name and compare() would then throw.
                          bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
                          return plain_reply(200, found->second, png ? "image/png" : "image/svg+xml");
                      }});
}

// Builds on the records already in data, so seed_default_data() has to run first: it supplies the
// beret and the first cats that are extended here.
void seed_shop_data(DoubleData& data) {
    // Held for the whole seeding. The mutex is not recursive, so nothing called from here may lock
    // it again.
    std::lock_guard lock(data.mutex);
    // All sale windows below are set relative to this moment, so a running or coming event looks
    // the same whenever the double is started.
    const std::int64_t now = now_ms();
    // A cover painted from the model the item sells, its main material in the item's colour.
    auto cover = [&](const std::string& id, const std::string& colour, const std::string& label,
                     const std::string& model = {}, json tint = json::object()) {
        // Noted as a source even when a painted PNG already exists, so the list for painting stays
        // complete. Without a model there is nothing to paint from, and only the path is made.
        if (!model.empty()) {
            data.cover_files[id + ".glb"] = model;
            data.cover_sources.push_back({{"cover", id + ".png"}, {"model", id + ".glb"}, {"tint", tint}});
        }
        return cover_path(data, id, colour, label);
    };

    // The beret (301) stays first: the accessory command's tests fit it.
    if (!data.accessories.empty()) {
        json& beret = data.accessories[0];
        std::string model = generated_model(data, "cat.headwear.beret", "headwear");
        // Without a generated model the package already stored under "301" is left alone.
        if (!model.empty()) data.accessory_packages["301"] = zip_package("models/beret.glb", model);
        // Merged over the existing record, whose other fields stay. Being permanent, the beret can
        // be "bought" again without a charge.
        beret.update({{"category", "headwear"},
                      {"style", "beret"},
                      {"petType", "cat"},
                      {"onSale", true},
                      {"purchased", true},
                      {"permanent", true},
                      {"description", "焦糖色尖顶帽，秋天的味道。"},
                      {"rating", 4.9},
                      {"salesCount", 2380},
                      {"purchasePlans", json::array({plan("permanent", 30)})},
                      {"coverPath", cover("301", "#b45309", "帽", model)}});
    }
    struct Spec {
        const char* category;
        const char* style;
        const char* name;
        const char* colour;
        const char* label;
    };
    // The position in this table decides a good deal below: the id (row 0 is 302), the price, the
    // extra plans and the special cases by index. A row put in the middle shifts all of these; one
    // added at the end joins the winter event.
    const Spec specs[] = {
        {"headwear", "crown", "金色尖顶帽", "#eab308", "冠"},
        {"headwear", "bow", "粉色尖顶帽", "#ec4899", "结"},
        {"headwear", "straw", "麦黄尖顶帽", "#ca8a04", "草"},
        {"headwear", "beanie", "蓝色尖顶帽", "#2563eb", "毛"},
        {"headwear", "flower", "玫红尖顶帽", "#db2777", "花"},
        {"headwear", "chef", "灰色尖顶帽", "#64748b", "厨"},
        {"headwear", "witch", "紫色魔法尖帽", "#7c3aed", "魔"},
        {"neckwear", "scarf", "红色围巾", "#dc2626", "巾"},
        {"neckwear", "bell", "橙色围巾", "#f59e0b", "铃"},
        {"neckwear", "tie", "蓝色围巾", "#1d4ed8", "领"},
        {"neckwear", "bandana", "绿色围巾", "#16a34a", "角"},
        {"neckwear", "pearl", "紫色围巾", "#a855f7", "珠"},
        {"keyboard", "mint", "薄荷键鼠", "#10b981", "薄"},
        {"keyboard", "retro", "咖啡色键鼠", "#92400e", "复"},
        {"keyboard", "neon", "青色键鼠", "#06b6d4", "霓"},
        {"keyboard", "sakura", "樱花键鼠", "#f472b6", "樱"},
        {"toy", "ball", "毛线球", "#ef4444", "球"},
        {"toy", "tumbler", "羽毛不倒翁", "#6b7280", "翁"},
        {"toy", "duck", "小黄鸭", "#facc15", "鸭"},
        {"toy", "tissue", "纸巾盒", "#f97316", "纸"},
        {"rug", "cloud", "天蓝地毯", "#60a5fa", "云"},
        {"rug", "grass", "草绿地毯", "#22c55e", "草"},
        {"rug", "moon", "明黄地毯", "#facc15", "月"},
        {"rug", "wave", "海蓝地毯", "#0284c7", "浪"},
        {"rug", "checker", "石板灰地毯", "#334155", "棋"},
        {"headwear", "antlers", "棕色尖顶帽", "#a16207", "鹿"},
        {"neckwear", "ribbon", "酒红围巾", "#be123c", "丝"},
        {"toy", "box", "纸箱", "#d97706", "箱"},
    };
    std::int64_t next = 302;
    for (std::size_t i = 0; i < std::size(specs); ++i) {
        const Spec& s = specs[i];
        std::string id = std::to_string(next++);
        std::string code = std::string("cat.") + s.category + "." + s.style;
        // 32 hex digits and the closing zero. The number depends only on the id, so a version is
        // unique to its item and the same on each run: 302 gives "a11cf2e" with zeros in front.
        char version[33];
        std::snprintf(version, sizeof version, "%032llx", static_cast<unsigned long long>(0xa11ce00 + std::stoll(id)));
        json config = {{"id", code},
                       {"model", std::string(version) + ".glb"},
                       {"transform", {{"position", {0, 0, 0}}, {"rotation", {0, 0, 0}}, {"scale", {1, 1, 1}}}}};
        // The cast in the rating keeps the division from being a whole-number one, which would
        // make every rating 4.0; as written they run from 4.0 to 4.9.
        json item = {{"id", std::stoll(id)},
                     {"accessoryCode", code},
                     {"name", s.name},
                     {"category", s.category},
                     {"style", s.style},
                     {"petType", "cat"},
                     {"onSale", true},
                     {"owned", false},
                     {"rating", 4.0 + static_cast<double>(i % 10) / 10},
                     {"salesCount", 120 * (i + 3)},
                     {"description", std::string(s.name) + "，为小猫准备的" + (i % 3 == 0 ? "日常装扮。" : "小惊喜。")},
                     {"modelVersion", version},
                     {"configJson", config.dump()},
                     {"configVersion", 1},
                     {"modelUrl", "/fern-wick/accessories/" + id + "/model?version=" + version}};
        // Prices run from 20 to 60 in steps of 10 and then start again. Every fourth item also
        // shows a former price of 80, which is above them all: row 4 costs 60, down from 80.
        json plans = json::array({plan("permanent", 20 + static_cast<std::int64_t>(i % 5) * 10, i % 4 == 0 ? 80 : -1)});
        if (i % 3 == 1) plans.push_back(plan("days-7", 8));
        // Replaces the list made above, so this item has one plan at 0 points, which the "free"
        // filter finds.
        if (i == 2) plans = json::array({plan("permanent", 0)});  // free
        item["purchasePlans"] = plans;
        if (i == 5) item["activityEndTime"] = now + 20 * 3600 * 1000;  // ends within a day
        if (i == 6) item["activityEndTime"] = now + 5 * kDay;
        // matches() does not look at onSale, so the item still shows up in the pages; buying it is
        // refused with 409.
        if (i == 9) item["onSale"] = false;  // off the shelf
        if (i >= 25) {                       // the winter event
            // The event began a day ago and runs three more, so its items can be bought now. One
            // of the cats below shares the id 9001.
            item.update({{"holidayId", "9001"},
                         {"holidayName", "冬日限定"},
                         {"holidayEyebrow", "节日限定"},
                         {"holidayDescription", "雪落下的时候，给小猫添一件冬装。"},
                         {"holidayStartTime", now - kDay},
                         {"holidayEndTime", now + 3 * kDay}});
        }
        std::string model = generated_model(data, code, s.category);
        json tint = json::object();
        // Toys are left out because they have no row in the map, where at() would throw; they keep
        // their models' own colours. A new category with a generated model needs a row here or the
        // same exception.
        if (!model.empty() && std::string(s.category) != "toy") {
            // the generated category model in this item's colour
            static const std::map<std::string, std::string> main_material = {
                {"headwear", "hat_felt"}, {"neckwear", "scarf_wool"}, {"keyboard", "board_shell"}, {"rug", "rug_top"}};
            tint[main_material.at(s.category)] = s.colour;
            config["materials"] = {{main_material.at(s.category), {{"color", s.colour}}}};
            // The record took its configJson as text before the materials were added, so it has to
            // be written out again.
            item["configJson"] = config.dump();
        }
        item["coverPath"] = cover(id, s.colour, s.label, model, tint);
        // Without a generated model a blank one is packed, 64 bytes larger for each row (512, 576,
        // 640, ...), so the files can be told apart by size.
        data.accessory_packages[id] =
            zip_package(std::string("models/") + s.style + ".glb", model.empty() ? make_glb(512 + 64 * i) : model);
        data.accessories.push_back(std::move(item));
    }
    // This item gets no model version, configuration or package here. Its cover is made without a
    // model, so it is not listed among the cover sources.
    data.accessories.push_back({{"id", next},
                                {"accessoryCode", "cat.headwear.tag"},
                                {"name", "名牌小帽"},
                                {"category", "headwear"},
                                {"style", "tag"},
                                {"petType", "cat"},
                                {"onSale", true},
                                {"description", "写着小猫名字的帽子。"},
                                {"purchasePlans", json::array({plan("permanent", 60)})},
                                {"coverPath", cover(std::to_string(next), "#475569", "签")}});
    ++next;
    // The one accessory added here for another pet: petType=cat must leave it out. It has no
    // coverPath, so its answer carries no coverUrl.
    data.accessories.push_back({{"id", next},
                                {"accessoryCode", "dog.headwear.cap"},
                                {"name", "小狗棒球帽"},
                                {"category", "headwear"},
                                {"style", "cap"},
                                {"petType", "dog"},
                                {"onSale", true},
                                {"purchasePlans", json::array({plan("permanent", 30)})}});

    // Cats: the two first keep their ids and prices; every cat gets a design.
    struct CatSpec {
        const char* name;
        const char* fur;
        const char* paw;
        // The accent of the painted cover and the colour of the drawn card, kept apart from the
        // fur: a near-white cat such as the second one gets a dark cover.
        const char* cover;
        const char* eye;
        const char* mouth;
    };
    // As with the accessories, the position decides the id (201 to 210), the price and the special
    // cases below.
    const CatSpec cats[] = {
        {"橘猫", "#f59e0b", "#fde68a", "#f59e0b", "#4d9a2a", "#373238"},
        {"奶牛猫", "#f8fafc", "#111827", "#1f2937", "#d4a017", "#373238"},
        {"暹罗猫", "#f5e6d3", "#5b4636", "#8b6b4f", "#3b82f6", "#5b4636"},
        {"蓝猫", "#64748b", "#cbd5e1", "#64748b", "#e08a1e", "#2b2f36"},
        {"三花猫", "#fff7ed", "#ea580c", "#ea580c", "#b7892a", "#373238"},
        {"雪团", "#ffffff", "#fbcfe8", "#f472b6", "#38a3d6", "#8a5a6a"},
        {"年糕", "#fef3c7", "#fca5a5", "#f87171", "#a8741a", "#6b4a3a"},
        {"星空猫", "#312e81", "#a5b4fc", "#4338ca", "#facc15", "#e0e7ff"},
        {"圣诞猫", "#b91c1c", "#ffffff", "#b91c1c", "#3fae5a", "#fff1f1"},
        {"灯笼猫", "#dc2626", "#facc15", "#ea580c", "#f5d742", "#fff1f1"},
    };
    json list = json::array();
    for (std::size_t i = 0; i < std::size(cats); ++i) {
        const CatSpec& c = cats[i];
        std::string id = std::to_string(201 + i);
        std::string tpl = "shop_cat_" + id;
        // A record already present keeps its own id and any fields not set below, while the cover
        // and template names use 201 + i. The first records must therefore stand in id order from
        // 201.
        json item = i < data.cat_templates.size() ? data.cat_templates[i] : json{{"id", 201 + static_cast<int>(i)}};
        // The first cat is free and the second costs 40; from the third on the price is 30 + 5 *
        // i, so 40 at i = 2 and 75 at i = 9.
        std::int64_t price = i == 0 ? 0 : i == 1 ? 40 : 30 + static_cast<std::int64_t>(i) * 5;
        std::string design = cat_design(tpl, c.name, c.fur, c.paw, c.eye, c.mouth, markings_of(c.name));
        // The cover: the project's own cat in this design's coat, painted at build time.
        data.cover_sources.push_back(
            {{"cover", "cat-" + id + ".png"}, {"cat", design}, {"product", id}, {"accent", c.cover}});
        item.update({{"name", c.name},
                     {"templateId", tpl},
                     {"configJson", design},
                     {"onSale", true},
                     {"petType", "cat"},
                     {"rating", 4.5 + static_cast<double>(i % 5) / 10},
                     {"salesCount", 300 + 37 * i},
                     {"description", std::string("一只") + c.name + "，陪你敲键盘。"},
                     {"pricePoints", price},
                     {"coverPath", cover("cat-" + id, c.cover, "猫")}});
        json plans = json::array({plan("permanent", price)});
        if (i == 1) plans.push_back(plan("days-30", 12));
        // Already owned for good, so buy() answers alreadyPermanent for this cat and takes no
        // points.
        if (i == 0) item["permanent"] = true;
        if (i == 5 || i == 6) item["sourceType"] = "user";
        if (i == 3) item["activityEndTime"] = now + 2 * kDay;
        if (i >= 8) {
            // Two events in different states: the cat at i = 8 is in the running winter event,
            // while the one at i = 9 starts in two days. That one is listed already but cannot be
            // bought yet.
            item.update({{"holidayId", i == 8 ? "9001" : "9002"},
                         {"holidayName", i == 8 ? "冬日限定" : "新春限定"},
                         {"holidayEyebrow", "节日限定"},
                         {"holidayDescription", i == 8 ? "圣诞夜来敲门的小猫。" : "新春开售的灯笼猫。"},
                         {"holidayStartTime", i == 8 ? now - kDay : now + 2 * kDay},
                         {"holidayEndTime", i == 8 ? now + 3 * kDay : now + 9 * kDay}});
        }
        item["purchasePlans"] = plans;
        // The user work of the same name is this cat: its design and cover.
        for (auto& work : data.works)
            if (work.value("name", "") == c.name) {
                // Has to happen before the item is moved into the list below, since the cover path
                // is read from it.
                work["configJson"] = design;
                work["coverPath"] = item["coverPath"];
            }
        list.push_back(std::move(item));
    }
    // Replaced only after the loop, which still reads the old records by index.
    data.cat_templates = std::move(list);
}

}  // namespace fw::testing
