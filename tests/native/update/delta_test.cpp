// The delta package applier against the fixtures that
// fixtures/make_delta_fixtures.py writes (one patch per case and the expected
// outcome of each in cases.json).
#include <gtest/gtest.h>

#include "core/json.h"
#include "services/update/delta.h"
#include "services/update/digest.h"
#include "update_test_support.h"

namespace fw::services::update {
namespace {

using namespace fw::test_update;

const fs::path kFixtures = fs::path(FW_SOURCE_DIR) / "tests/native/update/fixtures/delta";

TEST(Delta, FixtureCases) {
    const std::string old_bytes = read_file(kFixtures / "old.bin");
    ASSERT_EQ(old_bytes.size(), 4096u);
    const json cases = json::parse(read_file(kFixtures / "cases.json"));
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
    auto shorter = apply_delta(std::string_view(old_bytes).substr(0, 255), patch);
    ASSERT_FALSE(shorter.has_value());
    EXPECT_EQ(shorter.error(), kInvalidDelta);
}

}  // namespace
}  // namespace fw::services::update
