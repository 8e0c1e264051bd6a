// fernwick_page_server: serves the embedded asset table over loopback HTTP
// with the page scheme's rules, so pages can be opened in a plain browser
// (the browser tests do). A navigation is a request whose Sec-Fetch-Mode is
// "navigate"; any other mode is a sub-resource; no header means unknown.
//
//   fernwick_page_server [--host 127.0.0.1] [--port 0]
//
// Prints "listening on http://HOST:PORT" once it accepts connections.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/assets/page_scheme.h"

using namespace fw::app::assets;

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--host")
            host = argv[i + 1];
        else if (flag == "--port")
            port = std::atoi(argv[i + 1]);
        else {
            std::cerr << "fernwick_page_server: unknown option " << flag << "\n";
            return 2;
        }
    }

    const AssetTable& table = embedded_assets();
    httplib::Server server;
    server.Get(R"(/.*)", [&](const httplib::Request& request, httplib::Response& response) {
        RequestKind kind = RequestKind::unknown;
        if (request.has_header("Sec-Fetch-Mode"))
            kind = request.get_header_value("Sec-Fetch-Mode") == "navigate" ? RequestKind::navigation
                                                                            : RequestKind::subresource;
        PageResponse page = serve_page(table, request.path, kind);
        response.status = page.status;
        if (!page.content_policy.empty()) response.set_header("Content-Security-Policy", page.content_policy);
        response.set_header("Cache-Control", "no-store");
        response.set_content(std::move(page.body), page.content_type());
    });

    int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "fernwick_page_server: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    std::cout << "listening on http://" << host << ":" << bound << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
