/*
 * Runs an HTTP server on its own thread that records the requests it gets and answers them from a
 * route table, a set of release files or a planted fault. The handler set up in start() turns a
 * request into a RecordedRequest, answer() records it and chooses the reply, and the reply goes
 * out whole or through send_streamed(). mutex_ guards the recorded requests, faults and holds, and
 * changed_ wakes whoever waits on them; the seeded data has a mutex of its own. Data is seeded in
 * the constructor, before start() opens the port, and stop() frees waiting requests before it
 * joins the thread.
 */
#include "support/server_double/server_double.h"

#include <fstream>
#include <iterator>

#include <archive.h>
#include <archive_entry.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace fw::testing {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can have.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

json envelope(int code, const std::string& message, const json& body) {
    return {{"body", body}, {"code", code}, {"message", message}};
}

}  // namespace

// start() stores the names in lower case, so lowering the asked name makes the lookup ignore case.
// A missing header gives an empty string; has_header() tells that from an empty one.
std::string RecordedRequest::header(const std::string& name) const {
    auto found = headers.find(lower(name));
    return found == headers.end() ? std::string() : found->second;
}

bool RecordedRequest::has_header(const std::string& name) const { return headers.count(lower(name)) > 0; }

// The last argument turns exceptions off. A malformed body gives a discarded value, for which
// is_object() is false.
json RecordedRequest::json_body() const { return json::parse(body, nullptr, false); }

// Counts from 0 and skips the leading slash: in "/fern-wick/accessories/301/model" segment 2 is
// "301". A segment that is not there gives an empty string.
std::string RecordedRequest::segment(std::size_t index) const {
    std::size_t start = 1;
    for (std::size_t i = 0; i < index; ++i) {
        start = route.find('/', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    // An empty route would otherwise make substr throw, as start is already 1.
    if (start > route.size()) return {};
    // For the last segment find gives npos, and npos - start is still longer than the rest, so
    // substr runs to the end.
    return route.substr(start, route.find('/', start) - start);
}

// The first part of that name wins. The pointer leads into this request's parts and is good only
// as long as they are.
const RecordedPart* RecordedRequest::part(const std::string& name) const {
    for (const auto& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

Reply plain_reply(int status, std::string body, std::string content_type) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.content_type = std::move(content_type);
    return reply;
}

// The streamed flag sends the reply through send_streamed(), the path on which chunk size, delay
// and declared length take effect.
Reply bytes_reply(std::string bytes, std::string content_type) {
    Reply reply;
    reply.body = std::move(bytes);
    reply.content_type = std::move(content_type);
    reply.streamed = true;
    return reply;
}

// Gives a small gzip body that unpacks to size copies of fill. The input is fed in blocks, so the
// unpacked data is never in memory as a whole.
std::string gzip_of_repeated(char fill, std::size_t size) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    // The raw format adds no archive structure around the entry, which leaves a plain gzip stream.
    archive_write_set_format_raw(a);
    // Keeps libarchive from padding the last block, so that out ends where the gzip data ends.
    archive_write_set_bytes_in_last_block(a, 1);
    auto append = [](archive*, void* to, const void* data, size_t n) -> la_ssize_t {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), n);
        return static_cast<la_ssize_t>(n);
    };
    archive_write_open(a, &out, nullptr, append, nullptr);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, static_cast<la_int64_t>(size));
    archive_write_header(a, entry);
    archive_entry_free(entry);
    // One block of 1 MiB is used again and again: a size of 2.5 MiB takes two full writes and one
    // of half a block.
    const std::string block(1u << 20, fill);
    for (std::size_t left = size; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        archive_write_data(a, block.data(), n);
        left -= n;
    }
    // Closing flushes the compressor and writes the end of the gzip stream, so out is complete
    // only after it.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

Reply ok(const json& body) { return {200, envelope(200, "success", body).dump()}; }

// A refusal still travels as HTTP 200. Only the code in the envelope tells it from a success, and
// its body is null.
Reply refuse(int code, const std::string& message) { return {200, envelope(code, message, nullptr).dump()}; }

namespace {

bool route_matches(const std::string& pattern, const std::string& route) {
    std::size_t p = 0, r = 0;
    while (p < pattern.size() && r < route.size()) {
        if (pattern[p] == '*') {
            std::size_t end = route.find('/', r);
            if (end == std::string::npos) end = route.size();
            if (end == r) return false;
            r = end;
            ++p;
        } else {
            if (pattern[p] != route[r]) return false;
            ++p;
            ++r;
        }
    }
    return p == pattern.size() && r == route.size();
}

// Sends the stored body followed by generated_size filler bytes, made chunk by chunk as the
// library asks for them. A body of 10 with 90 generated bytes gives 100, with 'z' from offset 10
// on.
void send_streamed(httplib::Response& res, const Reply& reply) {
    const std::size_t real = reply.body.size() + reply.generated_size;
    // The library calls the provider after this function has returned and the caller's reply is
    // gone, so the provider shares ownership of a copy.
    auto shape = std::make_shared<Reply>(reply);
    auto provide = [shape, real](std::size_t offset, httplib::DataSink& sink) -> bool {
        // All real bytes are out. A chunked reply is ended properly with done(). With a declared
        // length, getting here means more was promised than exists, say 100 declared and 60 real,
        // and false breaks the transfer off.
        if (offset >= real) {
            if (!shape->declare_length) sink.done();
            return shape->declare_length ? false : true;
        }
        // The first chunk goes out at once; the delay comes before each later one.
        if (offset > 0 && shape->chunk_delay.count() > 0) std::this_thread::sleep_for(shape->chunk_delay);
        // A chunk size of 0 means 1 MiB. The step below trims the last chunk to what is left.
        std::size_t n = shape->chunk_size ? shape->chunk_size : std::size_t(1) << 20;
        n = std::min(n, real - offset);
        std::string chunk;
        chunk.reserve(n);
        for (std::size_t at = offset; at < offset + n; ++at)
            chunk.push_back(at < shape->body.size() ? shape->body[at] : 'z');
        return sink.write(chunk.data(), chunk.size());
    };
    res.status = reply.status;
    // declared_length can differ from the real size, which is how a cut-off download is made. The
    // chunked form carries no length at all.
    if (reply.declare_length) {
        res.set_content_provider(
            reply.declared_length.value_or(real), reply.content_type,
            [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provide(offset, sink); });
    } else {
        res.set_chunked_content_provider(reply.content_type, provide);
    }
}

}  // namespace

struct ServerDouble::Impl {
    httplib::Server server;
    std::thread thread;
};

ServerDouble::ServerDouble() : ServerDouble(Options{}) {}

// The folders are set before the seeding, which is handed data_ and can use them. The shop's data
// goes in after the default data, the order the reset route repeats.
ServerDouble::ServerDouble(Options options, RouteTable routes)
    : options_(std::move(options)), routes_(std::move(routes)), impl_(std::make_unique<Impl>()) {
    data_.models_dir = options_.models_dir;
    data_.covers_dir = options_.covers_dir;
    seed_default_data(data_);
    if (options_.shop) {
        RouteTable shop;
        add_shop_routes(shop);
        // In front of the other routes, because answer() stops at the first match: a shop route
        // replaces a default one for the same path.
        routes_.insert(routes_.begin(), shop.begin(), shop.end());
        seed_shop_data(data_);
    }
}

// The thread must be joined before impl_ goes, since destroying a std::thread that is still
// joinable ends the program.
ServerDouble::~ServerDouble() { stop(); }

// With port 0 in the options the real port is known only after start(), so ask for the URL after
// that.
std::string ServerDouble::base_url() const {
    return "http://" + options_.host + ":" + std::to_string(port_) + options_.prefix;
}

// Registers the handlers, binds, and only then starts the thread, so a failed bind comes back as
// an error with no thread left behind. On success the server is already running.
Status ServerDouble::start() {
    // The common path for recorded requests of all methods. It runs on the server's worker threads
    // and may stay in answer() for as long as a request is held.
    auto handle = [this](const httplib::Request& req, httplib::Response& res, std::vector<RecordedPart> parts = {}) {
        RecordedRequest request;
        request.parts = std::move(parts);
        request.method = req.method;
        // path keeps the full target with its query, while route is the bare path without the
        // prefix. With prefix "/server-api/c", "/server-api/c/tasks?x=1" has the route "/tasks".
        request.path = req.target.empty() ? req.path : req.target;
        request.route = req.path;
        if (request.route.starts_with(options_.prefix))
            request.route = request.route.substr(options_.prefix.size());
        else
            request.route = "!" + request.route;  // outside the prefix: never matches a route
        // Both maps keep one value per name, so of a repeated parameter or header the last one
        // remains.
        for (const auto& [name, value] : req.params)
            request.query[name] = value;
        for (const auto& [name, value] : req.headers)
            request.headers[lower(name)] = value;
        request.body = req.body;
        Reply reply = answer(request);
        for (const auto& [name, value] : reply.headers)
            res.set_header(name, value);
        if (reply.streamed) return send_streamed(res, reply);
        res.status = reply.status;
        if (!reply.body.empty()) res.set_content(reply.body, reply.content_type);
    };
    // POSTs are read by hand, so that the parts of a multipart request keep
    // the order they were sent in
    auto handle_post = [handle](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) {
        // With a content reader the body has not been read yet. It is collected into a copy, as
        // req is const, and then takes the common path.
        if (!req.is_multipart_form_data()) {
            httplib::Request copy = req;
            reader([&](const char* data, std::size_t length) {
                copy.body.append(data, length);
                return true;
            });
            return handle(copy, res);
        }
        std::vector<RecordedPart> parts;
        // The first callback opens a part, and the second adds bytes to the newest one. It may be
        // called several times for the same part, hence the append.
        reader(
            [&](const httplib::MultipartFormData& file) {
                parts.push_back({file.name, file.filename, file.content_type, {}});
                return true;
            },
            [&](const char* data, std::size_t length) {
                parts.back().content.append(data, length);
                return true;
            });
        handle(req, res, std::move(parts));
    };
    // Must come before the catch-all handlers: the library tries handlers in the order they were
    // added, and ".*" would take the control GETs. Control requests do not pass through answer(),
    // so they are not recorded.
    if (options_.control) add_control_routes();
    impl_->server.Get(".*", [handle](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    // the control routes (/__double/...) are ordinary handlers
    impl_->server.Post("(?!/__double/).*", handle_post);
    // Takes the POSTs under /__double/ that no control route has claimed, for example when the
    // control option is off.
    impl_->server.Post(".*", [handle](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    impl_->server.Delete(".*", [handle](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    impl_->server.Put(".*", [handle](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    // one request per connection: a kept-alive idle connection would hold
    // stop() up for the whole keep-alive time
    impl_->server.set_keep_alive_max_count(1);
    // SO_REUSEADDR only: the library's default also shares the port with a
    // double already listening there (a left-over one), and the kernel would
    // spread the app's requests over both.
    impl_->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    // Port 0 lets the system pick a free port, and port_ then holds the one it gave.
    if (options_.port == 0) {
        port_ = impl_->server.bind_to_any_port(options_.host);
        if (port_ <= 0) return error_from_message("server double: cannot bind " + options_.host);
    } else {
        if (!impl_->server.bind_to_port(options_.host, options_.port))
            return error_from_message("server double: cannot bind " + options_.host + ":" +
                                      std::to_string(options_.port));
        port_ = options_.port;
    }
    // listen_after_bind() blocks until the server is stopped, which is why it has its own thread.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() only reaches a server that is already running
    while (!impl_->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The fw:: is needed, because the ok(body) in this namespace hides the Status helper.
    return fw::ok();
}

// The order counts: setting stopping_ and waking the waiters lets held and stalled requests leave
// answer(). Otherwise the join would wait for workers that never finish.
void ServerDouble::stop() {
    {
        std::lock_guard lock(mutex_);
        // Makes a second call harmless, such as the destructor's after an explicit stop().
        if (stopping_) return;
        stopping_ = true;
    }
    changed_.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

// The release folders sit beside the API: "data/" resolved against the
// prefix (/server-api/c gives /server-api/data/).
std::optional<Reply> ServerDouble::release_file(const RecordedRequest& request) {
    // The "!" was put there by start() for paths outside the prefix. nullopt means this is no
    // release path and the route table should be tried.
    if (request.method != "GET" || !request.route.starts_with("!")) return std::nullopt;
    std::string folder = options_.prefix.substr(0, options_.prefix.rfind('/') + 1) + "data/";
    std::string_view path = std::string_view(request.route).substr(1);
    if (!path.starts_with(folder)) return std::nullopt;
    std::lock_guard lock(data_.mutex);
    auto found = data_.releases.find(std::string(path.substr(folder.size())));
    // Within the folder an unknown name is answered right here, as plain text and without the JSON
    // envelope.
    if (found == data_.releases.end()) return plain_reply(404, "not found");
    return plain_reply(200, found->second, "application/octet-stream");
}

// Records the request, takes its fault, waits out a hold or stall, then chooses the reply.
// Concurrent requests each run this on their own worker thread.
Reply ServerDouble::answer(RecordedRequest& request) {
    std::optional<Fault> fault;
    {
        std::unique_lock lock(mutex_);
        // Recorded before any waiting, so requests() already shows a request that is being held.
        requests_.push_back(request);
        changed_.notify_all();
        // Faults are looked up by the exact route, without patterns and whatever the method. A
        // once fault is copied and then erased, so the next request to that route is answered
        // normally.
        if (auto found = faults_.find(request.route); found != faults_.end()) {
            fault = found->second;
            if (fault->once) faults_.erase(found);
        }
        // Uses up one hold_next() call. Moving the count from wanted to waiting and notifying is
        // what wait_until_held() looks for.
        if (auto& wanted = holds_wanted_[request.route]; wanted > 0) {
            --wanted;
            ++holds_waiting_[request.route];
            changed_.notify_all();
            // Waiting gives up mutex_, so other requests, and the release() that ends this wait,
            // can go ahead.
            changed_.wait(lock, [&] { return stopping_ || releases_[request.route] > 0; });
            // One release lets one request through. When stop() ended the wait there may be none
            // to take off, hence the check.
            if (releases_[request.route] > 0) --releases_[request.route];
            --holds_waiting_[request.route];
        }
        // A stall only delays: after the wait the request gets its usual answer. stop() cuts the
        // wait short.
        if (fault && fault->kind == FaultKind::Stall) changed_.wait_for(lock, fault->delay, [&] { return stopping_; });
    }

    // The faults that return here skip the route handler, so the data stays unchanged. CodeAsText
    // and Stall go on to the normal answer.
    if (fault) {
        switch (fault->kind) {
            case FaultKind::HttpError: return {fault->status, envelope(fault->status, fault->message, nullptr).dump()};
            case FaultKind::EmptyBody: return {200, ""};
            case FaultKind::NotJson: return {200, "<html><body>502 Bad Gateway</body></html>", "text/html"};
            // This kind has no name in the control route's list, so it can only be planted through
            // set_fault().
            case FaultKind::Answer: return fault->reply;
            case FaultKind::CodeAsText:
            case FaultKind::Stall: break;
        }
    }

    // Stays as it is when neither a release file nor a route matches: HTTP 404 with the same code
    // in the envelope.
    Reply reply{404, envelope(404, "接口不存在", nullptr).dump()};
    if (auto file = release_file(request)) return *file;
    // mutex_ is no longer held, so a slow handler does not block recording or the control calls.
    for (const Route& route : routes_) {
        if (route.method == request.method && route_matches(route.path, request.route)) {
            reply = route.handler(data_, request);
            break;
        }
    }
    if (fault && fault->kind == FaultKind::CodeAsText) {
        json value = json::parse(reply.body, nullptr, false);
        // Only a success is changed, from 200 to "200"; refusals keep their numeric code. A body
        // that is not JSON parses to a discarded value and is left alone.
        if (value.is_object() && value.contains("code") && value["code"] == 200) {
            value["code"] = "200";
            reply.body = value.dump();
        }
    }
    return reply;
}

// Returns a copy, so the caller can go through it while new requests are still coming in.
std::vector<RecordedRequest> ServerDouble::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Compares with the route as recorded: without prefix or query, and with no patterns.
std::vector<RecordedRequest> ServerDouble::requests_to(const std::string& route) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& request : requests_)
        if (request.route == route) out.push_back(request);
    return out;
}

void ServerDouble::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// A route has one fault at a time, so a new one replaces the old.
void ServerDouble::set_fault(const std::string& route, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[route] = std::move(fault);
}

void ServerDouble::clear_faults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Counts up, so two calls hold the next two requests to the route. Call it before the request is
// sent, or that request passes through.
void ServerDouble::hold_next(const std::string& route) {
    std::lock_guard lock(mutex_);
    ++holds_wanted_[route];
}

// Gives false when no request was held within the limit. A test can then act while the request is
// known to be waiting.
bool ServerDouble::wait_until_held(const std::string& route, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return holds_waiting_[route] > 0; });
}

// Releases are counted, so one given before the request arrives is not lost: the hold then ends at
// once.
void ServerDouble::release(const std::string& route) {
    {
        std::lock_guard lock(mutex_);
        ++releases_[route];
    }
    changed_.notify_all();
}

// Out-of-process tests steer the double over HTTP:
//   GET  /__double/requests          every recorded request
//   POST /__double/reset             forget requests and faults, reseed the data
//   POST /__double/fault             {route, kind, status?, message?, delayMs?, once?}
//   POST /__double/hold, /release    {route}
//   POST /__double/marketing         {scene: value, ...} replaces those scenes
//   POST /__double/releases          {"<version>/<file>": text, ...} adds release files
//   POST /__double/downloads         {chunkSize, chunkDelayMs} paces the downloads
void ServerDouble::add_control_routes() {
    auto& server = impl_->server;
    server.Get("/__double/requests", [this](const httplib::Request&, httplib::Response& res) {
        json out = json::array();
        for (const auto& r : requests()) {
            json parts = json::array();
            for (const auto& p : r.parts) {
                // the first bytes in hex show what a file part holds (a PNG, a 7z archive)
                std::string head;
                static const char* digits = "0123456789abcdef";
                for (std::size_t i = 0; i < p.content.size() && i < 6; ++i) {
                    // Without the unsigned type a byte such as 0x89 could be negative, and the
                    // shift would give a wrong index. It comes out as "89".
                    auto byte = static_cast<unsigned char>(p.content[i]);
                    head += digits[byte >> 4];
                    head += digits[byte & 15];
                }
                // File content is left out of the text, because dump() throws on bytes that are
                // not valid UTF-8. Size and head stand in for it.
                bool file = !p.filename.empty();
                parts.push_back({{"name", p.name},
                                 {"filename", p.filename},
                                 {"type", p.content_type},
                                 {"size", p.content.size()},
                                 {"head", head},
                                 {"text", file ? std::string() : p.content}});
            }
            out.push_back({{"method", r.method},
                           {"path", r.path},
                           {"route", r.route},
                           {"query", r.query},
                           {"headers", r.headers},
                           {"body", r.body},
                           {"parts", parts}});
        }
        res.set_content(out.dump(), "application/json");
    });
    server.Post("/__double/reset", [this](const httplib::Request&, httplib::Response& res) {
        clear_requests();
        clear_faults();
        {
            // The braces give the lock up before seed_default_data(), which takes the same mutex
            // itself.
            std::lock_guard lock(data_.mutex);
            // Cleared here is what the default seeding does not replace as a whole; lists such as
            // tasks and accessories are assigned anew by it.
            data_.accounts.clear();
            data_.login_codes.clear();
            data_.tokens.clear();
            data_.email_codes.clear();
            data_.product_files.clear();
            data_.accessory_packages.clear();
            data_.purchases.clear();
            data_.signed_in.clear();
            data_.submissions = json::array();
            data_.download_shape = Reply{};
            data_.releases.clear();
        }
        seed_default_data(data_);
        if (options_.shop) seed_shop_data(data_);
        res.set_content("{}", "application/json");
    });
    // {items: [{code, name, category, style, model, owned?, petType?}]}: accessories whose
    // package holds the generated model file `model` (error tests add damaged ones)
    server.Post("/__double/accessories", [this](const httplib::Request& req, httplib::Response& res) {
        json spec = json::parse(req.body, nullptr, false);
        // Checked before the lock and before the first change, so a 400 leaves the data as it was.
        if (!spec.is_object() || !spec.contains("items") || !spec["items"].is_array()) {
            res.status = 400;
            return;
        }
        std::lock_guard lock(data_.mutex);
        json added = json::array();
        for (const auto& it : spec["items"]) {
            if (!it.is_object()) continue;
            // One above the highest numeric id, but at least 900. With just the seeded 301 the
            // first item gets 900 and the second 901, since the list is searched again for each
            // item.
            std::int64_t id = 900;
            for (const auto& item : data_.accessories)
                if (item.contains("id") && item["id"].is_number_integer())
                    id = std::max(id, item["id"].get<std::int64_t>() + 1);
            const std::string code = it.value("code", "");
            const bool owned = it.value("owned", true);  // false: on sale, for the try-on
            // 32 hex digits and the closing zero. Id 900 gives zeros followed by f1c8184, so
            // different ids get different versions.
            char version[33];
            std::snprintf(version, sizeof version, "%032llx", static_cast<unsigned long long>(0xf1c7e00 + id));
            std::string bytes;
            // (an item without a model gets a small stand-in one)
            if (!data_.models_dir.empty() && !it.value("model", "").empty()) {
                std::ifstream in(data_.models_dir + "/" + it.value("model", ""), std::ios::binary);
                // A file that cannot be read leaves bytes empty, and the item then gets the small
                // model below. Content is not checked, so damaged files go into the package as
                // they are.
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            if (bytes.empty()) bytes = make_glb(256);
            json config = {{"id", code},
                           {"model", std::string(version) + ".glb"},
                           {"transform", {{"position", {0, 0, 0}}, {"rotation", {0, 0, 0}}, {"scale", {1, 1, 1}}}}};
            if (it.contains("materials")) config["materials"] = it["materials"];
            const std::string ids = std::to_string(id);
            data_.accessories.push_back(
                {{"id", id},
                 {"accessoryCode", code},
                 {"name", it.value("name", code)},
                 {"category", it.value("category", "")},
                 {"style", it.value("style", "")},
                 {"petType", it.value("petType", "cat")},
                 {"onSale", true},
                 {"owned", owned},
                 {"purchased", owned},
                 {"permanent", owned},
                 {"modelVersion", version},
                 {"configJson", config.dump()},
                 {"configVersion", 1},
                 {"modelUrl", "/fern-wick/accessories/" + ids + "/model?version=" + std::string(version)}});
            if (it.contains("description") && it["description"].is_string())
                data_.accessories.back()["description"] = it["description"];
            // An item that is not owned gets a plan to buy it, permanent for 30 points.
            if (!owned)
                data_.accessories.back()["purchasePlans"] = json::array(
                    {{{"key", "permanent"}, {"type", "permanent"}, {"pricePoints", 30}, {"enabled", true}}});
            // The package is stored under the id as text, the same id that stands in modelUrl. The
            // entry is named after the style, or "model" without one.
            data_.accessory_packages[ids] = zip_package("models/" + it.value("style", "model") + ".glb", bytes);
            added.push_back(id);
        }
        // The answer lists the new ids in order, such as [900,901]. Items that are not objects
        // were skipped and have none.
        res.set_content(added.dump(), "application/json");
    });
    // {chunkSize, chunkDelayMs}: how the downloads (products, accessory models) are sent
    server.Post("/__double/downloads", [this](const httplib::Request& req, httplib::Response& res) {
        json spec = json::parse(req.body, nullptr, false);
        if (!spec.is_object()) {
            res.status = 400;
            return;
        }
        std::lock_guard lock(data_.mutex);
        // A field left out goes back to 0, so an empty object ends the pacing.
        data_.download_shape.chunk_size = spec.value("chunkSize", std::size_t(0));
        data_.download_shape.chunk_delay = std::chrono::milliseconds(spec.value("chunkDelayMs", 0));
        res.set_content("{}", "application/json");
    });
    server.Post("/__double/fault", [this](const httplib::Request& req, httplib::Response& res) {
        json spec = json::parse(req.body, nullptr, false);
        if (!spec.is_object() || !spec.contains("route")) {
            res.status = 400;
            return;
        }
        static const std::map<std::string, FaultKind> kinds = {{"codeAsText", FaultKind::CodeAsText},
                                                               {"httpError", FaultKind::HttpError},
                                                               {"emptyBody", FaultKind::EmptyBody},
                                                               {"notJson", FaultKind::NotJson},
                                                               {"stall", FaultKind::Stall}};
        std::string kind = spec.value("kind", "");
        // "none" takes the fault off this one route. It locks here because it touches faults_
        // directly, while set_fault() below locks for itself.
        if (kind == "none") {
            std::lock_guard lock(mutex_);
            faults_.erase(spec["route"].get<std::string>());
        } else if (auto found = kinds.find(kind); found != kinds.end()) {
            Fault fault;
            fault.kind = found->second;
            fault.status = spec.value("status", 500);
            // Without a message in the request the default of Fault stays.
            fault.message = spec.value("message", fault.message);
            fault.delay = std::chrono::milliseconds(spec.value("delayMs", 0));
            fault.once = spec.value("once", false);
            set_fault(spec["route"].get<std::string>(), fault);
        } else {
            res.status = 400;
            return;
        }
        res.set_content("{}", "application/json");
    });
    server.Post("/__double/marketing", [this](const httplib::Request& req, httplib::Response& res) {
        json scenes = json::parse(req.body, nullptr, false);
        if (!scenes.is_object()) {
            res.status = 400;
            return;
        }
        std::lock_guard lock(data_.mutex);
        // Each scene named is replaced as a whole; the others stay as they are.
        for (auto& [scene, value] : scenes.items())
            data_.marketing[scene] = value;
        res.set_content("{}", "application/json");
    });
    server.Post("/__double/releases", [this](const httplib::Request& req, httplib::Response& res) {
        json files = json::parse(req.body, nullptr, false);
        if (!files.is_object()) {
            res.status = 400;
            return;
        }
        // All values are checked before one is stored, so a bad entry does not leave half of the
        // files behind.
        for (auto& [name, content] : files.items())
            if (!content.is_string()) {
                res.status = 400;
                return;
            }
        std::lock_guard lock(data_.mutex);
        // The name is the path below the "data/" folder, exactly as release_file() looks it up. An
        // existing file of that name is replaced.
        for (auto& [name, content] : files.items())
            data_.releases[name] = content.get<std::string>();
        res.set_content("{}", "application/json");
    });
    server.Post("/__double/hold", [this](const httplib::Request& req, httplib::Response& res) {
        json spec = json::parse(req.body, nullptr, false);
        // On this non-const object [] adds a missing route as null, which is_string() then turns
        // down.
        if (!spec.is_object() || !spec["route"].is_string()) {
            res.status = 400;
            return;
        }
        // Answers at once; the hold applies to the next request for that route.
        hold_next(spec["route"].get<std::string>());
        res.set_content("{}", "application/json");
    });
    server.Post("/__double/release", [this](const httplib::Request& req, httplib::Response& res) {
        json spec = json::parse(req.body, nullptr, false);
        if (!spec.is_object() || !spec["route"].is_string()) {
            res.status = 400;
            return;
        }
        release(spec["route"].get<std::string>());
        res.set_content("{}", "application/json");
    });
}

}  // namespace fw::testing
