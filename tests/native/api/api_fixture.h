// A temporary data directory, a per-user key outside it, a running server
// double on an ephemeral port, and an ApiState pointed at that double.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "api/client.h"
#include "support/server_double/server_double.h"

namespace fw::api::test {

// Gives each API test its own folder tree and server double, so state on disk does not carry over
// from one test to the next. SetUp fills in the paths and starts the double; only then can
// options() read its address and open() build an ApiState on it. The folder name holds two random
// numbers, which keeps parallel runs apart.
inline std::filesystem::path make_temp_dir(const char* tag) {
    std::random_device random;
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("fernwick-") + tag + "-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class ApiFixture : public ::testing::Test {
protected:
    ApiFixture() = default;
    explicit ApiFixture(fw::testing::ServerDouble::Options double_options) : server(std::move(double_options)) {}

    void SetUp() override {
        root = make_temp_dir("api");
        data_dir = root / "data";
        key_file = root / "keys" / "session.key";
        // Only the data folder is made; the key's folder does not exist yet when a test begins.
        std::filesystem::create_directories(data_dir);
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        // The double stops before its files go. Removal reports through the error code, so a
        // leftover file does not throw out of the teardown.
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    ApiOptions options(std::vector<std::string> args = {"--api-env", "local"}) {
        ApiOptions out;
        out.args = std::move(args);
        out.base_url = server.base_url();
        out.key_file = key_file;
        return out;
    }

    // A failure is recorded but not fatal, and gives a null pointer, so callers assert on the
    // result before using it.
    std::shared_ptr<ApiState> open(ApiOptions opts) {
        auto api = init_api_state(data_dir, opts);
        EXPECT_TRUE(api) << (api ? "" : api.error());
        return api ? *api : nullptr;
    }
    std::shared_ptr<ApiState> open() { return open(options()); }

    std::filesystem::path root, data_dir, key_file;
    fw::testing::ServerDouble server;
};

}  // namespace fw::api::test
