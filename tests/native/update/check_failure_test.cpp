// A check that cannot reach the server, or gets nonsense back, tells the user
// what happened in the page's words: the update command against a closed
// port, a server that never answers, one that hangs up or speaks no HTTP, and
// bad release files. libcurl's own English goes to the error stream only.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <curl/curl.h>
#include <thread>

#include "api/client.h"
#include "api/envelope.h"
#include "api/transfer_failure.h"
#include "commands/command_fixture.h"
#include "services/update/pending.h"
#include "services/update/updater.h"
#include "support/server_double/server_double.h"
#include "update_test_support.h"

namespace fw::services::update {
namespace {

using namespace std::chrono_literals;

// A loopback listening socket on an ephemeral port. `serve` (run for each
// connection it takes) decides what the peer hears; without it, connections
// wait in the backlog and are never answered.
class RawServer {
public:
    explicit RawServer(std::function<void(int)> serve = {}) : serve_(std::move(serve)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 8);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (serve_)
            thread_ = std::thread([this] {
                while (!stopping_) {
                    int peer = accept(fd_, nullptr, nullptr);
                    if (peer < 0) return;
                    if (!stopping_) serve_(peer);
                    close(peer);
                }
            });
    }
    ~RawServer() { stop(); }
    void stop() {
        if (fd_ < 0) return;
        stopping_ = true;
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/server-api/c"; }

private:
    std::function<void(int)> serve_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Reads the request's head, so that a reply is not taken for a reset.
void read_request(int peer) {
    char buffer[4096];
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(peer, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
}

class CheckFailureTest : public fw::test::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        state.put(std::make_shared<Pending>());
        ASSERT_TRUE(store->patch_section("app", {{"autoUpdate", false}}));
    }
    void TearDown() override { state.put(std::shared_ptr<api::ApiState>()); }

    // The API state pointed at base_url, with the given time limit per request.
    void use_server(const std::string& base_url, std::chrono::milliseconds timeout = api::kRequestTimeout) {
        api::ApiOptions options;
        options.args = {"--api-env=local"};
        options.base_url = base_url;
        options.key_file = keys.path() / "session.key";
        options.timeout = timeout;
        auto opened = api::init_api_state(data.root(), options);
        ASSERT_TRUE(opened) << opened.error();
        state.put(*opened);
    }

    fw::test_update::TempDir keys;
};

// What the check answers and what went to the error stream.
struct Outcome {
    std::string error;
    std::string log;
};

TEST_F(CheckFailureTest, EachFailureKindIsToldInThePagesWords) {
    const int closed_port = [] {
        RawServer gone;
        return gone.port();
    }();
    RawServer silent;  // takes connections into its backlog and never answers
    RawServer hangs_up([](int peer) { read_request(peer); });
    RawServer not_http([](int peer) {
        read_request(peer);
        const char reply[] = "hello there\r\n\r\n";
        (void)send(peer, reply, sizeof reply - 1, MSG_NOSIGNAL);
    });

    struct Case {
        const char* name;
        std::string base_url;
        std::chrono::milliseconds timeout;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a closed port", "http://127.0.0.1:" + std::to_string(closed_port) + "/server-api/c", api::kRequestTimeout,
         api::kServerUnreachable},
        {"a server that never answers", silent.base_url(), 400ms, api::kServerTimedOut},
        {"a server that hangs up without a word", hangs_up.base_url(), api::kRequestTimeout, api::kBadServerReply},
        {"a server that speaks no HTTP", not_http.base_url(), api::kRequestTimeout, api::kBadServerReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_server(c.base_url, c.timeout);
        ::testing::internal::CaptureStderr();
        auto checked = call("update", {{"action", "check"}});
        Outcome out{error_of(checked), ::testing::internal::GetCapturedStderr()};
        EXPECT_EQ(out.error, c.expected);
        // libcurl's words and its code are kept for whoever reads the log
        EXPECT_NE(out.log.find("网络请求失败（" + c.base_url + "/desktop-marketing/active）："), std::string::npos)
            << out.log;
        EXPECT_NE(out.log.find("libcurl "), std::string::npos) << out.log;
        EXPECT_EQ(out.log.find("appVersion"), std::string::npos) << "the query stays out of the log: " << out.log;
    }
}

// The release files come from the same server: a manifest that is no JSON
// or is missing, and a marketing answer that is no JSON.
TEST_F(CheckFailureTest, BadRepliesOfTheServerAreToldInThePagesWords) {
    fw::testing::ServerDouble server;
    ASSERT_TRUE(server.start());
    use_server(server.base_url());
    const std::string manifest =
        "http://127.0.0.1:" + std::to_string(server.port()) + "/server-api/data/1.2.0/latest.json";

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string expected;
        std::string logged;  // a part of the error stream's line, or empty
    };
    const std::vector<Case> cases = {
        {"a manifest that is no JSON",
         [&] {
             server.data().marketing = {{"version_update", {{"version", "1.2.0"}}}};
             server.data().releases["1.2.0/latest.json"] = "<html>nicht gefunden</html>";
         },
         manifest + " 不是有效的更新清单：内容无法解析", manifest + " 不是有效的更新清单：["},
        {"no manifest at all",
         [&] {
             server.data().marketing = {{"version_update", {{"version", "1.2.0"}}}};
             server.data().releases.clear();
         },
         "HTTP 状态错误 404：" + manifest, ""},
        {"an announced version that is no version",
         [&] {
             server.data().marketing = {{"version_update", {{"version", "1.2"}}}};
         },
         kBadAnnouncedVersion, std::string(kBadAnnouncedVersion) + "：invalid version"},
        {"a marketing answer that is no JSON",
         [&] {
             server.data().marketing = {{"version_update", {{"version", "1.2.0"}}}};
             server.set_fault("/desktop-marketing/active", {.kind = fw::testing::FaultKind::NotJson});
         },
         api::kRequestFailed, "接口响应无法解析"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(server.data().mutex);
            c.arrange();
        }
        ::testing::internal::CaptureStderr();
        auto checked = call("update", {{"action", "check"}});
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(error_of(checked), c.expected);
        if (!c.logged.empty()) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    state.put(std::shared_ptr<api::ApiState>());
    server.stop();
}

// The reasons follow libcurl's code (and the system's error number of the
// connection), never its text.
TEST(TransferFailure, ClassifiesByCodeAndSystemError) {
    struct Case {
        CURLcode code;
        long os_error;
        api::TransferFailure kind;
    };
    const Case cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, 0, api::TransferFailure::NoNetwork},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, api::TransferFailure::NoNetwork},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, api::TransferFailure::NoNetwork},
        {CURLE_COULDNT_CONNECT, ENETDOWN, api::TransferFailure::NoNetwork},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, api::TransferFailure::Unreachable},
        {CURLE_COULDNT_CONNECT, EHOSTUNREACH, api::TransferFailure::Unreachable},
        {CURLE_OPERATION_TIMEDOUT, 0, api::TransferFailure::TimedOut},
        {CURLE_PEER_FAILED_VERIFICATION, 0, api::TransferFailure::Insecure},
        {CURLE_SSL_CONNECT_ERROR, 0, api::TransferFailure::Insecure},
        {CURLE_GOT_NOTHING, 0, api::TransferFailure::BadReply},
        {CURLE_RECV_ERROR, ECONNRESET, api::TransferFailure::BadReply},
        {CURLE_WEIRD_SERVER_REPLY, 0, api::TransferFailure::BadReply},
        {CURLE_BAD_CONTENT_ENCODING, 0, api::TransferFailure::BadReply},
        {CURLE_FAILED_INIT, 0, api::TransferFailure::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(curl_easy_strerror(c.code));
        EXPECT_EQ(api::classify_transfer_failure(c.code, c.os_error), c.kind);
    }
    EXPECT_STREQ(api::transfer_failure_text(api::TransferFailure::NoNetwork), api::kNoNetwork);
    EXPECT_STREQ(api::transfer_failure_text(api::TransferFailure::Other), api::kTransferFailed);
}

}  // namespace
}  // namespace fw::services::update
