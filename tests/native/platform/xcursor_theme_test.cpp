// FernWick's Xcursor theme on disk: cursor files written with libXcursor and
// read back by it (frames, hotspots, delays, nominal size), the names of each
// role, the theme folder and its swap.
#include "platform/linux/xcursor_theme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "cursor/fixtures.h"
#include "platform/cursor/roles.h"
#include "storage/scratch.h"

namespace fw::platform::linux_ {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Scratch;

// Writes cursors and whole themes to a scratch folder and reads them back, without an X server.
// Frames come from a built animation or as one-colour pictures from this helper, pass through the
// Xcursor file writer and must return unchanged, apart from the delay of a still cursor. Themes
// are first staged beside the one in place and take effect on commit, after which either finish
// keeps them or undo brings the old one back. The legacy link is made and removed separately.
CursorImage solid(int size, std::uint32_t argb, int xhot, int yhot, std::uint32_t delay = 0) {
    CursorImage image;
    image.width = image.height = size;
    image.xhot = xhot;
    image.yhot = yhot;
    image.delay_ms = delay;
    image.pixels.assign(static_cast<std::size_t>(size) * size, argb);
    return image;
}

std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(XcursorTheme, AnAnimatedCursorFileKeepsItsStepsHotspotsAndDelays) {
    Scratch dir;
    // Three frames made by icotool, shown in the order 0 2 1 2 at their own rates.
    std::vector<Bytes> frames;
    // Hotspots differ by frame, (1,2), (2,3) and (3,4), so the order of the steps can be told from
    // the hotspots alone.
    for (int i = 0; i < 3; ++i)
        frames.push_back(test::icotool_cursor(dir, 32, 32, i + 1, i + 2, "f" + std::to_string(i)));
    Bytes seq, rate;
    for (std::uint32_t v : {0u, 2u, 1u, 2u})
        test::put32(seq, v);
    // Rates are counted in sixtieths of a second: 6 gives 100 ms, 12 gives 200, 30 gives 500 and 3
    // gives 50. They belong to the steps, so frame 2 is shown once for 200 ms and once for 50.
    for (std::uint32_t v : {6u, 12u, 30u, 3u})
        test::put32(rate, v);
    Bytes tail;
    test::riff_chunk(tail, "rate", rate);
    test::riff_chunk(tail, "seq ", seq);
    Bytes ani = test::animated_cursor(frames, tail);
    // The fixture's header names 3 steps and icon frames only: make it a sequence of 4.
    ani[12 + 8 + 8] = 4;
    // The offsets skip the 12-byte RIFF header and the 8-byte chunk header. Field 8 is the number
    // of steps and field 32 the flags, where 3 means icon frames plus a sequence. Both fit in
    // their lowest byte, so one byte each is enough.
    ani[12 + 8 + 32] = 3;

    auto steps = cursor_frames(ani, 48);
    ASSERT_TRUE(steps) << steps.error();
    ASSERT_EQ(steps->size(), 4u);
    fs::path file = dir / "wait";
    ASSERT_TRUE(write_xcursor_file(file, *steps, 48));
    auto back = read_xcursor_file(file, 24);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->size(), 4u) << "the only size there is, whatever is asked";
    int order[] = {0, 2, 1, 2};
    std::uint32_t delays[] = {100, 200, 500, 50};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& image = (*back)[i];
        EXPECT_EQ(image.width, 48);
        EXPECT_EQ(image.delay_ms, delays[i]);
        // Going from 32 to 48 pixels scales by 3/2 and integer division rounds down: frame 0 moves
        // from (1,2) to (1,3), frame 2 from (3,4) to (4,6).
        EXPECT_EQ(image.xhot, (order[i] + 1) * 3 / 2);
        EXPECT_EQ(image.yhot, (order[i] + 2) * 3 / 2);
        EXPECT_EQ(image, (*steps)[i]) << "pixels as converted";
    }

    // A still cursor carries no delay.
    ASSERT_TRUE(write_xcursor_file(dir / "still", {solid(32, 0xFF102030u, 3, 4, 250)}, 32));
    auto still = read_xcursor_file(dir / "still", 32);
    ASSERT_TRUE(still);
    EXPECT_EQ((*still)[0].delay_ms, 0u);
    EXPECT_EQ((*still)[0].pixels[5], 0xFF102030u);
    // A cursor without frames is refused when writing, not stored as an empty file.
    EXPECT_FALSE(write_xcursor_file(dir / "none", {}, 32));
    EXPECT_FALSE(read_xcursor_file(dir / "missing", 32));
}

TEST(XcursorTheme, EveryShapeHasOneRoleAndTheMainNamesComeFirst) {
    // Shared by all roles, so a name given to two of them is caught. Each name becomes one file or
    // link in the same folder, where a second use would collide.
    std::set<std::string_view> seen;
    for (const auto& role : cursor::kCursorRoles) {
        auto names = x_cursor_names(role.name);
        // These two roles have no X name at all, and a theme built from them must simply leave
        // them out.
        if (role.name == "Pin" || role.name == "Person") {
            EXPECT_TRUE(names.empty()) << role.name;
            continue;
        }
        ASSERT_FALSE(names.empty()) << role.name;
        for (auto name : names)
            EXPECT_TRUE(seen.insert(name).second) << name << " named twice";
    }
    EXPECT_EQ(x_cursor_names("Arrow")[0], "left_ptr");
    EXPECT_EQ(x_cursor_names("IBeam")[0], "xterm");
    EXPECT_EQ(x_cursor_names("Hand")[0], "hand2");
    EXPECT_EQ(x_cursor_names("Wait")[0], "watch");
    EXPECT_EQ(x_cursor_names("AppStarting")[0], "left_ptr_watch");
    for (auto alias : {"default", "text", "pointer", "progress", "wait", "not-allowed", "ns-resize", "ew-resize",
                       "nwse-resize", "nesw-resize", "move", "help", "crosshair"})
        EXPECT_TRUE(seen.count(alias)) << alias;
}

TEST(XcursorTheme, AStagedThemeReplacesTheOldOnlyOnCommit) {
    Scratch dir;
    ThemeFolders folders{dir / "share/icons", dir / "home/.icons"};
    // Pin has a picture but no X name, which lets the count of entries below show that it is
    // skipped without failing the theme.
    ThemeCursors first{{"Arrow", {solid(32, 0xFFAA0000u, 1, 2)}}, {"Pin", {solid(32, 0xFF000000u, 0, 0)}}};
    {
        auto staged = stage_theme(folders, first, "Adwaita", 32);
        ASSERT_TRUE(staged) << staged.error();
        EXPECT_FALSE(fs::exists(folders.theme())) << "nothing in place before commit";
        ASSERT_TRUE(staged->commit());
        staged->finish();
    }
    fs::path cursors = folders.theme() / "cursors";
    EXPECT_EQ(text_of(folders.theme() / "index.theme"),
              "[Icon Theme]\nName=FernWick\nComment=The cursors of the scheme FernWick applied\nInherits=Adwaita\n");
    EXPECT_TRUE(fs::is_regular_file(cursors / "left_ptr"));
    // Aliases are relative links to the main name, so they stay valid when the staged folder is
    // moved into place.
    for (auto alias : {"default", "arrow", "top_left_arrow", "left_arrow"})
        EXPECT_EQ(fs::read_symlink(cursors / alias), "left_ptr") << alias;
    std::size_t entries = std::distance(fs::directory_iterator(cursors), fs::directory_iterator());
    EXPECT_EQ(entries, x_cursor_names("Arrow").size()) << "Pin has no X name and no file";

    ThemeCursors second{{"IBeam", {solid(32, 0xFF00AA00u, 0, 0)}}};
    {
        auto staged = stage_theme(folders, second, "hicolor", 32);
        ASSERT_TRUE(staged);
        // finish is left out here because undo has to follow the commit: the old theme must still
        // be at hand to be put back.
        ASSERT_TRUE(staged->commit());
        EXPECT_TRUE(fs::is_regular_file(cursors / "xterm"));
        staged->undo();
    }
    EXPECT_TRUE(fs::is_regular_file(cursors / "left_ptr")) << "undo gives the old theme back";
    EXPECT_FALSE(fs::exists(cursors / "xterm"));
    {
        auto staged = stage_theme(folders, second, "hicolor", 32);
        ASSERT_TRUE(staged);
        // Dropped without commit: the theme in place stays.
    }
    EXPECT_TRUE(fs::is_regular_file(cursors / "left_ptr"));
    for (const auto& entry : fs::directory_iterator(folders.icons))
        EXPECT_EQ(entry.path().filename(), "FernWick") << "no staging folder is left";

    ASSERT_TRUE(link_legacy_folder(folders));
    EXPECT_EQ(fs::read_symlink(folders.legacy / "FernWick"), folders.theme());
    ASSERT_TRUE(link_legacy_folder(folders)) << "again: nothing to do";
    ASSERT_TRUE(remove_theme(folders));
    EXPECT_FALSE(fs::exists(folders.theme()));
    // The theme folder is gone by now, so only a look at the link itself can tell that it was
    // removed and not left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folders.legacy / "FernWick")));

    // A folder of the user's own under the legacy name is left alone.
    fs::create_directories(folders.legacy / "FernWick");
    ASSERT_TRUE(link_legacy_folder(folders));
    // The theme was already removed above, so this also shows that removing a missing theme
    // succeeds. Only a link would be taken away under the legacy name, never a real folder.
    ASSERT_TRUE(remove_theme(folders));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folders.legacy / "FernWick")));
}

}  // namespace
}  // namespace fw::platform::linux_
