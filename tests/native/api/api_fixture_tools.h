// Small helpers for the API tests: a temporary folder, whole-file reads and
// writes, and running an outside tool (zip, 7z) that must succeed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fw::api::test {

// Helpers for tests that build files and archives on disk. A TempFolder owns a randomly named
// directory and removes it with its contents when it goes out of scope; tests write inputs there,
// run a tool over them and read the result back whole.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("fernwick-api-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error code form does not throw, which matters in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void run(const char* command) {
    std::string line = std::string(command) + " >/dev/null 2>&1";
    // A fatal assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
}

// The standard output of a command.
inline std::string output_of(const std::string& command) {
    // Stays empty if the command cannot be started; its exit status is not looked at.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

}  // namespace fw::api::test
