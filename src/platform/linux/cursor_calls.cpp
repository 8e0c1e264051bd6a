#include "platform/linux/cursor_calls.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/bounded_json.h"
#include "platform/cursor/roles.h"
#include "platform/cursor/scheme.h"
#include "platform/linux/cursor_images.h"
#include "platform/linux/x11_pointer_session.h"

namespace fw::platform::linux_ {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxCursorFile = 64ull * 1024 * 1024;
// Four settings of one line each, as written by write_record.
constexpr std::size_t kMaxRecordBytes = 64u << 10;

fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::current_path();
}

// %NAME% references, as Windows expands them in REG_EXPAND_SZ values; an
// unknown name stays as written.
std::string expand_environment(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t open = text.find('%', at);
        std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(text, at, open - at);
        std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value)
            out += value;
        else
            out.append(text, open, close - open + 1);
        at = close + 1;
    }
    out.append(text, at);
    return out;
}

Result<std::vector<std::uint8_t>> read_cursor_file(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec || size > kMaxCursorFile) return error_from_message("无法读取光标文件：" + file.string());
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return error_from_message("无法读取光标文件：" + file.string());
    return bytes;
}

// The pointer size the scheme asks for: CursorBaseSize, clamped as the
// pointer size reader clamps it; nullopt when the scheme has none.
std::optional<int> scheme_size(Registry& registry) {
    auto key = cursor::open_cursor_key(registry, false);
    if (!key) return std::nullopt;
    auto value = (*key)->read("CursorBaseSize");
    if (!value || !*value) return std::nullopt;
    auto number = registry_value_dword(**value);
    if (!number) return std::nullopt;
    return static_cast<int>(std::clamp<std::uint32_t>(*number, 32, 256));
}

// The session's settings as a record of the user's own: FernWick's own
// theme is never recorded as the one to come back to.
json own_settings(const PointerSession& session) {
    json settings = session.settings();
    for (const char* key : {kThemeResource, kThemeSetting})
        if (settings[key] == kThemeName) settings[key] = nullptr;
    return settings;
}

// Text that can stand on one line of the resources or of index.theme.
bool one_line(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// A record as stored or handed back: the four settings, each a text of one
// line (the size setting a number) or null; anything else is no record.
std::optional<json> valid_record(const json& record) {
    if (!record.is_object()) return std::nullopt;
    json out = json::object();
    for (const char* key : {kThemeResource, kSizeResource, kThemeSetting}) {
        auto it = record.find(key);
        if (it == record.end() || !(it->is_null() || it->is_string())) return std::nullopt;
        if (it->is_string() && !one_line(it->get<std::string>())) return std::nullopt;
        out[key] = *it;
    }
    auto it = record.find(kSizeSetting);
    if (it == record.end() || !(it->is_null() || it->is_number_integer())) return std::nullopt;
    out[kSizeSetting] = *it;
    return out;
}

// The theme the record's session showed, for `Inherits` and the root cursor.
std::optional<std::string> shown_theme(const json& settings) {
    for (const char* key : {kThemeResource, kThemeSetting}) {
        const json& name = settings[key];
        if (name.is_string() && !name.get<std::string>().empty() && one_line(name.get<std::string>()))
            return name.get<std::string>();
    }
    if (const char* env = std::getenv("XCURSOR_THEME"); env && *env && one_line(env)) return std::string(env);
    return std::nullopt;
}

// The parent of FernWick's theme: the theme shown before, else libXcursor's
// "default".
std::string inherited_theme(const json& previous) {
    auto theme = shown_theme(previous);
    if (!theme || *theme == kThemeName) return "default";
    return *theme;
}

}  // namespace

X11CursorCalls::Places X11CursorCalls::from_environment() {
    fs::path home = home_folder();
    fs::path data = home / ".local" / "share";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) data = xdg;
    return Places{"", ThemeFolders{data / "icons", home / ".icons"}};
}

X11CursorCalls::X11CursorCalls(std::shared_ptr<Registry> registry, Places places)
    : registry_(std::move(registry)), places_(std::move(places)) {}

std::string X11CursorCalls::last_error() const {
    std::lock_guard lock(mutex_);
    return last_error_;
}

bool X11CursorCalls::reload_cursors() {
    std::lock_guard lock(mutex_);
    auto done = reload();
    last_error_ = done ? "" : done.error();
    if (!done) std::fprintf(stderr, "无法应用光标主题：%s\n", done.error().c_str());
    return bool(done);
}

Result<ThemeCursors> X11CursorCalls::convert_scheme(int size) const {
    json scheme = FW_TRY(cursor::read_cursor_scheme(*registry_));
    ThemeCursors cursors;
    for (const auto& role : cursor::kCursorRoles) {
        const json& value = scheme["values"][std::string(role.name)];
        if (!value.is_string() || value.get<std::string>().empty()) continue;
        fs::path file = expand_environment(value.get<std::string>());
        std::error_code ec;
        // A file that is gone leaves the role to the inherited theme, as
        // Windows falls back to its own cursor.
        if (!fs::is_regular_file(file, ec)) continue;
        auto bytes = FW_TRY(read_cursor_file(file));
        auto frames = cursor_frames(bytes, size);
        if (!frames) return error_from_message(frames.error() + "：" + file.string());
        cursors.emplace(std::string(role.name), std::move(*frames));
    }
    return cursors;
}

std::optional<json> X11CursorCalls::read_record() const {
    auto key = registry_->open_key(RegistryHive::CurrentUser, kPointerRecordKey, RegistryAccess::Read);
    if (!key) return std::nullopt;
    auto value = (*key)->read(kPointerRecordValue);
    if (!value || !*value) return std::nullopt;
    auto text = registry_value_text(**value);
    if (!text) return std::nullopt;
    // The registry file's own bound does not look inside its text values.
    auto record = core::parse_json_bounded(*text, core::JsonBounds{kMaxRecordBytes});
    if (!record) return std::nullopt;
    return valid_record(*record);
}

Status X11CursorCalls::write_record(const std::optional<json>& record) {
    if (!record) {
        auto key = registry_->open_key(RegistryHive::CurrentUser, kPointerRecordKey, RegistryAccess::ReadWrite);
        if (!key) return {};
        auto value = (*key)->read(kPointerRecordValue);
        if (value && *value) FW_TRY_VOID((*key)->remove(kPointerRecordValue));
        return {};
    }
    auto key = FW_TRY(registry_->create_key(RegistryHive::CurrentUser, kPointerRecordKey));
    return key->write(kPointerRecordValue, registry_string(record->dump()));
}

Status X11CursorCalls::reload() {
    auto session = FW_TRY(PointerSession::open(places_.display));
    // Without a size of its own the scheme is at the standard size, as the
    // pointer size reader reads it; programs are told that size, the one
    // the theme's pictures are made at.
    int size = scheme_size(*registry_).value_or(32);
    ThemeCursors cursors = FW_TRY(convert_scheme(size));
    auto record = read_record();
    if (cursors.empty()) return give_back(session, record);

    json now = session.settings();
    json previous = record ? *record : own_settings(session);
    // A theme the user chose since FernWick's went in is theirs now.
    for (const char* key : {kThemeResource, kThemeSetting})
        if (now[key] != kThemeName) previous[key] = now[key];
    auto staged = FW_TRY(stage_theme(places_.folders, cursors, inherited_theme(previous), size));
    FW_TRY_VOID(write_record(previous));
    auto fail = [&](const Error& error) -> Status {
        session.restore();
        staged.undo();
        (void)write_record(record);
        return error_from_message(error);
    };
    if (auto s = staged.commit(); !s) return fail(s.error());
    if (auto s = link_legacy_folder(places_.folders); !s) return fail(s.error());
    json changes = {{kThemeResource, kThemeName},
                    {kThemeSetting, kThemeName},
                    {kSizeResource, std::to_string(size)},
                    {kSizeSetting, size}};
    if (auto s = session.apply(changes); !s) return fail(s.error());
    auto arrow = cursors.find("Arrow");
    auto root = arrow != cursors.end() ? session.set_root_cursor(arrow->second)
                                       : session.set_root_cursor_from_theme(std::string(kThemeName), size);
    if (!root) return fail(root.error());
    staged.finish();
    return {};
}

Status X11CursorCalls::give_back(PointerSession& session, const std::optional<json>& record) {
    if (!record) return {};
    json now = session.settings();
    json changes = {{kSizeResource, (*record)[kSizeResource]}, {kSizeSetting, (*record)[kSizeSetting]}};
    for (const char* key : {kThemeResource, kThemeSetting})
        if (now[key] == kThemeName) changes[key] = (*record)[key];
    if (auto s = session.apply(changes); !s) {
        session.restore();
        return s;
    }
    // A new connection reads the size the session has now.
    json after = now;
    for (auto& [key, value] : changes.items())
        after[key] = value;
    auto fresh = PointerSession::open(places_.display);
    Status root = fresh ? Status{} : Status{std::unexpected(fresh.error())};
    // The arrow of the theme given back (libXcursor's default theme where the
    // session names none), as window managers set it on the root window.
    if (fresh) root = fresh->set_root_cursor_from_theme(shown_theme(after), fresh->default_size());
    if (!root) {
        session.restore();
        return root;
    }
    // The session no longer uses the theme; files that stay behind harm nobody.
    (void)remove_theme(places_.folders);
    (void)write_record(std::nullopt);
    return {};
}

Status X11CursorCalls::set_pointer_size(std::uint32_t pixels) {
    std::lock_guard lock(mutex_);
    auto session = FW_TRY(PointerSession::open(places_.display));
    int size = static_cast<int>(pixels);
    auto record = read_record();
    json now = session.settings();
    json previous = record ? *record : own_settings(session);
    bool ours = now[kThemeResource] == kThemeName || now[kThemeSetting] == kThemeName;

    ThemeCursors cursors;
    std::optional<StagedTheme> staged;
    if (ours) {
        cursors = FW_TRY(convert_scheme(size));
        if (!cursors.empty()) {
            staged = FW_TRY(stage_theme(places_.folders, cursors, inherited_theme(previous), size));
        }
    }
    FW_TRY_VOID(write_record(previous));
    auto fail = [&](const Error& error) -> Status {
        session.restore();
        if (staged) staged->undo();
        (void)write_record(record);
        return error_from_message(error);
    };
    if (staged)
        if (auto s = staged->commit(); !s) return fail(s.error());
    if (auto s = session.apply({{kSizeResource, std::to_string(size)}, {kSizeSetting, size}}); !s)
        return fail(s.error());
    auto arrow = cursors.find("Arrow");
    auto root = arrow != cursors.end() ? session.set_root_cursor(arrow->second)
                                       : session.set_root_cursor_from_theme(shown_theme(now), size);
    if (!root) return fail(root.error());
    if (staged) staged->finish();
    return {};
}

json X11CursorCalls::own_pointer_theme() {
    std::lock_guard lock(mutex_);
    if (auto record = read_record()) return *record;
    auto session = PointerSession::open(places_.display);
    if (!session) return nullptr;
    return own_settings(*session);
}

void X11CursorCalls::keep_pointer_theme(const json& theme) {
    std::lock_guard lock(mutex_);
    if (auto record = valid_record(theme)) (void)write_record(record);
}

}  // namespace fw::platform::linux_

namespace fw::platform::cursor {

std::shared_ptr<CursorSystemCalls> system_cursor_calls() {
    static std::shared_ptr<CursorSystemCalls> calls =
        std::make_shared<linux_::X11CursorCalls>(system_registry(), linux_::X11CursorCalls::from_environment());
    return calls;
}

}  // namespace fw::platform::cursor
