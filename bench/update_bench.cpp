// Updater throughput: rebuilding a 64 MiB installer from a delta package, and
// SHA-256 of a 64 MiB file (read and hashed, as the delta path does with the
// running executable) against coreutils' sha256sum on the same file in the
// same run. bench/update.sh runs it and prints the ratio.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "services/update/delta.h"
#include "services/update/digest.h"

extern char** environ;

namespace {

constexpr std::size_t kSize = 64u << 20;

const std::string& old_bytes() {
    static const std::string bytes = [] {
        std::mt19937_64 gen(42);
        std::string out(kSize, '\0');
        for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
            auto v = gen();
            std::memcpy(out.data() + i, &v, 8);
        }
        return out;
    }();
    return bytes;
}

std::string u32(std::uint32_t v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// A realistic patch: 64 KiB copies from shifted places with a short literal
// between them, gzip-compressed.
const std::string& patch() {
    static const std::string compressed = [] {
        std::string raw = "FWD1" + u32(kSize);
        std::size_t out = 0;
        std::uint32_t offset = 17;
        while (out < kSize) {
            const std::size_t remaining = kSize - out;
            if (remaining <= 32 + 256) {
                raw += u32(static_cast<std::uint32_t>(remaining)) + std::string(remaining, 'y');
                break;
            }
            raw += u32(32) + std::string(32, 'x');
            out += 32;
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(65536, kSize - out));
            if (offset + count > kSize) offset = 0;
            raw += u32(offset) + u32(count);
            offset += count + 5;
            out += count;
        }
        z_stream s{};
        deflateInit2(&s, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string gz(deflateBound(&s, raw.size()), '\0');
        s.next_in = reinterpret_cast<Bytef*>(raw.data());
        s.avail_in = static_cast<uInt>(raw.size());
        s.next_out = reinterpret_cast<Bytef*>(gz.data());
        s.avail_out = static_cast<uInt>(gz.size());
        deflate(&s, Z_FINISH);
        gz.resize(s.total_out);
        deflateEnd(&s);
        return gz;
    }();
    return compressed;
}

const std::filesystem::path& sample_file() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("fw-update-bench-" + std::to_string(::getpid()) + ".bin");
        std::ofstream(p, std::ios::binary).write(old_bytes().data(), static_cast<std::streamsize>(old_bytes().size()));
        std::atexit([] { std::filesystem::remove(sample_file()); });
        return p;
    }();
    return path;
}

void BM_ApplyDelta(benchmark::State& state) {
    const auto& base = old_bytes();
    const auto& p = patch();
    for (auto _ : state) {
        auto out = fw::services::update::apply_delta(base, p);
        if (!out || out->size() != kSize) state.SkipWithError("apply_delta failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Sha256File(benchmark::State& state) {
    const auto& path = sample_file();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(kSize, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(kSize));
        benchmark::DoNotOptimize(fw::services::update::sha256_hex(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Sha256sumTool(benchmark::State& state) {
    const std::string path = sample_file().string();
    for (auto _ : state) {
        pid_t pid;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("sha256sum"), const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawnp(&pid, "sha256sum", &actions, nullptr, argv, environ) != 0) state.SkipWithError("no sha256sum");
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

}  // namespace

BENCHMARK(BM_ApplyDelta)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256sumTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
