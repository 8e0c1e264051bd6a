/*
 * Builds the one application configuration from compile-time constants and an asset table, and
 * returns an error instead when a part does not hold. generate_context drives the rest: it parses
 * the version text, adds the main window's template and resolves the permissions, then checks that
 * the main template and the front end's index page can be found. The result stores only a pointer
 * to the asset table, so the table must outlive the configuration and every copy of it.
 */
#include "app/config/app_config.h"

#include <cctype>
#include <charconv>

namespace fw::app::config {

namespace {

// Accepts decimal digits only: "0" and "10" pass, while "", "01" and "-1" fail. A value too large
// for unsigned fails as well, through ec. The whole text is passed in only so that the error can
// quote it.
Result<unsigned> parse_number(std::string_view part, std::string_view whole) {
    auto bad = [&] { return error_from_message("malformed version \"" + std::string(whole) + "\""); };
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return bad();
    unsigned value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first non-digit without an error, so "3x" would pass as 3 if end
    // were not compared.
    if (ec != std::errc{} || end != part.data() + part.size()) return bad();
    return value;
}

// Checks dot-separated identifiers, each non-empty and made of letters, digits or hyphens. The
// loop condition is <= so that a trailing dot is caught: for "beta." start becomes 5, the size,
// and the empty last piece is refused.
bool valid_identifiers(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (id.empty()) return false;
        for (char c : id)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

// Apart from the label, page, title and size, this departs from the struct's defaults in two
// fields: the window starts hidden and is centred.
WindowTemplate main_window_template() {
    WindowTemplate w;
    w.label = std::string(kMainWindowLabel);
    w.url = "index.html";
    w.title = "FernWick";
    w.width = 1360;
    w.height = 880;
    w.create_at_start = false;
    w.visible = false;
    w.center = true;
    w.resizable = w.maximizable = w.minimizable = w.closable = true;
    w.focus = w.focusable = true;
    w.decorations = w.shadow = true;
    w.transparent = w.maximized = w.fullscreen = false;
    w.always_on_top = w.always_on_bottom = w.skip_taskbar = false;
    w.content_protected = w.visible_on_all_workspaces = false;
    w.drag_drop_enabled = false;
    w.browser_accelerator_keys = w.link_preview = true;
    w.zoom_hotkeys = w.incognito = false;
    return w;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    auto bad = [&] { return error_from_message("malformed version \"" + std::string(text) + "\""); };
    SemanticVersion v;
    std::string_view core = text;
    // The build part is cut off before the dash is looked for, because it may hold hyphens itself.
    // "1.2.3-rc.1+a-b" gives build "a-b", then pre-release "rc.1", then the core "1.2.3".
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        v.build = std::string(core.substr(plus + 1));
        if (!valid_identifiers(v.build)) return bad();
        core = core.substr(0, plus);
    }
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        v.pre_release = std::string(core.substr(dash + 1));
        if (!valid_identifiers(v.pre_release)) return bad();
        core = core.substr(0, dash);
    }
    auto d1 = core.find('.');
    if (d1 == std::string_view::npos) return bad();
    auto d2 = core.find('.', d1 + 1);
    if (d2 == std::string_view::npos || core.find('.', d2 + 1) != std::string_view::npos) return bad();
    v.major = FW_TRY(parse_number(core.substr(0, d1), text));
    v.minor = FW_TRY(parse_number(core.substr(d1 + 1, d2 - d1 - 1), text));
    v.patch = FW_TRY(parse_number(core.substr(d2 + 1), text));
    return v;
}

const WindowTemplate* AppConfig::find_window(std::string_view label) const {
    for (const auto& w : windows)
        if (w.label == label) return &w;
    return nullptr;
}

// The pointer leads into the windows vector, so edits change the configuration itself, and adding
// or removing templates can invalidate it.
WindowTemplate* AppConfig::find_window(std::string_view label) {
    for (auto& w : windows)
        if (w.label == label) return &w;
    return nullptr;
}

Result<std::string> AppConfig::default_window_icon() const {
    if (!assets) return error_from_message("no asset table");
    auto icon = assets->read("/assets/icon.png");
    if (!icon) return error_from_message("default window icon /assets/icon.png is missing");
    return std::move(*icon);
}

Result<AppConfig> generate_context(const assets::AssetTable& assets) {
    AppConfig config;
    config.product_name = std::string(kProductName);
    config.package_name = std::string(kProductName);
    config.version_text = std::string(kAppVersion);
    config.version = FW_TRY(parse_semantic_version(config.version_text));
    config.identifier = std::string(kAppIdentifier);
    config.icons = {"../assets/icon.png", "icons/icon.ico"};
    config.frontend_dir = "web";
    config.windows = {main_window_template()};
    config.permissions = Permissions(default_capabilities());
    config.updater = UpdaterConfig{};
    // Only the address is kept; nothing is copied from the table.
    config.assets = &assets;
    if (!config.find_window(kMainWindowLabel)) return error_from_message("main window config");
    if (!assets.contains("/index.html")) return error_from_message("the embedded front end has no /index.html");
    return config;
}

Result<AppConfig> context_thread_body() { return generate_context(assets::embedded_assets()); }

}  // namespace fw::app::config
