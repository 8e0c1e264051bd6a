// A deliberately plain HTTP/1.1 client for the endpoint tests: it sends the
// exact request given (headers included, nothing added) and reads the answer
// until the server closes, so Host, Origin and Content-Type are under the
// test's control.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fw::mcp::test {

struct RawResponse {
    int status = 0;  // 0 when nothing readable came back
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

inline RawResponse raw_request(int port, const std::string& method, const std::string& path,
                               const std::vector<std::pair<std::string, std::string>>& headers,
                               const std::string& body = "") {
    RawResponse out;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return out;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return out;
    }
    std::string request = method + " " + path + " HTTP/1.1\r\n";
    for (auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    if (!body.empty() || (method != "GET" && method != "HEAD")) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n";
    request += body;
    std::size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may refuse before reading everything
        sent += static_cast<std::size_t>(n);
    }
    std::string raw;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);

    auto head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos || raw.size() < 12) return out;
    out.status = std::stoi(raw.substr(9, 3));
    std::size_t line = raw.find("\r\n") + 2;
    while (line < head_end) {
        auto next = raw.find("\r\n", line);
        auto colon = raw.find(':', line);
        if (colon != std::string::npos && colon < next) {
            std::string name = raw.substr(line, colon - line);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = raw.substr(colon + 1, next - colon - 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            out.headers[name] = value;
        }
        line = next + 2;
    }
    out.body = raw.substr(head_end + 4);
    return out;
}

}  // namespace fw::mcp::test
