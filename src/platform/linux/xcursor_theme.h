// FernWick's own Xcursor theme: one Xcursor file per Windows cursor role,
// written with libXcursor under the X cursor name programs ask for, with the
// other common names of that shape as links to it, and an index.theme whose
// `Inherits` names the theme that was in force before, so that every shape
// the scheme does not cover comes from there.
#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/linux/cursor_images.h"

namespace fw::platform::linux_ {

inline constexpr const char* kThemeName = "FernWick";

// The X cursor names of a Windows role, the main name first; empty for the
// roles no X program asks for (Pin, Person).
std::span<const std::string_view> x_cursor_names(std::string_view role);

// Writes `frames` (one still image, or the steps of an animation) as an
// Xcursor file; every image gets the nominal size `nominal`.
Status write_xcursor_file(const std::filesystem::path& file, const std::vector<CursorImage>& frames, int nominal);

// The images of an Xcursor file nearest to `size`, as libXcursor loads them.
Result<std::vector<CursorImage>> read_xcursor_file(const std::filesystem::path& file, int size);

// role -> frames, for the roles that have a file in the scheme.
using ThemeCursors = std::map<std::string, std::vector<CursorImage>, std::less<>>;

// Where the theme lives: `icons` is the user's XDG icon folder
// ($XDG_DATA_HOME/icons); `legacy` the older ~/.icons that libXcursor
// searches, where a link to the theme is kept.
struct ThemeFolders {
    std::filesystem::path icons;
    std::filesystem::path legacy;

    std::filesystem::path theme() const { return icons / kThemeName; }
};

// A theme written beside the one in force and swapped in by `commit`; until
// then (or after `undo`) the old theme stays as it was.
class StagedTheme {
public:
    StagedTheme() = default;
    StagedTheme(StagedTheme&&) noexcept;
    StagedTheme& operator=(StagedTheme&&) noexcept;
    ~StagedTheme();

    // Puts the new theme in place of the old one (kept aside for `undo`).
    Status commit();
    // Gives the old theme back (before or after commit).
    void undo();
    // Drops the old theme for good.
    void finish();

private:
    friend Result<StagedTheme> stage_theme(const ThemeFolders&, const ThemeCursors&, std::string_view, int);
    ThemeFolders folders_;
    std::filesystem::path staged_;  // the new theme until commit
    std::filesystem::path old_;     // the old theme after commit
    bool committed_ = false;
};

// Writes every role's cursor (at nominal size `nominal`) into a new folder
// beside the theme, with `inherits` as its parent theme.
Result<StagedTheme> stage_theme(const ThemeFolders& folders, const ThemeCursors& cursors, std::string_view inherits,
                                int nominal);

// Removes the theme and the link to it (what is not there is no error).
Status remove_theme(const ThemeFolders& folders);

// The link in the legacy folder, made when missing or pointing elsewhere; a
// folder of the user's own of that name is left alone.
Status link_legacy_folder(const ThemeFolders& folders);

}  // namespace fw::platform::linux_
