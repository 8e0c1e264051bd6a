// A deliberately plain HTTP/1.1 client for the endpoint tests: it sends the
// exact request given (headers included, nothing added) and reads the answer
// until the server closes, so Host, Origin and Content-Type are under the
// test's control.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/time.h>

#include <chrono>
#include <map>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

namespace fw::mcp::test {

struct RawResponse {
    int status = 0;                              // 0 when nothing readable came back
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

// A connected loopback socket, or -1. Reads give up after `recv_timeout`, so
// a server that never answers fails the test instead of hanging it.
inline int raw_connect(int port, std::chrono::milliseconds recv_timeout = std::chrono::seconds(30)) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    timeval tv{static_cast<time_t>(recv_timeout.count() / 1000),
               static_cast<suseconds_t>(recv_timeout.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends what it can of `bytes` (the server may stop reading); answers how
// much went out.
inline std::size_t raw_send(int fd, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

// Everything the server sends until it closes (or the read times out).
inline std::string raw_read_all(int fd) {
    std::string raw;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    return raw;
}

// The first answer in `raw`, its body taken by Content-Length when given.
inline RawResponse parse_response(const std::string& raw) {
    RawResponse out;
    auto head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos || raw.size() < 12) return out;
    out.status = std::stoi(raw.substr(9, 3));
    std::size_t line = raw.find("\r\n") + 2;
    while (line < head_end) {
        auto next = raw.find("\r\n", line);
        auto colon = raw.find(':', line);
        if (colon != std::string::npos && colon < next) {
            std::string name = raw.substr(line, colon - line);
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = raw.substr(colon + 1, next - colon - 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            out.headers[name] = value;
        }
        line = next + 2;
    }
    out.body = raw.substr(head_end + 4);
    if (auto length = out.headers.find("content-length"); length != out.headers.end())
        out.body = out.body.substr(0, std::stoul(length->second));
    return out;
}

// Sends `bytes` as they are and reads the answer until the server closes.
inline RawResponse raw_exchange(int port, std::string_view bytes) {
    int fd = raw_connect(port);
    if (fd < 0) return {};
    raw_send(fd, bytes);
    std::string raw = raw_read_all(fd);
    ::close(fd);
    return parse_response(raw);
}

inline RawResponse raw_request(int port, const std::string& method, const std::string& path,
                               const std::vector<std::pair<std::string, std::string>>& headers,
                               const std::string& body = "") {
    std::string request = method + " " + path + " HTTP/1.1\r\n";
    for (auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    if (!body.empty() || (method != "GET" && method != "HEAD"))
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n";
    request += body;
    return raw_exchange(port, request);
}

}  // namespace fw::mcp::test
