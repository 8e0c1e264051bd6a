// The `display` command: opens, updates and closes the pet, widget, skin and
// snow windows for the main page.
#include <cmath>

#include "app/command_bodies.h"
#include "windows/overlay/desktop_layers.h"
#include "windows/overlay/overlay_windows.h"
#include "windows/overlay/overlays.h"
#include "windows/overlay/pet_window.h"

namespace fw::commands {

namespace {

using namespace fw::windows::overlay;

constexpr const char* kUnknownWindow = "未知窗口";
constexpr const char* kMissingOptions = "缺少窗口参数";

// A window that does not exist counts as already destroyed, so closing twice succeeds.
Status destroy_if_exists(const std::shared_ptr<shell::Window>& window) {
    if (!window) return {};
    return window->destroy();
}

Status resize_logical(shell::Window& window, double width, double height) {
    double scale = FW_TRY(window.scale_factor());
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    return window.set_size({static_cast<std::uint32_t>(std::lround(width * scale)),
                            static_cast<std::uint32_t>(std::lround(height * scale))});
}

// Opens, updates or closes one of the two windows. Options are stored first, then the window is
// created, told of the change by broadcast, or navigated to another page. The stored copy comes
// first because a page that loads asks for it with "init".
CommandResult display_pet_or_widget(const CommandContext& ctx, Overlays& overlays, bool pet, bool enabled,
                                    std::optional<bool> warm, const json& options) {
    shell::Shell& shell = *ctx.shell;
    const char* label = pet ? kPetLabel : kWidgetLabel;
    auto existing = shell.find_window(label);

    if (pet) {
        const json& type = member(options, "petType");
        // A disabled pet window survives only as a warm cat; a disabled dog, or a call without the
        // warm flag, goes on to be destroyed.
        bool keep = enabled || (warm.value_or(false) && type.is_string() && type.get<std::string>() == "cat");
        if (!enabled) {
            // Reset even when the window is kept warm: with `pet_alive` false the pet page's moves
            // and reports are dropped, and no old grab or playback status carries over to the next
            // enable.
            overlays.pet_alive = false;
            overlays.set_grab_offset(std::nullopt);
            overlays.playback_status.set(nullptr);
        }
        if (!keep) {
            FW_TRY_VOID(destroy_if_exists(existing));
            return json(nullptr);
        }
    } else if (!enabled) {
        FW_TRY_VOID(destroy_if_exists(existing));
        return json(nullptr);
    }

    if (!options.is_object()) return error_from_message(kMissingOptions);
    json next = options;
    const json& type = member(options, "petType");
    bool dog = type.is_string() && type.get<std::string>() == "dog";
    std::string page;
    json old;
    if (pet) {
        next["enabled"] = enabled;
        next["santaHat"] = member(options, "showSantaHat");
        page = std::string(kPetPage) + (dog ? "dog" : "cat");
        // The new revision is derived from the stored options before they are replaced. If 4 was
        // stored, 5 goes out, and a "show" or numbered "failed" from a page still holding 4 is
        // then ignored. `old` is kept for the comparisons below.
        overlays.pet_options.with([&](json& stored) {
            next["startupRevision"] = next_startup_revision(stored);
            old = stored;
            stored = next;
        });
    } else {
        page = kWidgetPage;
        overlays.widget_options.with([&](json& stored) {
            old = stored;
            stored = next;
        });
    }

    // Limited to 0.7 through 3, so the window's size stays within bounds whatever the options
    // hold.
    double s = clamp_overall_scale(options);
    double width = kOverlayWidth * s, height = kOverlayHeight * s;

    if (!existing) {
        if (pet) {
            FW_TRY_VOID(open_pet_window(shell, overlays, next, enabled));
            return json(nullptr);
        }
        auto opts = overlay_window_options(label, page, true, true);
        opts.width = width;
        opts.height = height;
        auto window = FW_TRY(shell.create_window(opts));
        // The widget window is created hidden and click-through; its page shows it later with
        // "show" or "ready".
        FW_TRY_VOID(window->set_ignore_cursor_events(true));
        return json(nullptr);
    }

    if (pet) {
        const json& old_type = member(old, "petType");
        const json& new_type = member(next, "petType");
        // An enabled pet that is being switched off or changed to another type is hidden first, so
        // the old animal is not seen while the page changes. It is also made click-through, since
        // a hover may have left it taking the mouse.
        if (is_true(member(old, "enabled")) && (!enabled || old_type != new_type)) {
            FW_TRY_VOID(existing->hide());
            FW_TRY_VOID(existing->set_ignore_cursor_events(true));
        }
        if (member(old, "overallScale") != member(next, "overallScale"))
            FW_TRY_VOID(resize_logical(*existing, width, height));
        // False for a window kept warm, which continues to receive options but whose page cannot
        // show itself.
        overlays.pet_alive = enabled;
        // The same type needs new options only. Another type lives on another page, which fetches
        // the stored options itself after loading.
        if (old_type == new_type)
            FW_TRY_VOID(shell.emit_all("options", next));
        else
            FW_TRY_VOID(existing->navigate(page));
        return json(nullptr);
    }

    // The widget follows the same rule with the pet id inside "settings": unchanged, it gets the
    // new settings; changed, its page is loaded again.
    const json& old_pet = member(member(old, "settings"), "petId");
    const json& new_pet = member(member(next, "settings"), "petId");
    if (old_pet == new_pet)
        FW_TRY_VOID(shell.emit_all("settings", member(next, "settings")));
    else
        FW_TRY_VOID(existing->navigate(kWidgetPage));
    return json(nullptr);
}

// Brings the snow and skin windows in line with the options. Each is handled by the same three
// cases: exists and wanted, exists but unwanted, wanted but absent. Nothing happens when it
// neither exists nor is wanted.
CommandResult display_skin(const CommandContext& ctx, Overlays& overlays, bool enabled, const json& options) {
    shell::Shell& shell = *ctx.shell;
    // Stored before any window is created, because the skin and snow pages read these options with
    // "init".
    overlays.skin_options.set(options);
    const json& active = member(options, "activeSkin");
    bool snow = enabled && active.is_string() && active.get<std::string>() == "christmas-snow";

    auto primary = shell.primary_monitor();
    if (!primary) return error_from_message(desktop_not_found_error());
    // Snow covers the work area, while the skin is placed over the monitor's whole rectangle.
    const auto& wa = primary->work_area;

    // "skin-change" goes to every window: one broadcast tells both layers.
    bool told = false;
    auto snow_window = shell.find_window(kSnowLabel);
    if (snow_window && snow) {
        FW_TRY_VOID(snow_window->set_position(wa.position));
        FW_TRY_VOID(snow_window->set_size(wa.size));
        FW_TRY_VOID(shell.emit_all("skin-change", options));
        told = true;
    } else if (snow_window) {
        FW_TRY_VOID(snow_window->destroy());
    } else if (snow) {
        auto opts = overlay_window_options(kSnowLabel, kSnowPage, true, false);
        auto created = FW_TRY(shell.create_window(opts));
        FW_TRY_VOID(created->set_ignore_cursor_events(true));
        FW_TRY_VOID(created->set_position(wa.position));
        FW_TRY_VOID(created->set_size(wa.size));
        FW_TRY_VOID(created->show());
    }

    // The pet is told false whenever the snow layer is off, even if "buddySnow" is still set in
    // the options.
    bool buddy_snow = snow && is_true(member(member(options, "christmasSnow"), "buddySnow"));
    FW_TRY_VOID(shell.emit_to_window(kPetLabel, "snow-enabled", buddy_snow));

    auto skin = shell.find_window(kSkinLabel);
    if (skin && enabled) {
        // An existing skin window is shown and attached again only when the options carry a string
        // "applyId"; other changes reach it through the broadcast alone.
        if (member(options, "applyId").is_string()) {
            FW_TRY_VOID(skin->show());
            FW_TRY_VOID(attach_behind_desktop_icons(*skin, *primary));
        }
        // Skipped when the snow branch has already broadcast, otherwise the skin page would get
        // the same change twice.
        if (!told) FW_TRY_VOID(shell.emit_all("skin-change", options));
    } else if (skin) {
        FW_TRY_VOID(skin->destroy());
    } else if (enabled) {
        auto opts = overlay_window_options(kSkinLabel, kSkinPage, false, false);
        // Under every normal window from its first map on, not only once attached.
        opts.always_on_bottom = true;
        auto created = FW_TRY(shell.create_window(opts));
        // A failed placement takes the new skin window and any snow window down before the error
        // is returned, so no half-placed layer stays on screen.
        FW_TRY_VOID(destroy_skin_layers(place_skin_window(*created, *primary), *created, shell));
    }
    return json(nullptr);
}

}  // namespace

CommandResult display(const CommandContext& ctx, const std::string& kind, bool enabled, std::optional<bool> warm,
                      const json& options) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto overlays = ctx.get<Overlays>();
    if (!overlays || !ctx.shell) return error_from_message("overlay state is not available");
    // Held for the whole call, so two display commands cannot both find a window missing and both
    // create it, or compare against options the other is replacing.
    std::lock_guard lock(overlays->display_lock);
    if (kind == "pet") return display_pet_or_widget(ctx, *overlays, true, enabled, warm, options);
    if (kind == "widget") return display_pet_or_widget(ctx, *overlays, false, enabled, warm, options);
    if (kind == "skin") return display_skin(ctx, *overlays, enabled, options);
    return error_from_message(kUnknownWindow);
}

}  // namespace fw::commands
