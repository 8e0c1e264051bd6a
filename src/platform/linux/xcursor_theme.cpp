/*
 * Builds a cursor theme in a temporary folder beside the live one and swaps it into place by
 * renaming, with a way back. stage_theme turns each known role into one Xcursor file plus symlinks
 * for its other names and returns a StagedTheme that owns the temporary folder. The caller then
 * calls commit and, to keep the result, finish; a StagedTheme destroyed before finish rolls
 * everything back. remove_theme and link_legacy_folder handle the symlink in the legacy folder,
 * comparing its target with folders.theme() to tell whether it points at this theme.
 */
#include "platform/linux/xcursor_theme.h"

#include <X11/Xcursor/Xcursor.h>
#include <stdlib.h>
#undef Status  // Xlib's macro; the core's Status is meant below

#include <array>
#include <fstream>
#include <utility>

namespace fw::platform::linux_ {

namespace fs = std::filesystem;

namespace {

using Names = std::span<const std::string_view>;

// The names themes give each shape: the X core cursor names, the CSS names
// newer toolkits ask for, the names Qt asks for, and the hashes older
// programs use for the same pictures.
constexpr std::array<std::string_view, 5> kArrow{"left_ptr", "default", "arrow", "top_left_arrow", "left_arrow"};
constexpr std::array<std::string_view, 6> kHelp{"question_arrow",
                                                "help",
                                                "left_ptr_help",
                                                "whats_this",
                                                "5c6cd98b3f3ebcb1f9c7f1c204630408",
                                                "d9ce0ab605698f320427677b458ad60b"};
constexpr std::array<std::string_view, 5> kAppStarting{
    "left_ptr_watch", "progress", "half-busy", "08e8e1c95fe2fc01f976f1e063a24ccd", "3ecb610c1bf2410f44200f48c40d3599"};
constexpr std::array<std::string_view, 2> kWait{"watch", "wait"};
constexpr std::array<std::string_view, 5> kCrosshair{"crosshair", "cross", "tcross", "cross_reverse", "diamond_cross"};
constexpr std::array<std::string_view, 3> kIBeam{"xterm", "text", "ibeam"};
constexpr std::array<std::string_view, 1> kPen{"pencil"};
constexpr std::array<std::string_view, 7> kNo{"crossed_circle",
                                              "not-allowed",
                                              "forbidden",
                                              "circle",
                                              "no-drop",
                                              "dnd-no-drop",
                                              "03b6e0fcb3499374a867c041f52298f0"};
constexpr std::array<std::string_view, 12> kSizeNS{"sb_v_double_arrow",
                                                   "v_double_arrow",
                                                   "double_arrow",
                                                   "ns-resize",
                                                   "row-resize",
                                                   "size_ver",
                                                   "n-resize",
                                                   "s-resize",
                                                   "top_side",
                                                   "bottom_side",
                                                   "00008160000006810000408080010102",
                                                   "2870a09082c103050810ffdffffe0204"};
constexpr std::array<std::string_view, 11> kSizeWE{"sb_h_double_arrow",
                                                   "h_double_arrow",
                                                   "ew-resize",
                                                   "col-resize",
                                                   "size_hor",
                                                   "e-resize",
                                                   "w-resize",
                                                   "left_side",
                                                   "right_side",
                                                   "028006030e0e7ebffc7f7070c0600140",
                                                   "14fef782d02440884392942c11205230"};
constexpr std::array<std::string_view, 8> kSizeNWSE{
    "bd_double_arrow", "nwse-resize",     "size_fdiag",          "nw-resize",
    "se-resize",       "top_left_corner", "bottom_right_corner", "c7088f0f3e6c8088236ef8e1e3e70000"};
constexpr std::array<std::string_view, 8> kSizeNESW{
    "fd_double_arrow", "nesw-resize",      "size_bdiag",         "ne-resize",
    "sw-resize",       "top_right_corner", "bottom_left_corner", "fcf1c3c7cd4491d801f1e1c78f100000"};
constexpr std::array<std::string_view, 6> kSizeAll{
    "fleur", "move", "all-scroll", "size_all", "4498f0e0c1937ffe01fd06f973665830", "9081237383d90e509aa00f00170e968f"};
constexpr std::array<std::string_view, 3> kUpArrow{"sb_up_arrow", "up_arrow", "center_ptr"};
constexpr std::array<std::string_view, 6> kHand{"hand2",
                                                "pointer",
                                                "hand",
                                                "pointing_hand",
                                                "e29285e634086352946a0e7090d73106",
                                                "9d800788f1b08800ae810202380a0822"};

// The spans point into the constexpr arrays above, which live as long as the program, so what
// x_cursor_names hands out never dangles.
struct RoleNames {
    std::string_view role;
    Names names;
};

// The first name of a list becomes the real file and the rest become symlinks to it. All lists
// land in one cursors folder, so a name may occur only once in the whole table: a repeated alias
// makes create_symlink fail because the entry exists, and the staging fails with it.
const std::array<RoleNames, 15> kRoleNames{{
    {"Arrow", kArrow},
    {"Help", kHelp},
    {"AppStarting", kAppStarting},
    {"Wait", kWait},
    {"Crosshair", kCrosshair},
    {"IBeam", kIBeam},
    {"NWPen", kPen},
    {"No", kNo},
    {"SizeNS", kSizeNS},
    {"SizeWE", kSizeWE},
    {"SizeNWSE", kSizeNWSE},
    {"SizeNESW", kSizeNESW},
    {"SizeAll", kSizeAll},
    {"UpArrow", kUpArrow},
    {"Hand", kHand},
}};

std::string error_text(std::string_view what, const fs::path& path, const std::error_code& ec) {
    return std::string(what) + path.string() + "：" + ec.message();
}

Status write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a late write failure such as a full disk shows in the stream
    // state tested next. The same test catches a file that could not be opened.
    out.close();
    if (!out) return error_from_message("无法写入光标主题：" + file.string());
    return {};
}

}  // namespace

// Matches the role exactly, including case: "Hand" finds its list, "hand" gets an empty span,
// which stage_theme takes as a role to skip.
Names x_cursor_names(std::string_view role) {
    for (const auto& entry : kRoleNames)
        if (entry.role == role) return entry.names;
    return {};
}

// Copies the frames into a libXcursor image list and saves that. A frame must hold at most width ×
// height pixels, the size of the buffer libXcursor allocates for it.
Status write_xcursor_file(const fs::path& file, const std::vector<CursorImage>& frames, int nominal) {
    if (frames.empty()) return error_from_message("光标没有图像");
    XcursorImages* images = XcursorImagesCreate(static_cast<int>(frames.size()));
    if (!images) return error_from_message("内存不足");
    for (const auto& frame : frames) {
        XcursorImage* image = XcursorImageCreate(frame.width, frame.height);
        if (!image) {
            // Destroying the list also frees the images attached so far, so this early return
            // leaks nothing.
            XcursorImagesDestroy(images);
            return error_from_message("内存不足");
        }
        image->size = static_cast<XcursorDim>(nominal);
        image->xhot = static_cast<XcursorDim>(frame.xhot);
        image->yhot = static_cast<XcursorDim>(frame.yhot);
        // A still image is stored with delay 0 whatever its delay_ms says; with two or more frames
        // each keeps its own delay.
        image->delay = frames.size() > 1 ? frame.delay_ms : 0;
        std::copy(frame.pixels.begin(), frame.pixels.end(), image->pixels);
        // The list starts with nimage at 0 and room for every frame. Counting the image here is
        // what makes XcursorImagesDestroy free it and the save include it.
        images->images[images->nimage++] = image;
    }
    bool saved = XcursorFilenameSaveImages(file.c_str(), images);
    XcursorImagesDestroy(images);
    if (!saved) return error_from_message("无法写入光标文件：" + file.string());
    return {};
}

// Copies everything out of libXcursor's list, so the returned frames own their pixels and the list
// can be freed before returning.
Result<std::vector<CursorImage>> read_xcursor_file(const fs::path& file, int size) {
    XcursorImages* images = XcursorFilenameLoadImages(file.c_str(), size);
    if (!images) return error_from_message("无法读取光标文件：" + file.string());
    std::vector<CursorImage> out;
    for (int i = 0; i < images->nimage; ++i) {
        const XcursorImage* image = images->images[i];
        CursorImage frame;
        frame.width = static_cast<int>(image->width);
        frame.height = static_cast<int>(image->height);
        frame.xhot = static_cast<int>(image->xhot);
        frame.yhot = static_cast<int>(image->yhot);
        frame.delay_ms = image->delay;
        // Widening before the multiplication keeps width × height from being computed in 32 bits.
        frame.pixels.assign(image->pixels, image->pixels + static_cast<std::size_t>(image->width) * image->height);
        out.push_back(std::move(frame));
    }
    XcursorImagesDestroy(images);
    return out;
}

// The members start out empty, so the undo inside the assignment has nothing to roll back here.
StagedTheme::StagedTheme(StagedTheme&& other) noexcept { *this = std::move(other); }

StagedTheme& StagedTheme::operator=(StagedTheme&& other) noexcept {
    if (this != &other) {
        // Whatever this object still holds is rolled back first; otherwise its temporary folders
        // would stay on disk with no owner.
        undo();
        folders_ = std::move(other.folders_);
        // Emptying the source matters: its destructor runs undo too, and would otherwise delete
        // the folders that now belong to this object.
        staged_ = std::exchange(other.staged_, {});
        old_ = std::exchange(other.old_, {});
        committed_ = std::exchange(other.committed_, false);
    }
    return *this;
}

// Leaving scope without finish takes back even a committed theme, so an error return in the caller
// restores the old state.
StagedTheme::~StagedTheme() { undo(); }

Status StagedTheme::commit() {
    // With nothing staged, or already committed, this is a successful no-op, so a second call
    // cannot move the new theme aside as if it were the old one.
    if (staged_.empty() || committed_) return {};
    std::error_code ec;
    fs::path theme = folders_.theme();
    // symlink_status does not follow links, so a theme path that is a dangling symlink still
    // counts as present and is moved aside.
    if (fs::exists(fs::symlink_status(theme, ec))) {
        std::string keep = (folders_.icons / ".FernWick-old-XXXXXX").string();
        if (!mkdtemp(keep.data())) return error_from_message("无法写入光标主题：" + keep);
        // The old theme goes one level inside the private folder, so old_.parent_path() is the
        // folder that undo and finish delete.
        fs::path aside = fs::path(keep) / "theme";
        fs::rename(theme, aside, ec);
        if (ec) {
            fs::remove(keep, ec);
            return error_from_message(error_text("无法替换光标主题：", theme, ec));
        }
        // Set only once the move has succeeded; a non-empty old_ tells the other methods that
        // there is a theme to put back.
        old_ = aside;
    }
    fs::rename(staged_ / "theme", theme, ec);
    if (ec) {
        // The message is built before the rollback, which uses its own error code, so the caller
        // hears why the swap failed.
        auto error = error_text("无法替换光标主题：", theme, ec);
        if (!old_.empty()) {
            std::error_code ignored;
            fs::rename(old_, theme, ignored);
            // This remove is not recursive: if the old theme could not be moved back, the folder
            // is not empty and stays on disk with the theme in it.
            fs::remove(old_.parent_path(), ignored);
            old_.clear();
        }
        return error_from_message(error);
    }
    committed_ = true;
    return {};
}

// Works in either state: before commit it only deletes the staged folder, after commit it also
// swaps the themes back. It clears the members at the end, so calling it again does nothing.
void StagedTheme::undo() {
    std::error_code ec;
    if (committed_) {
        fs::path theme = folders_.theme();
        // The new theme has to go first, because a directory cannot be renamed onto one that has
        // contents.
        fs::remove_all(theme, ec);
        if (!old_.empty()) fs::rename(old_, theme, ec);
        committed_ = false;
    }
    if (!old_.empty()) fs::remove_all(old_.parent_path(), ec);
    if (!staged_.empty()) fs::remove_all(staged_, ec);
    old_.clear();
    staged_.clear();
}

// After a commit this leaves the new theme in place and makes the destructor harmless. Called
// before a commit, it discards the staged theme instead.
void StagedTheme::finish() {
    std::error_code ec;
    if (!old_.empty()) fs::remove_all(old_.parent_path(), ec);
    // After a commit only the empty outer folder is left here, since its "theme" child was renamed
    // away.
    if (!staged_.empty()) fs::remove_all(staged_, ec);
    old_.clear();
    staged_.clear();
    committed_ = false;
}

Result<StagedTheme> stage_theme(const ThemeFolders& folders, const ThemeCursors& cursors, std::string_view inherits,
                                int nominal) {
    std::error_code ec;
    fs::create_directories(folders.icons, ec);
    if (ec) return error_from_message(error_text("无法创建图标文件夹：", folders.icons, ec));
    // The temporary folder sits in the same icons folder as the live theme, so that commit can use
    // a plain rename. mkdtemp replaces the X's in this string with the name it picked.
    std::string temp = (folders.icons / ".FernWick-new-XXXXXX").string();
    if (!mkdtemp(temp.data())) return error_from_message("无法写入光标主题：" + temp);
    StagedTheme staged;
    staged.folders_ = folders;
    // From here on the StagedTheme owns the folder, so every error return below deletes the
    // half-written theme through its destructor.
    staged.staged_ = temp;
    // mkdtemp makes its folder accessible to the owner only; the nested "theme" folder gets the
    // usual permissions, and it is the one that commit moves into place.
    fs::path theme = staged.staged_ / "theme";
    fs::path dir = theme / "cursors";
    fs::create_directories(dir, ec);
    if (ec) return error_from_message(error_text("无法写入光标主题：", dir, ec));
    for (const auto& [role, frames] : cursors) {
        Names names = x_cursor_names(role);
        if (names.empty()) continue;
        // A known role with an empty frame list is an error here and fails the whole staging,
        // while an unknown role was merely skipped.
        FW_TRY_VOID(write_xcursor_file(dir / std::string(names[0]), frames, nominal));
        for (std::size_t i = 1; i < names.size(); ++i) {
            // The link target is a bare file name, so it resolves within the cursors folder and
            // still works after commit has renamed the theme.
            fs::create_symlink(std::string(names[0]), dir / std::string(names[i]), ec);
            if (ec) return error_from_message(error_text("无法写入光标主题：", dir / std::string(names[i]), ec));
        }
    }
    std::string index =
        "[Icon Theme]\nName=" + std::string(kThemeName) + "\nComment=The cursors of the scheme FernWick applied\n";
    if (!inherits.empty()) index += "Inherits=" + std::string(inherits) + "\n";
    FW_TRY_VOID(write_text(theme / "index.theme", index));
    return staged;
}

Status remove_theme(const ThemeFolders& folders) {
    std::error_code ec;
    fs::path link = folders.legacy / kThemeName;
    // Only a symlink whose target equals the theme path is removed; a real folder, or a link to
    // somewhere else, stays.
    if (fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == folders.theme()) {
        fs::remove(link, ec);
        if (ec) return error_from_message(error_text("无法删除光标主题：", link, ec));
    }
    fs::remove_all(folders.theme(), ec);
    if (ec) return error_from_message(error_text("无法删除光标主题：", folders.theme(), ec));
    return {};
}

Status link_legacy_folder(const ThemeFolders& folders) {
    std::error_code ec;
    fs::path link = folders.legacy / kThemeName;
    auto status = fs::symlink_status(link, ec);
    // A link that already points at the theme is left as it is. One that points elsewhere, even a
    // dangling one, is removed to make room; should that removal fail, create_symlink below finds
    // the name taken and reports it.
    if (fs::is_symlink(status)) {
        if (fs::read_symlink(link, ec) == folders.theme()) return {};
        fs::remove(link, ec);
    } else if (fs::exists(status)) {
        return {};
    }
    fs::create_directories(folders.legacy, ec);
    if (ec) return error_from_message(error_text("无法创建图标文件夹：", folders.legacy, ec));
    fs::create_symlink(folders.theme(), link, ec);
    if (ec) return error_from_message(error_text("无法链接光标主题：", link, ec));
    return {};
}

}  // namespace fw::platform::linux_
