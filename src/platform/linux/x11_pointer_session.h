// The pointer settings of an X session and the root window's cursor: the
// resources `Xcursor.theme` and `Xcursor.size` on the root window's
// RESOURCE_MANAGER (what libXcursor reads when a program connects), the
// XSETTINGS `Gtk/CursorThemeName` and `Gtk/CursorThemeSize` of the settings
// manager where one runs (what running toolkits follow), and the cursor of
// the root window itself (what windows without a cursor of their own show).
//
// Settings travel as one JSON object with those four names as keys; null
// means the session has no such setting. Changes are written over the
// session's own values and can be put back as they were when the session was
// opened.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "platform/linux/cursor_images.h"

struct _XDisplay;
struct _XcursorImages;

namespace fw::platform::linux_ {

inline constexpr const char* kThemeResource = "Xcursor.theme";
inline constexpr const char* kSizeResource = "Xcursor.size";
inline constexpr const char* kThemeSetting = "Gtk/CursorThemeName";
inline constexpr const char* kSizeSetting = "Gtk/CursorThemeSize";

// --- the RESOURCE_MANAGER text (lines "name:\tvalue") ---

// The value of the resource named exactly `name`, blanks around it dropped.
std::optional<std::string> resource_value(std::string_view resources, std::string_view name);
// The text with the resource set to `value` (its line replaced, or added at
// the end), or removed when `value` is nullopt; other lines stay as they are.
std::string with_resource(std::string_view resources, std::string_view name, const std::optional<std::string>& value);

// --- the XSETTINGS property ---

struct XSetting {
    enum Type : std::uint8_t { Integer = 0, String = 1, Colour = 2 } type = Integer;
    std::string name;
    std::uint32_t serial = 0;  // the serial of its last change
    std::int32_t number = 0;
    std::string text;
    std::array<std::uint16_t, 4> colour{};
};

struct XSettings {
    bool msb_first = false;
    std::uint32_t serial = 0;
    std::vector<XSetting> settings;

    const XSetting* find(std::string_view name) const;
    // Sets a text or number setting (nullopt removes it) under a new serial.
    void set_text(std::string_view name, const std::optional<std::string>& value);
    void set_number(std::string_view name, const std::optional<std::int32_t>& value);
};

std::optional<XSettings> parse_xsettings(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_xsettings(const XSettings& settings);

// --- the session ---

class PointerSession {
public:
    // Connects to `display` ("" for $DISPLAY); fails with "无法连接 X 显示".
    static Result<PointerSession> open(const std::string& display);
    PointerSession(PointerSession&&) noexcept;
    PointerSession& operator=(PointerSession&&) = delete;
    ~PointerSession();

    // The four settings as the session has them now.
    json settings() const;
    // The size libXcursor gives programs that ask for none.
    int default_size() const;

    // Writes the settings named in `changes` (a string or number sets, null
    // removes); the XSETTINGS keys only where a settings manager runs.
    Status apply(const json& changes);
    // Puts RESOURCE_MANAGER and XSETTINGS back as they were at open.
    void restore();

    // The root window's cursor: these images, the theme's arrow at `size`
    // (theme nullopt: the libXcursor default theme; the cursor font's arrow
    // where the theme has none), or none (the server's).
    // A window's cursor lasts only as long as the connection that made it, so
    // the cursor is made on a connection whose resources the server keeps
    // (RetainPermanent); its id on the root (_FERNWICK_ROOT_CURSOR) lets the
    // next change free it.
    Status set_root_cursor(const std::vector<CursorImage>& frames);
    Status set_root_cursor_from_theme(const std::optional<std::string>& theme, int size);
    Status clear_root_cursor();

private:
    PointerSession() = default;
    std::optional<std::vector<std::uint8_t>> read_property(unsigned long window, unsigned long atom) const;
    Status write_property(unsigned long window, unsigned long atom, unsigned long type,
                          const std::optional<std::vector<std::uint8_t>>& bytes);
    std::optional<std::string> check_errors();
    // Defines the images (which it takes; null: the cursor font's arrow) as
    // the root window's cursor.
    Status define_root_cursor(::_XcursorImages* images);
    // Frees the cursor an earlier call left on the server, if any.
    void free_kept_cursor(::_XDisplay* display);

    std::string name_;
    ::_XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    unsigned long manager_ = 0;  // the XSETTINGS owner window, 0 when none
    unsigned long resource_atom_ = 0, settings_atom_ = 0;
    std::optional<std::vector<std::uint8_t>> resources_at_open_, settings_at_open_;
    bool changed_ = false;
};

}  // namespace fw::platform::linux_
