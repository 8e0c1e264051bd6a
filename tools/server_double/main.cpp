// fernwick_server_double: the local stand-in for the maker's API server, for
// trying FernWick offline (`FernWick --api-env local`) and for end-to-end
// tests. Serves http://127.0.0.1:10001/server-api/c until SIGINT or SIGTERM;
// tests steer it through /__double/... (see server_double.h). It serves the
// whole shop catalogue (shop_routes.cpp).
//
//   fernwick_server_double [--host 127.0.0.1] [--port 10001] [--prefix /server-api/c] [--models DIR] [--covers DIR]
//   fernwick_server_double [--models DIR] --write-cover-sources DIR
// --models: the generated accessory models (tools/accessorygen); --covers: the
// catalogue's painted covers (tools/coverart); the build's own by default.
// --write-cover-sources writes what the covers are painted from and ends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/prctl.h>

#include "support/server_double/server_double.h"

int main(int argc, char** argv) {
    fw::testing::ServerDouble::Options options;
    options.port = 10001;
    options.control = true;
    options.shop = true;
#ifdef FW_ACCESSORY_MODELS_DIR
    options.models_dir = FW_ACCESSORY_MODELS_DIR;
#endif
#ifdef FW_STORE_COVERS_DIR
    options.covers_dir = FW_STORE_COVERS_DIR;
#endif
    std::string cover_sources;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--host")
            options.host = next();
        else if (arg == "--port")
            options.port = std::atoi(next().c_str());
        else if (arg == "--prefix")
            options.prefix = next();
        else if (arg == "--models")
            options.models_dir = next();
        else if (arg == "--covers")
            options.covers_dir = next();
        else if (arg == "--write-cover-sources")
            cover_sources = next();
        else {
            std::fprintf(stderr,
                         "usage: %s [--host H] [--port P] [--prefix /server-api/c] [--models DIR] [--covers DIR]\n"
                         "       %s [--models DIR] --write-cover-sources DIR\n",
                         argv[0], argv[0]);
            return 2;
        }
    }

    if (!cover_sources.empty()) {
        options.covers_dir.clear();
        fw::testing::ServerDouble double_data(options);
        if (auto written = fw::testing::write_cover_sources(double_data.data(), cover_sources); !written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            return 1;
        }
        return 0;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server's threads start
    // It ends with the process that started it: a test file ended on its
    // time limit runs no after hook, and a double left behind would hold the port.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    fw::testing::ServerDouble server(options);
    if (auto started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }
    std::printf("server double listening on %s\n", server.base_url().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
