// The pet window opened at start-up, before the main page runs: only when the
// stored section says the pet comes on, hidden and not live, and the main
// page's first `display` turns it into the live pet without a reload.
#include "windows/overlay/pet_window.h"
#include "windows/overlay_fixture.h"

using namespace fw;

namespace {

struct PetStart : test::OverlayFixture {
    // Skips the main page: the stored section goes straight to the start-up function, as no
    // `display` has been called yet.
    Status open_at_start(const json& section, bool from_autostart = false) {
        return windows::overlay::open_pet_at_start(shell, *overlays, section, from_autostart);
    }
};

TEST_F(PetStart, OpensOnlyWhenTheStoredPetComesOn) {
    struct Case {
        json section;
        bool from_autostart;
        bool opens;
    };
    // The way the app was started picks the flag: `autoStart` decides after an autostart,
    // `enabled` otherwise, and the other one is ignored. A text "true", a missing flag and a
    // section that is no object all count as off.
    const Case cases[] = {
        {{{"enabled", true}}, false, true},
        {{{"enabled", false}, {"autoStart", true}}, false, false},
        {{{"enabled", "true"}}, false, false},
        {{{"enabled", true}, {"autoStart", false}}, true, false},
        {{{"enabled", false}, {"autoStart", true}}, true, true},
        {json::object(), false, false},
        {nullptr, false, false},
        {json::array({true}), false, false},
    };
    for (const auto& c : cases) {
        // Leaving the pet closed is a success too; whether it opened shows only in the window.
        ASSERT_TRUE(open_at_start(c.section, c.from_autostart)) << c.section.dump();
        auto pet = shell.window("pet");
        EXPECT_EQ(bool(pet), c.opens) << c.section.dump() << " autostart " << c.from_autostart;
        // The rows share one fixture and an existing window is left alone, so without this
        // clean-up an earlier row's pet would decide the later rows.
        if (pet) ASSERT_TRUE(pet->destroy());
        overlays->pet_options.set(nullptr);
    }
}

TEST_F(PetStart, TheWindowIsHiddenNotLiveAndCarriesTheStoredSection) {
    ASSERT_TRUE(open_at_start({{"enabled", true}, {"petType", "fox"}, {"overallScale", 1.5}, {"tailScale", 1}}));
    auto pet = shell.window("pet");
    ASSERT_TRUE(pet);
    // `fox` falls back to `cat`, both in the address and in the stored options below.
    EXPECT_EQ(pet->options.url, "pages/pets/cat/desktop/cat-desktop.html?petType=cat");
    EXPECT_FALSE(pet->visible);
    EXPECT_TRUE(pet->options.ignore_cursor_events);
    // The window is 420 wide at scale 1, so an overall scale of 1.5 gives 420 * 1.5 = 630.
    EXPECT_DOUBLE_EQ(pet->options.width, 630);
    // 1920 - (630 + 16), 1040 - (540 + 16)
    EXPECT_EQ(pet->position, (shell::PhysicalPosition{1274, 484}));
    EXPECT_FALSE(overlays->pet_alive);
    // `enabled` is false although the section says true: it turns true only with the main page's
    // `display`. The absent hat setting is kept as null, and revisions start at 1.
    EXPECT_EQ(overlays->pet_options.get(), (json{{"enabled", false},
                                                 {"petType", "cat"},
                                                 {"overallScale", 1.5},
                                                 {"tailScale", 1},
                                                 {"santaHat", nullptr},
                                                 {"startupRevision", 1}}));
    // Not live: the page cannot show itself before the main page asks.
    EXPECT_EQ(*overlay("pet", "show", 1), nullptr);
    EXPECT_FALSE(pet->visible);
    EXPECT_EQ(*overlay("pet", "init"), overlays->pet_options.get());
}

TEST_F(PetStart, TheMainPagesDisplayFindsItAndOnlyHasItShown) {
    ASSERT_TRUE(open_at_start({{"enabled", true}, {"petType", "dog"}, {"showSantaHat", true}}));
    auto pet = shell.window("pet");
    ASSERT_TRUE(pet);
    EXPECT_EQ(pet->options.url, "pages/pets/cat/desktop/cat-desktop.html?petType=dog");
    // Drops the operations of the start-up opening, so that the loop below judges only what
    // `display` does.
    shell.clear_operations();

    ASSERT_TRUE(show_pet({{"petType", "dog"}, {"showSantaHat", true}, {"overallScale", 1}}));
    EXPECT_EQ(shell.window("pet"), pet) << "the same window";
    EXPECT_TRUE(overlays->pet_alive);
    // Operations are recorded as text, so searching for the name finds a navigation or a hide
    // whatever its arguments are.
    for (const auto& op : shell.operations()) {
        EXPECT_EQ(op.find("pet.navigate"), std::string::npos) << op;
        EXPECT_EQ(op.find("pet.hide"), std::string::npos) << op;
    }
    auto sent = events("options");
    ASSERT_EQ(sent.size(), 1u);
    // `display` counts the revision on from the 1 of the start-up options. That makes the page's
    // later `ready` and `show` with 1 out of date.
    EXPECT_EQ(sent[0].payload["startupRevision"], 2);
    EXPECT_EQ(sent[0].payload["enabled"], true);
    // The page that prepared the start-up options is told the current ones…
    shell.clear_operations();
    ASSERT_TRUE(overlay("pet", "ready", 1));
    EXPECT_EQ(events("options").size(), 1u);
    // …and only the current revision shows it.
    EXPECT_EQ(*overlay("pet", "show", 1), nullptr);
    EXPECT_EQ(*overlay("pet", "show", 2), true);
    EXPECT_TRUE(pet->visible);
}

TEST_F(PetStart, AFailingPageBeforeTheMainPageIsClosedQuietlyAndOpenedAgain) {
    ASSERT_TRUE(open_at_start({{"enabled", true}}));
    // The report closes the window whether or not the pet is live; being live decides only whether
    // an `overlay-error` is sent.
    ASSERT_TRUE(overlay("pet", "failed", json{{"message", "no WebGL"}, {"revision", 1}}));
    EXPECT_FALSE(shell.window("pet"));
    EXPECT_TRUE(events("overlay-error").empty()) << "nothing to tell while the pet is not on";

    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    ASSERT_TRUE(shell.window("pet")) << "the main page's display opens a new window";
    EXPECT_TRUE(overlays->pet_alive);
    // The same failure with the pet live is told once. The revision is 2 because the second
    // opening counts on from the first.
    ASSERT_TRUE(overlay("pet", "failed", json{{"message", "no WebGL"}, {"revision", 2}}));
    EXPECT_FALSE(shell.window("pet"));
    ASSERT_EQ(events("overlay-error").size(), 1u);
}

TEST_F(PetStart, AnExistingWindowIsLeftAlone) {
    ASSERT_TRUE(show_pet({{"petType", "cat"}}));
    auto before = overlays->pet_options.get();
    shell.clear_operations();
    // Even another pet type changes nothing here: the live cat keeps its options, and the shell is
    // not asked for anything.
    ASSERT_TRUE(open_at_start({{"enabled", true}, {"petType", "dog"}}));
    EXPECT_EQ(overlays->pet_options.get(), before);
    EXPECT_TRUE(overlays->pet_alive);
    EXPECT_TRUE(shell.operations().empty());
}

TEST_F(PetStart, AWindowThatCannotBeCreatedIsAnError) {
    // The shell's error text comes back unchanged, and the pet must not be left marked as live
    // without a window.
    shell.fail_create_window = "no window";
    auto opened = open_at_start({{"enabled", true}});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "no window");
    EXPECT_FALSE(overlays->pet_alive);
}

}  // namespace
