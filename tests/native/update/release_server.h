// A loopback stand-in for the maker's server as the updater sees it: the
// marketing answer in its envelope, and per version the release folder
// (latest.json, the full installer, the delta patch). Each file can be served
// with a length or chunked without one. Listens on an ephemeral port.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/json.h"

namespace fw::test_update {

class ReleaseServer {
public:
    struct File {
        std::string bytes;
        bool chunked = false;  // no Content-Length
        int status = 200;
    };

    ReleaseServer() {
        server_.Get(R"(/server-api/c/desktop-marketing/active)", [this](const httplib::Request& req,
                                                                        httplib::Response& res) {
            std::lock_guard lock(mutex_);
            last_marketing_query_ = req.get_param_value("appVersion");
            // The 200 here is a field of the JSON envelope, apart from the HTTP status.
            res.set_content(json{{"code", 200}, {"message", "ok"}, {"body", marketing_}}.dump(), "application/json");
        });
        // The group also matches slashes, so the key is the whole rest of the path, such as
        // "1.2.0/latest.json".
        server_.Get(R"(/server-api/data/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            File file;
            {
                std::lock_guard lock(mutex_);
                // Counted before the lookup, so requests that end in a 404 show up in hits() too.
                ++hits_[req.matches[1]];
                auto it = files_.find(req.matches[1]);
                if (it == files_.end()) {
                    res.status = 404;
                    return;
                }
                // A copy, so the lock is free before the body is prepared and a later put() cannot
                // change a reply under way.
                file = it->second;
            }
            res.status = file.status;
            if (!file.chunked) {
                res.set_content(file.bytes, "application/octet-stream");
                return;
            }
            // The provider runs after this handler has returned, so the lambda has to share
            // ownership of the bytes.
            auto shared = std::make_shared<std::string>(std::move(file.bytes));
            res.set_chunked_content_provider("application/octet-stream",
                                             [shared](size_t offset, httplib::DataSink& sink) {
                                                 if (offset < shared->size()) {
                                                     // Offset is what has been sent so far. A file of
                                                     // 150000 bytes goes out as 65536, 65536 and 18928,
                                                     // and the call after that ends the stream.
                                                     size_t n = std::min<size_t>(65536, shared->size() - offset);
                                                     sink.write(shared->data() + offset, n);
                                                 } else {
                                                     sink.done();
                                                 }
                                                 return true;
                                             });
        });
        // one request per connection: stopping never waits on an idle kept-alive one
        server_.set_keep_alive_max_count(1);
        // Binding happens before the thread starts, so port_ is set before anyone can read it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ReleaseServer() {
        // listen_after_bind returns only after stop, so the join has to come second.
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string api_base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/server-api/c"; }
    std::string channel(const std::string& version) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/server-api/data/" + version + "/";
    }

    void set_marketing(json body) {
        std::lock_guard lock(mutex_);
        marketing_ = std::move(body);
    }
    // path below /server-api/data/, e.g. "1.2.0/latest.json"
    void put(const std::string& path, File file) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(file);
    }
    int hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    std::string last_marketing_query() const {
        std::lock_guard lock(mutex_);
        return last_marketing_query_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    // An empty object rather than null: this is the answer's body until set_marketing is called.
    json marketing_ = json::object();
    std::map<std::string, File> files_;
    std::map<std::string, int> hits_;
    std::string last_marketing_query_;
};

}  // namespace fw::test_update
