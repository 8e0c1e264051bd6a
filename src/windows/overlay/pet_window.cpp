#include "windows/overlay/pet_window.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "windows/overlay/overlay_windows.h"

namespace fw::windows::overlay {

namespace {

bool is_dog(const json& options) {
    const json& type = member(options, "petType");
    return type.is_string() && type.get<std::string>() == "dog";
}

// Bottom-right of the work area, 16 px from its right and bottom edges,
// saturating at the work area's top-left corner.
Status place_new_pet(shell::Shell& shell, shell::Window& pet) {
    auto primary = shell.primary_monitor();
    if (!primary) return {};
    auto outer = FW_TRY(pet.outer_size());
    const auto& wa = primary->work_area;
    auto sat_add = [](std::uint32_t a, std::uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; };
    std::int32_t x = offset_clamped(wa.position.x, saturating_sub(wa.size.width, sat_add(outer.width, 16)));
    std::int32_t y = offset_clamped(wa.position.y, saturating_sub(wa.size.height, sat_add(outer.height, 16)));
    return pet.set_position({x, y});
}

}  // namespace

Result<std::shared_ptr<shell::Window>> open_pet_window(shell::Shell& shell, Overlays& overlays, const json& options,
                                                       bool live) {
    overlays.pet_alive = live;
    double s = clamp_overall_scale(options);
    auto opts =
        overlay_window_options(kPetLabel, std::string(kPetPage) + (is_dog(options) ? "dog" : "cat"), true, true);
    opts.width = kOverlayWidth * s;
    opts.height = kOverlayHeight * s;
    auto window = FW_TRY(shell.create_window(opts));
    FW_TRY_VOID(window->set_ignore_cursor_events(true));
    // A window that cannot be placed is not left live behind an error: the
    // main page would think the pet is off while it runs.
    if (auto placed = place_new_pet(shell, *window); !placed) {
        overlays.pet_alive = false;
        (void)window->destroy();
        return std::unexpected(placed.error());
    }
    overlays.set_grab_offset(std::nullopt);
    overlays.playback_status.set(nullptr);
    return window;
}

Status open_pet_at_start(shell::Shell& shell, Overlays& overlays, const json& pet_section, bool from_autostart) {
    if (!is_true(member(pet_section, from_autostart ? "autoStart" : "enabled"))) return {};
    std::lock_guard lock(overlays.display_lock);
    if (shell.find_window(kPetLabel)) return {};
    // The stored section as it stands: the page normalises it as the main
    // page does, so the main page's options find the pet already built.
    json options = pet_section;
    options["petType"] = is_dog(pet_section) ? "dog" : "cat";
    options["enabled"] = false;
    options["santaHat"] = member(pet_section, "showSantaHat");
    overlays.pet_options.with([&](json& stored) {
        options["startupRevision"] = next_startup_revision(stored);
        stored = options;
    });
    FW_TRY_VOID(open_pet_window(shell, overlays, options, false));
    return {};
}

}  // namespace fw::windows::overlay
