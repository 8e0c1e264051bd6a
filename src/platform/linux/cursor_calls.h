// The cursor system calls under X11. Reloading the cursors turns the scheme
// in the registry stand-in (one .cur or .ani per role) into FernWick's own
// Xcursor theme and makes it the session's: `Xcursor.theme` on the root
// window's RESOURCE_MANAGER, `Gtk/CursorThemeName` where a settings manager
// runs, and the root window's cursor. Roles without a file come from the
// theme in force before (the theme's `Inherits`). Setting the pointer size
// sets `Xcursor.size` and `Gtk/CursorThemeSize` and redraws the theme at it.
//
// The session's own settings from before the first change are recorded in
// the registry stand-in (Software\FernWick\Cursor, "PreviousPointerTheme")
// and given back, with the theme removed, once the scheme names no file any
// more (the default scheme, or the user's own scheme from the backup). A
// failed step puts back what it had changed, so the theme in force before
// stays in force.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cursor/system_calls.h"
#include "platform/linux/xcursor_theme.h"
#include "platform/registry.h"

namespace fw::platform::linux_ {

inline constexpr const char* kPointerRecordKey = "Software\\FernWick\\Cursor";
inline constexpr const char* kPointerRecordValue = "PreviousPointerTheme";

class PointerSession;

class X11CursorCalls : public cursor::CursorSystemCalls {
public:
    struct Places {
        std::string display;  // "" for $DISPLAY
        ThemeFolders folders;
    };
    // $DISPLAY, $XDG_DATA_HOME/icons (~/.local/share/icons) and ~/.icons.
    static Places from_environment();

    X11CursorCalls(std::shared_ptr<Registry> registry, Places places);

    bool reload_cursors() override;
    Status set_pointer_size(std::uint32_t pixels) override;
    json own_pointer_theme() override;
    void keep_pointer_theme(const json& theme) override;

    // Why the last reload was refused ("" after a success).
    std::string last_error() const;

private:
    Status reload();
    Status give_back(PointerSession& session, const std::optional<json>& record);
    Result<ThemeCursors> convert_scheme(int size) const;
    std::optional<json> read_record() const;
    Status write_record(const std::optional<json>& record);

    std::shared_ptr<Registry> registry_;
    Places places_;
    mutable std::mutex mutex_;
    std::string last_error_;
};

}  // namespace fw::platform::linux_
