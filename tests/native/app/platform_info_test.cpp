#include <gtest/gtest.h>

#include <algorithm>

#include "app/setup.h"

using namespace fw;

namespace {
bool lists(const json& features, const char* name) {
    return std::find(features.begin(), features.end(), json(name)) != features.end();
}
}  // namespace

// The pet page gates its idle window steps on "window-play": it is reported
// wherever the window list that window play reads ("surfaces") is.
TEST(PlatformInfo, ReportsWindowPlayWithTheWindowList) {
    json info = app::platform_info();
    ASSERT_TRUE(info.contains("features"));
    const json& features = info["features"];
    ASSERT_TRUE(features.is_array());
    for (const char* name : {"raw-input", "hotkey", "autostart", "surfaces"})
        EXPECT_TRUE(lists(features, name)) << name;
    EXPECT_EQ(lists(features, "window-play"), lists(features, "surfaces"));
#ifndef _WIN32
    EXPECT_EQ(info["os"], "linux");
#endif
}
