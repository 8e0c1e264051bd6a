// A local stand-in for the maker's API server: answers the paths FernWick
// relies on with the {"code", "message", "body"} envelope, records every
// request, and can be told to misbehave (a code given as text, HTTP errors,
// empty or non-JSON bodies, a reply held back, a stall past the client's
// time limit). Native tests run it on an ephemeral loopback port; the
// fernwick_server_double tool serves it on 127.0.0.1:10001.
//
// Areas add their paths in a file of their own (account_routes.cpp, ...) and
// one line in default_routes() (routes.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace fw::testing {

// One part of a multipart request, in the order it was sent.
struct RecordedPart {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;   // as requested, prefix included
    std::string route;  // the path after the prefix, without the query
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;                            // empty for a multipart request
    std::vector<RecordedPart> parts;             // a multipart request's parts

    // The path segment at `index` of the route ("/a/b": 0 is "a"), or empty.
    std::string segment(std::size_t index) const;
    const RecordedPart* part(const std::string& name) const;

    // The header's value, or empty when it was not sent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
    json json_body() const;  // discarded when not JSON
};

struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";

    // Streamed answers (downloads). The body goes out in chunks of
    // chunk_size bytes (0: at once) with chunk_delay between them, followed by
    // generated_size bytes made on the fly. Without a declared length the
    // answer is chunked; a declared length longer than what is sent cuts the
    // connection once the bytes run out.
    bool streamed = false;
    std::size_t chunk_size = 0;
    std::chrono::milliseconds chunk_delay{0};
    std::size_t generated_size = 0;
    bool declare_length = true;
    std::optional<std::size_t> declared_length = std::nullopt;  // replaces the real length
    // Further response headers, sent as they stand ("Content-Encoding", or
    // headers far larger than any server sends).
    std::vector<std::pair<std::string, std::string>> headers;
};

// `size` bytes of `fill` compressed with gzip: a small answer on the wire
// that unpacks to far more than any real one.
std::string gzip_of_repeated(char fill, std::size_t size);

Reply bytes_reply(std::string bytes, std::string content_type = "application/octet-stream");
Reply plain_reply(int status, std::string body, std::string content_type = "text/plain");

Reply ok(const json& body);                          // {"code": 200, "message": "success", "body"}
Reply refuse(int code, const std::string& message);  // HTTP 200, envelope code != 200

enum class FaultKind {
    CodeAsText,  // the envelope's code 200 is sent as the text "200"
    HttpError,   // an HTTP status (status) with an envelope {code: status, message}
    EmptyBody,   // HTTP 200 with no body at all
    NotJson,     // HTTP 200 with an HTML page
    Stall,       // the reply waits `delay` before it is sent
    Answer,      // `reply` is sent in place of the route's own answer
};

struct Fault {
    FaultKind kind = FaultKind::HttpError;
    int status = 500;
    std::string message = "服务器开小差了";
    std::chrono::milliseconds delay{0};
    bool once = false;  // cleared after its first use
    Reply reply{};      // FaultKind::Answer
};

// The double's data, shared by the route handlers (all under one lock).
struct DoubleData {
    std::mutex mutex;
    std::map<std::int64_t, json> accounts;            // subAccountId -> account (with "password")
    std::map<std::string, std::int64_t> login_codes;  // messaging code -> account
    std::map<std::string, std::int64_t> tokens;       // token -> account
    std::map<std::string, std::string> email_codes;   // email -> code sent
    json marketing = json::object();                  // the scenes of /desktop-marketing/active
    json announcement = nullptr;                      // /announcement/latest
    // Release files, served beside the API at <host>/server-api/data/ + key
    // ("1.2.0/latest.json", "1.2.0/FernWick-Setup-1.2.0.exe", ...).
    std::map<std::string, std::string> releases;

    // store_routes.cpp: the cursor store, cat templates, accessories, works
    json store_products = json::array();                    // GET /fern-wick/store/products (as sent)
    std::map<std::string, std::string> product_files;       // product id -> the download (a zip)
    json cat_templates = json::array();                     // records; "owned" marks the owned ones
    json accessories = json::array();                       // accessory records; "owned" as above
    std::map<std::string, std::string> accessory_packages;  // product id -> model package
    // A folder of generated accessory models ("<code>.glb", else "cat.<category>.glb"
    // for a whole category); empty: every package holds a small blank model.
    std::string models_dir;
    Reply download_shape;  // chunking of the downloads (no body)
    json works = json::array();
    std::map<std::string, json> purchases;      // requestId -> the answer it got
    std::map<std::string, std::string> covers;  // shop_routes.cpp: "<name>.svg" or "<name>.png" -> picture
    // A folder of painted covers ("<id>.png", tools/coverart); an item without
    // one there gets a drawn card (SVG) with its initial.
    std::string covers_dir;
    // What the covers are painted from (write_cover_sources): the list of
    // tools/coverart, and the files it names ("<id>.glb", "<id>-<n>.cur");
    // a cat's entry carries its design file itself.
    json cover_sources = json::array();
    std::map<std::string, std::string> cover_files;
    // task_routes.cpp: the task center and the uploads
    json tasks = json::array();
    std::map<std::int64_t, bool> signed_in;  // account -> signed in today
    json submissions = json::array();
    std::uint64_t next_id = 100;

    // The points of an account (platformInfo wins, as the client reads them);
    // charge() takes points off and answers the points left, or -1 when short.
    std::int64_t points_of(const json& account) const;
    std::int64_t charge(json& account, std::int64_t price);
    std::uint64_t next_token = 1;

    // A fresh token for an account.
    std::string issue_token(std::int64_t account);
    // The account of the request's bearer token, or null.
    json* account_of(const RecordedRequest& request);
    // The account without its password, as /account/info answers it.
    static json public_account(const json& account);
};

// Route paths may hold "*" for one path segment of any text.
using RouteHandler = std::function<Reply(DoubleData&, const RecordedRequest&)>;

struct Route {
    std::string method;  // GET, POST, DELETE
    std::string path;    // after the prefix, without the query
    RouteHandler handler;
};

using RouteTable = std::vector<Route>;

void add_account_routes(RouteTable& routes);    // account_routes.cpp
void add_marketing_routes(RouteTable& routes);  // marketing_routes.cpp
void add_store_routes(RouteTable& routes);      // store_routes.cpp
void add_task_routes(RouteTable& routes);       // task_routes.cpp
// shop_routes.cpp: the shop's filtered pages, plan purchases and covers,
// ahead of the plain store routes; and the shop catalogue they page through.
void add_shop_routes(RouteTable& routes);
void seed_shop_data(DoubleData& data);
// A catalogue item as the server answers it: the double keeps each cover as
// a path of its own (`coverPath`); the answer carries `coverUrl`, the cover's
// absolute address on the host the request came to.
json with_covers(json item, const RecordedRequest& request);
// The address of an item's cover: its painted PNG when covers_dir has "<id>.png",
// else a drawn card in `colour` with `label`.
std::string cover_path(DoubleData& data, const std::string& id, const std::string& colour, const std::string& label);
// Writes dir/list.json and the files it names: what tools/coverart paints the
// catalogue's covers from. Status: an error names the file that failed.
Status write_cover_sources(const DoubleData& data, const std::string& dir);

// A GLB 2 model of `size` bytes (at least 20) with a valid header, and a zip
// package holding it under `entry` (written with libarchive).
std::string make_glb(std::size_t size = 64);
std::string zip_package(const std::string& entry, const std::string& bytes);
// The generated model for an accessory code (see DoubleData::models_dir), or "".
std::string generated_model(const DoubleData& data, const std::string& code, const std::string& category);
std::string zip_package(const std::vector<std::pair<std::string, std::string>>& entries);
// A 32x32 32-bit cursor file (.cur) of one colour (0xAARRGGBB) with its hot spot.
std::string make_cursor(std::uint32_t colour, std::uint16_t hot_x, std::uint16_t hot_y);
RouteTable default_routes();  // every area

// The data the double starts with: an account 42 ("小蕨", code "1234",
// fern@example.com / fernwick-pass) and an account 7 ("阿芯", code "5678"),
// a small catalogue of each kind with the packages of the two cursor products
// ("cur_01", 12) and an accessory "cat.headwear.beret" (product 301) with its
// model package.
void seed_default_data(DoubleData& data);

class ServerDouble {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;  // 0: an ephemeral port
        std::string prefix = "/server-api/c";
        bool control = false;    // serve /__double/... for out-of-process tests
        bool shop = false;       // the shop catalogue and its routes (shop_routes.cpp)
        std::string models_dir;  // generated accessory models (DoubleData::models_dir)
        std::string covers_dir;  // painted covers (DoubleData::covers_dir)
    };

    ServerDouble();
    explicit ServerDouble(Options options, RouteTable routes = default_routes());
    ~ServerDouble();
    ServerDouble(const ServerDouble&) = delete;
    ServerDouble& operator=(const ServerDouble&) = delete;

    Status start();
    void stop();

    int port() const { return port_; }
    std::string base_url() const;  // http://host:port + prefix

    DoubleData& data() { return data_; }

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(const std::string& route) const;
    void clear_requests();

    void set_fault(const std::string& route, Fault fault);
    void clear_faults();

    // The next request to route waits, once it has arrived, until release().
    void hold_next(const std::string& route);
    // Waits until a held request to route has arrived; false on time-out.
    bool wait_until_held(const std::string& route, std::chrono::milliseconds limit = std::chrono::seconds(5));
    void release(const std::string& route);

private:
    struct Impl;
    Reply answer(RecordedRequest& request);
    std::optional<Reply> release_file(const RecordedRequest& request);
    void add_control_routes();

    Options options_;
    RouteTable routes_;
    DoubleData data_;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RecordedRequest> requests_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, int> holds_wanted_;   // route -> requests still to hold
    std::map<std::string, int> holds_waiting_;  // route -> held requests now waiting
    std::map<std::string, int> releases_;       // route -> releases not yet taken
    bool stopping_ = false;
};

}  // namespace fw::testing
