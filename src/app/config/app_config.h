// The application configuration the shell reads: identity and version, the
// main window's template, the icons, the embedded front end and the
// per-window permissions of the shell's built-in commands. It is fixed at
// build time and assembled once at start-up (`context_thread_body`, run on the
// configuration thread); nothing in it changes afterwards except that
// start-up clears the main template's decorations and shadow before the shell
// starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/assets/asset_table.h"
#include "app/config/permissions.h"
#include "core/version.h"
#include "core/result.h"

namespace fw::app::config {

struct SemanticVersion {
    unsigned major = 0, minor = 0, patch = 0;
    std::string pre_release;  // after "-", empty when none
    std::string build;        // after "+", empty when none
};

// Parses "MAJOR.MINOR.PATCH[-pre][+build]" (no leading zeros, no blanks).
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct WindowTemplate {
    std::string label;
    std::string url;  // a page of the page scheme, relative ("index.html")
    std::string title;
    double width = 800, height = 600;  // inner size, logical pixels
    bool create_at_start = false;
    bool visible = true;
    bool center = false;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool focus = true, focusable = true;
    bool decorations = true, shadow = true;
    bool transparent = false, maximized = false, fullscreen = false;
    bool always_on_top = false, always_on_bottom = false, skip_taskbar = false;
    bool content_protected = false, visible_on_all_workspaces = false;
    bool drag_drop_enabled = false;  // native file drop handling
    bool browser_accelerator_keys = true, link_preview = true;
    bool zoom_hotkeys = false, incognito = false;
};

struct UpdaterConfig {
    std::string public_key;  // empty: the shell's updater is never used
    std::vector<std::string> endpoints;
};

struct AppConfig {
    std::string product_name;  // "FernWick"
    std::string package_name;  // "FernWick"
    std::string version_text;  // the build's version, kAppVersion
    SemanticVersion version;
    std::string identifier;               // "com.quillby.fernwick"
    std::vector<std::string> icons;       // the first PNG is the default window icon
    std::string frontend_dir;             // "web", served from the root of the page scheme
    std::vector<WindowTemplate> windows;  // only `main`
    Permissions permissions{{}};
    UpdaterConfig updater;
    const assets::AssetTable* assets = nullptr;

    const WindowTemplate* find_window(std::string_view label) const;
    WindowTemplate* find_window(std::string_view label);

    // The default window icon's PNG bytes from the asset table
    // ("/assets/icon.png"), or an error when it is missing.
    Result<std::string> default_window_icon() const;
};

// The version every part of the program reports (marketing requests, the MCP
// server information, the updater's requests): the build's.
inline constexpr std::string_view kAppVersion = kBuildVersion;
inline constexpr std::string_view kAppIdentifier = "com.quillby.fernwick";
inline constexpr std::string_view kProductName = "FernWick";
inline constexpr std::string_view kMainWindowLabel = "main";

// Assembles the configuration over the given asset table. Fails only on a
// build defect (malformed version, no `main` template).
Result<AppConfig> generate_context(const assets::AssetTable& assets);

// The same over the table embedded in this executable: the body of the
// configuration thread that start-up runs with its 8 MiB stack.
Result<AppConfig> context_thread_body();

}  // namespace fw::app::config
