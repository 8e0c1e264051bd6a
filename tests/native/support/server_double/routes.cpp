// The double's route table and its starting data.
#include "support/server_double/server_double.h"

#include <fstream>
#include <iterator>

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <memory>

namespace fw::testing {

// Order matters here: ServerDouble::answer() takes the first route that matches, so an earlier
// group wins where two patterns overlap. With the shop option the constructor puts the shop's
// routes in front of this table.
RouteTable default_routes() {
    RouteTable routes;
    add_account_routes(routes);
    add_marketing_routes(routes);
    add_store_routes(routes);
    add_task_routes(routes);
    return routes;
}

// The running counter keeps tokens apart even for the same account, so one account can hold
// several at once. Account 42 with next_token at 3 gets "dbl-42-3", and the next token ends in 4.
std::string DoubleData::issue_token(std::int64_t account) {
    std::string token = "dbl-" + std::to_string(account) + "-" + std::to_string(next_token++);
    tokens[token] = account;
    return token;
}

// Resolves header to token to account number to account, and gives nullptr as soon as one step
// fails. The pointer leads into data.accounts itself, so changes through it stick, and it is dead
// once that entry is erased, as a reset does.
json* DoubleData::account_of(const RecordedRequest& request) {
    std::string auth = request.header("authorization");
    // "Bearer " is seven characters long, which is where substr(7) starts. The comparison is
    // case-sensitive.
    if (!auth.starts_with("Bearer ")) return nullptr;
    auto token = tokens.find(auth.substr(7));
    if (token == tokens.end()) return nullptr;
    auto account = accounts.find(token->second);
    return account == accounts.end() ? nullptr : &account->second;
}

// Works on a copy, so the stored account keeps its password.
json DoubleData::public_account(const json& account) {
    json out = account;
    out.erase("password");
    return out;
}

// The balance in platformInfo wins over the top-level one. Seeded account 42 has "120" there and 5
// outside, which reads as 120; account 7 has no platformInfo and reads as 30.
std::int64_t DoubleData::points_of(const json& account) const {
    // Points may be a number or text. Text without leading digits reads as 0, and so does a value
    // of another type.
    auto read = [](const json& value) -> std::int64_t {
        if (value.is_number_integer()) return value.get<std::int64_t>();
        if (value.is_string()) return std::atoll(value.get<std::string>().c_str());
        return 0;
    };
    if (auto info = account.find("platformInfo"); info != account.end() && info->is_object())
        if (auto points = info->find("points"); points != info->end() && !points->is_null()) return read(*points);
    return read(account.value("points", json(0)));
}

// Returns the new balance, or -1 with nothing changed when the points do not cover the price. 0 is
// therefore a successful purchase. Account 42 paying 40 goes from 120 to 80, while its top-level 5
// stays.
std::int64_t DoubleData::charge(json& account, std::int64_t price) {
    std::int64_t left = points_of(account) - price;
    if (left < 0) return -1;
    // Must test the same conditions as points_of(), so that the new balance lands in the field it
    // was read from. Otherwise the next read would still show the old balance. A text balance
    // becomes a number here.
    if (auto info = account.find("platformInfo");
        info != account.end() && info->is_object() && info->contains("points") && !(*info)["points"].is_null())
        (*info)["points"] = left;
    else
        account["points"] = left;
    return left;
}

// Builds a binary glTF file of exactly the given size: a 12-byte file header, an 8-byte chunk
// header, then blanks. Sizes below those 20 bytes are raised to 20. For 256 the chunk length is
// 236.
std::string make_glb(std::size_t size) {
    if (size < 20) size = 20;
    std::string glb(size, ' ');
    // Writes the number lowest byte first, as the format wants: 256 becomes the bytes 0, 1, 0, 0.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            glb[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    std::memcpy(glb.data(), "glTF", 4);
    put(4, 2);
    put(8, static_cast<std::uint32_t>(size));
    put(12, static_cast<std::uint32_t>(size - 20));  // one JSON chunk of blanks
    std::memcpy(glb.data() + 16, "JSON", 4);
    return glb;
}

// An empty result means there is nothing to use: no folder is set, or neither file exists with
// content.
std::string generated_model(const DoubleData& data, const std::string& code, const std::string& category) {
    if (data.models_dir.empty()) return {};
    // The accessory's own file goes before the one for its category: code "cat.headwear.beret"
    // with category "headwear" tries cat.headwear.beret.glb, then cat.headwear.glb.
    for (const std::string& name : {code + ".glb", "cat." + category + ".glb"}) {
        std::ifstream in(data.models_dir + "/" + name, std::ios::binary);
        if (!in) continue;
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!bytes.empty()) return bytes;
    }
    return {};
}

std::string zip_package(const std::string& entry, const std::string& bytes) {
    return zip_package(std::vector<std::pair<std::string, std::string>>{{entry, bytes}});
}

// Entries keep the order of the list. libarchive hands the finished bytes to the callback, which
// collects them in out.
std::string zip_package(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    // Declared after out so that it is destroyed first: the archive holds a pointer to out for its
    // callback.
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    archive* a = writer.get();
    archive_write_set_format_zip(a);
    // stored, so that the package is as large as the model (download tests)
    archive_write_set_format_option(a, "zip", "compression", "store");
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* user, const void* data, size_t length) -> la_ssize_t {
            // The returned length tells libarchive that the whole block was taken.
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const auto& [entry, bytes] : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(e.get(), entry.c_str());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        // The size has to be known before the header is written, because libarchive cuts off entry
        // data beyond it.
        archive_entry_set_size(e.get(), static_cast<la_int64_t>(bytes.size()));
        archive_write_header(a, e.get());
        archive_write_data(a, bytes.data(), bytes.size());
    }
    // Closing writes the zip's central directory. Reading out before this point would give an
    // incomplete archive.
    archive_write_close(a);
    return out;
}

// Builds a 32 by 32 cursor file in memory: a 6-byte header, a 16-byte directory entry, a bitmap
// header, the pixels and the mask. The colour is 0xAARRGGBB, which lands in the file as blue,
// green, red, alpha.
std::string make_cursor(std::uint32_t colour, std::uint16_t hot_x, std::uint16_t hot_y) {
    constexpr std::uint32_t side = 32;
    constexpr std::uint32_t mask_row = 4;  // 32 one-bit pixels
    // 4096 bytes of pixels and 128 of mask make an image of 4264 bytes, and a file of 4286 with
    // the 22 in front.
    constexpr std::uint32_t pixels = side * side * 4, mask = mask_row * side, image = 40 + pixels + mask;
    std::string out;
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(0), u16(2), u16(1);  // a cursor file of one image
    out.push_back(static_cast<char>(side)), out.push_back(static_cast<char>(side)), u16(0);
    // In a cursor's directory entry the hot spot stands where an icon has its planes and bit
    // depth. The image starts at 22, right after the 6 + 16 bytes of headers.
    u16(hot_x), u16(hot_y), u32(image), u32(22);
    // The bitmap header gives twice the real height, 64, because the format counts the mask rows
    // along with the colour rows.
    u32(40), u32(side), u32(side * 2), u16(1), u16(32), u32(0), u32(pixels + mask), u32(0), u32(0), u32(0), u32(0);
    // Bottom-up rows: a filled triangle with its point at the top left.
    for (std::uint32_t row = side; row-- > 0;)
        for (std::uint32_t x = 0; x < side; ++x)
            u32(x <= row / 2 + row / 4 && row < 28 ? colour : 0);
    // The mask has to follow the pixels even when it is blank, since the sizes written above
    // include its 128 bytes.
    out.append(mask, '\0');
    return out;
}

// Takes data.mutex itself, so the caller must not be holding it. Accounts, login codes and the
// package maps only get their seeded keys assigned; to drop other entries, the reset route clears
// those maps first.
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
    data.accounts[7] = {
        {"subAccountId", 7},       {"nickname", "阿芯"}, {"username", "xin"}, {"email", "xin@example.com"},
        {"password", "xin-pass"},  {"role", "user"},     {"points", 30},      {"totalEarnedPoints", 30},
        {"totalConsumedPoints", 0}};
    data.login_codes["1234"] = 42;
    data.login_codes["5678"] = 7;
    data.marketing = {{"banner", {{"payload", {{"title", "蕨芯小屋新品上架"}, {"link", ""}}}}},
                      {"version_update", {{"payload", {{"version", "0.0.28"}, {"force", false}, {"updateText", ""}}}}}};
    data.announcement = {{"version", "1"}, {"title", "欢迎使用蕨芯小屋"}, {"content", "本地测试服务器的公告。"}};

    // The covers start again with the data (the shop adds its own).
    data.cover_sources = json::array();
    // Cleared before the products are built, because cursor_cover below fills these again and
    // package reads the painted picture from covers.
    data.cover_files.clear();
    data.covers.clear();
    // Two cursor products a new user can buy, install and enable: a file for
    // each of the 17 cursor roles and the preview picture the cards show
    // (大图.png: the product's cover, painted from its cursor files).
    static const char* const kRoles[] = {"Arrow",   "Help",    "AppStarting", "Wait",   "Crosshair", "IBeam",
                                         "NWPen",   "No",      "SizeNS",      "SizeWE", "SizeNWSE",  "SizeNESW",
                                         "SizeAll", "UpArrow", "Hand",        "Pin",    "Person"};
    // Makes one file per role, in the order of kRoles. The hot spot 0, 0 is the triangle's point
    // at the top left.
    auto role_files = [](const std::string& folder, std::uint32_t arrow, std::uint32_t other) {
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* role : kRoles)
            files.emplace_back(folder + "/cur/" + role + ".cur",
                               make_cursor(std::string(role) == "Arrow" ? arrow : other, 0, 0));
        return files;
    };
    // The leading FF is full alpha. The arrow colours are the same as the cover colours given to
    // cursor_cover below, such as 2E7D32 and "#2e7d32".
    auto fern = role_files("蕨叶光标", 0xFF2E7D32, 0xFF66BB6A);
    auto night = role_files("星夜光标", 0xFF283593, 0xFFFFD54F);
    // The cover shows the arrow and the product's other colour.
    auto cursor_cover = [&](const std::string& id, const std::vector<std::pair<std::string, std::string>>& files,
                            const std::string& colour) {
        json names = json::array();
        // The first two files are Arrow and Help, so this picks one in the arrow colour and one in
        // the other. Changing the start of kRoles would change the cover.
        for (std::size_t i = 0; i < 2; ++i) {
            std::string name = id + "-" + std::to_string(i) + ".cur";
            data.cover_files[name] = files[i].second;
            names.push_back(name);
        }
        data.cover_sources.push_back({{"cover", id + ".png"}, {"cursors", names}});
        return cover_path(data, id, colour, "标");
    };
    // Takes the files by value, so the added picture goes into the copy and not into fern or
    // night. Without a painted cover the package holds just the cursors.
    auto package = [&](const std::string& id, const std::string& folder,
                       std::vector<std::pair<std::string, std::string>> files) {
        if (auto painted = data.covers.find(id + ".png"); painted != data.covers.end())
            files.emplace_back(folder + "/大图.png", painted->second);
        return zip_package(files);
    };
    // The two products differ in shape: one has a text productId and numeric price and count, the
    // other a numeric id and text for both. Building this list also runs cursor_cover.
    data.store_products = json::array({
        {{"productId", "cur_01"},
         {"name", "蕨叶光标"},
         {"pricePoints", 0},
         {"includedCount", 17},
         {"coverPath", cursor_cover("cur_01", fern, "#2e7d32")}},
        {{"id", 12},
         {"name", "星夜光标"},
         {"category", "动态光标"},
         {"pricePoints", "120"},
         {"originalPricePoints", 150},
         {"includedCount", "17"},
         {"salesCount", 33},
         {"rating", 4.8},
         {"coverPath", cursor_cover("12", night, "#283593")}},
    });
    // Has to come after the product list, whose cursor_cover calls make the covers that package
    // looks up. The keys are text even for the product with the numeric id 12.
    data.product_files["cur_01"] = package("cur_01", "蕨叶光标", fern);
    data.product_files["12"] = package("12", "星夜光标", night);
    data.cat_templates = json::array({
        {{"id", 201}, {"name", "橘猫"}, {"pricePoints", 0}, {"owned", true}},
        {{"id", 202}, {"name", "奶牛猫"}, {"pricePoints", 40}, {"expiresAt", "1767225600000"}},
    });
    const std::string version = "0123456789abcdef0123456789ABCDEF";
    const std::string code = "cat.headwear.beret";
    json config = {{"id", code},
                   {"model", version + ".glb"},
                   {"transform", {{"position", {0, 0.1, 0}}, {"rotation", {0, 0, 0}}, {"scale", {1, 1, 1}}}}};
    // The version appears in modelVersion, in the model's file name within the config and in
    // modelUrl, so the three must change together. The config travels as JSON text inside the
    // JSON.
    data.accessories = json::array({
        {{"id", 301},
         {"accessoryCode", code},
         {"name", "焦糖尖顶帽"},
         {"pricePoints", 30},
         {"owned", true},
         {"modelVersion", version},
         {"configJson", config.dump()},
         {"configVersion", 1},
         {"modelUrl", "/fern-wick/accessories/301/model?version=" + version},
         {"holidayStartTime", "1766000000000"}},
    });
    data.accessory_packages["301"] = zip_package("models/beret.glb", make_glb(256));
    // Another user's published work (the shop's catalogue gives it the
    // design and cover of its cat 雪团).
    data.works = json::array({{{"id", "501"},
                               {"name", "雪团"},
                               {"description", "粉色爪垫的小白猫，陪你敲键盘。"},
                               {"pricePoints", 0},
                               {"authorId", 1024},
                               {"salesCount", 12},
                               {"owned", false},
                               {"published", true},
                               {"status", 1}}});
    // The first task is complete but unclaimed, so its 10 points are still open. The second has no
    // completed or claimed field at all.
    data.tasks = json::array({
        {{"taskId", "daily-typing"},
         {"taskCode", "daily-typing"},
         {"taskName", "今日打字 1000 次"},
         {"taskType", 1},
         {"iconType", "stats"},
         {"target", 1000},
         {"progress", 1000},
         {"completed", true},
         {"claimed", false},
         {"rewardIssueMode", "claim"},
         {"rewardPoints", 10}},
        {{"taskId", "promo-share"},
         {"taskCode", "promo-share"},
         {"taskName", "分享你的桌宠"},
         {"taskType", 4},
         {"iconType", "promotion"},
         {"target", 1},
         {"progress", 0},
         {"rewardPoints", 50},
         {"reviewMode", "manual"}},
    });
}

}  // namespace fw::testing
