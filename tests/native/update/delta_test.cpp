// The delta package applier against the fixtures that
// fixtures/make_delta_fixtures.py writes (one patch per case and the expected
// outcome of each in cases.json).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "core/json.h"
#include "services/update/delta.h"
#include "services/update/digest.h"
#include "update_test_support.h"

namespace fw::services::update {
namespace {

using namespace fw::test_update;

// Runs apply_delta over recorded patches and over hand-built ones, and pins down which of two
// kinds of error each bad input gives: kInvalidDelta for a stream that reads well but breaks the
// format's rules, the gzip reader's own text for one that is broken or ends early. The recorded
// cases come from files that share one base, old.bin. The hand-built ones are put together by
// u32le and gzip and run in a child process with little memory, measured by address_space.
const fs::path kFixtures = fs::path(FW_SOURCE_DIR) / "tests/native/update/fixtures/delta";

TEST(Delta, FixtureCases) {
    const std::string old_bytes = read_file(kFixtures / "old.bin");
    ASSERT_EQ(old_bytes.size(), 4096u);
    const json cases = json::parse(read_file(kFixtures / "cases.json"));
    // An empty or cut-down case list would let the loop below pass without testing much.
    ASSERT_GE(cases.size(), 15u);
    for (const auto& c : cases) {
        const std::string name = c["name"];
        SCOPED_TRACE(name);
        const std::string patch = read_file(kFixtures / (name + ".patch"));
        auto result = apply_delta(old_bytes, patch);
        const std::string expect = c["expect"];
        if (expect == "ok") {
            ASSERT_TRUE(result.has_value()) << result.error();
            EXPECT_EQ(result->size(), c["size"].get<std::size_t>());
            // The hash proves the content; the size check before it only makes a wrong length
            // easier to read in the output.
            EXPECT_EQ(sha256_hex(*result), c["sha256"].get<std::string>());
        } else if (expect == "invalid") {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), kInvalidDelta);
        } else {
            // a broken or short stream answers the gzip reader's own text
            ASSERT_FALSE(result.has_value());
            EXPECT_NE(result.error(), kInvalidDelta);
            EXPECT_NE(result.error().find("gzip"), std::string::npos) << result.error();
        }
    }
}

TEST(Delta, CopiesNeedTheOldBytes) {
    // the same patch that rebuilds from the real base fails on a shorter one
    const std::string patch = read_file(kFixtures / "copy-256-at-end.patch");
    const std::string old_bytes = read_file(kFixtures / "old.bin");
    EXPECT_TRUE(apply_delta(old_bytes, patch).has_value());
    // One byte short of 256: since a copy of fewer than 256 bytes is invalid too, no copy at all
    // can be met from this base.
    auto shorter = apply_delta(std::string_view(old_bytes).substr(0, 255), patch);
    ASSERT_FALSE(shorter.has_value());
    EXPECT_EQ(shorter.error(), kInvalidDelta);
}

std::string gzip(std::string_view raw) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized for the worst case, so that one deflate call with Z_FINISH takes
    // everything; total_out then cuts it to the real length.
    std::string out(deflateBound(&z, raw.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string u32le(std::uint32_t v) {
    // Lowest byte first, whatever the host's order: 256 becomes 00 01 00 00.
    return {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
}

// The process's address space in bytes.
std::size_t address_space() {
    std::size_t pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(Delta, APatchThatClaimsTheLargestOutputIsCheckedBeforeAnythingIsAllocated) {
    const std::string head = "FWD1" + u32le(kMaxDeltaOutput);
    const std::string old_bytes(4096, 'o');
    // After the header come a literal's length, its bytes, then a copy's offset and length. Offset
    // 4000 with length 256 ends at 4256, past the 4096 old bytes. The last case yields 4 + 4096 =
    // 4100 bytes, far below the declared size, and then the stream stops.
    struct Case {
        const char* name;
        std::string patch;
        bool invalid;  // else the reader's own error
    } cases[] = {
        {"ends after the header", gzip(head), false},
        {"literal longer than the output", gzip(head + u32le(kMaxDeltaOutput) + "abc"), false},
        {"literal past the declared size", gzip(head + u32le(kMaxDeltaOutput + 1u)), true},
        {"copy below 256 bytes", gzip(head + u32le(0) + u32le(0) + u32le(255)), true},
        {"copy beyond the old bytes", gzip(head + u32le(0) + u32le(4000) + u32le(256)), true},
        {"copies that end early", gzip(head + u32le(4) + "abcd" + u32le(0) + u32le(4096)), false},
    };
    // Each case runs with room for the test itself, far less than the
    // declared output: allocating it first ends the process.
    auto run_bounded = [&] {
        // RLIMIT_AS counts what is already mapped, so the 64 MiB of headroom go on top of the
        // present size.
        rlimit limit{address_space() + (64u << 20), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
        int wrong = 0;
        for (const auto& c : cases) {
            auto result = apply_delta(old_bytes, c.patch);
            const bool as_expected = !result && (c.invalid ? result.error() == kInvalidDelta
                                                           : result.error().find("gzip") != std::string::npos);
            if (!as_expected) {
                std::fprintf(stderr, "%s: %s\n", c.name, result ? "accepted" : result.error().c_str());
                ++wrong;
            }
        }
        // Leaves at once, without destructors or exit handlers. Code 1 means a wrong outcome, 3
        // that the limit could not be set.
        std::_Exit(wrong == 0 ? 0 : 1);
    };
    // EXPECT_EXIT runs the call in a child process, so the lowered limit never reaches the other
    // tests.
    EXPECT_EXIT(run_bounded(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace fw::services::update
