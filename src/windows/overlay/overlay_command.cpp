// The `overlay` command, by the calling window's label: the pet window's
// start-up handshake, drag, hover and reports; the widget window's pointer
// and failures; the skin and snow windows' options. And `playback`.
#include "app/command_bodies.h"
#include "windows/overlay/desktop_layers.h"
#include "windows/overlay/overlay_windows.h"
#include "windows/overlay/overlays.h"

namespace fw::commands {

namespace {

using namespace fw::windows::overlay;

constexpr const char* kUnsupportedWindow = "不支持的窗口";
constexpr const char* kUnknownAction = "未知窗口操作";
constexpr const char* kPetAppearanceFailed = "桌宠外观加载失败：";

std::string webgl_failure_text() { return "宠物加载失败，请检查 WebGL 支持"; }

// Uses the page's own message when it is a string, behind a fixed prefix. A report without one
// gets the general WebGL text.
std::string failure_text(const json& value) {
    const json& message = member(value, "message");
    if (message.is_string()) return kPetAppearanceFailed + message.get<std::string>();
    return webgl_failure_text();
}

// Success when the window is already gone.
Status destroy_window(shell::Shell& shell, const char* label) {
    if (auto w = shell.find_window(label)) return w->destroy();
    return {};
}

// Closes the pet window after its page reports a failure, and tells the main page if the pet was
// alive. A warm window that fails is closed silently.
CommandResult pet_failed(const CommandContext& ctx, Overlays& overlays, const json& value) {
    shell::Shell& shell = *ctx.shell;
    const json& revision = member(value, "revision");
    // A numbered report from an earlier start is ignored: with revision 5 stored, a failure for 4
    // must not close the newer pet. A report without a number is acted on.
    if (revision.is_number() && revision != member(overlays.pet_options.get(), "startupRevision")) return json(nullptr);
    // The exchange reads and clears the flag in one step, so of two failure reports only the first
    // reaches the main page.
    bool was_alive = overlays.pet_alive.exchange(false);
    if (!was_alive) {
        FW_TRY_VOID(destroy_window(shell, kPetLabel));
        return json(nullptr);
    }
    FW_TRY_VOID(shell.emit_to_window("main", "overlay-error", failure_text(value)));
    FW_TRY_VOID(destroy_window(shell, kPetLabel));
    return json(nullptr);
}

// The widget's failure is told apart from the pet's: the pet's payload is the
// text alone (the brain then switches the pet off), the widget's an object
// naming its source.
CommandResult widget_failed(const CommandContext& ctx, const json& value) {
    shell::Shell& shell = *ctx.shell;
    json payload = {{"source", "widget"}, {"message", failure_text(value)}};
    FW_TRY_VOID(shell.emit_to_window("main", "overlay-error", payload));
    FW_TRY_VOID(destroy_window(shell, kWidgetLabel));
    return json(nullptr);
}

// Handles the pet page's actions in two groups. "init", "failed" and "ready" work without a live
// pet, because a warm window still has to load; everything below the `pet_alive` check needs one.
CommandResult pet_action(const CommandContext& ctx, Overlays& overlays, const std::string& action, const json& value) {
    shell::Shell& shell = *ctx.shell;
    if (action == "init") return overlays.pet_options.get();
    if (action == "failed") return pet_failed(ctx, overlays, value);
    if (action == "ready") {
        // True only while the snow window exists, since the stored skin options can outlast it.
        bool buddy_snow = shell.find_window(kSnowLabel) &&
                          is_true(member(member(overlays.skin_options.get(), "christmasSnow"), "buddySnow"));
        FW_TRY_VOID(shell.emit_all("snow-enabled", buddy_snow));
        json stored = overlays.pet_options.get();
        // The page reports the revision it started with. If the options changed while it was
        // loading, the stored ones are sent again; if not, the page already has them.
        if (value != member(stored, "startupRevision")) FW_TRY_VOID(shell.emit_all("options", stored));
        return json(nullptr);
    }
    // A warm or closing pet window cannot move, show itself or talk to the
    // main page.
    if (!overlays.pet_alive.load()) return json(nullptr);

    auto self = shell.find_window(kPetLabel);
    // Checked by the actions that touch the window itself; plain reports to the main page work
    // without it.
    auto need_self = [&]() -> Status {
        if (!self) return error_from_message(shell::kWindowGone);
        return {};
    };
    if (action == "show") {
        // A page started with older options gets null and stays hidden. The answer true tells the
        // current page that its window was shown.
        if (value != member(overlays.pet_options.get(), "startupRevision")) return json(nullptr);
        FW_TRY_VOID(need_self());
        FW_TRY_VOID(self->show());
        return json(true);
    }
    if (action == "idle") {
        FW_TRY_VOID(shell.emit_to_window("main", "pet-idle", value));
        return json(nullptr);
    }
    if (action == "activity") {
        FW_TRY_VOID(shell.emit_to_window("main", "activity", value));
        return json(nullptr);
    }
    if (action == "playback") {
        overlays.playback_status.set(value);
        return json(nullptr);
    }
    // Starts a drag by storing where inside the window the cursor is. "move" subtracts this offset
    // from the cursor and "release" drops it: grabbed at cursor 340 with the window at 300, the
    // offset is 40, and a cursor at 500 moves the window to 460.
    if (action == "grab") {
        FW_TRY_VOID(shell.emit_to_window("main", "pet-grab", nullptr));
        FW_TRY_VOID(need_self());
        auto cursor = FW_TRY(shell.cursor_position());
        auto outer = FW_TRY(self->outer_position());
        overlays.set_grab_offset(std::pair<double, double>{static_cast<double>(cursor.x) - outer.x,
                                                           static_cast<double>(cursor.y) - outer.y});
        return json(nullptr);
    }
    if (action == "move") {
        return overlays.with_grab_offset([&](std::optional<std::pair<double, double>>& offset) -> CommandResult {
            // No drag is in progress: the page never grabbed, has released, or the pet was
            // disabled in between.
            if (!offset) return json(nullptr);
            FW_TRY_VOID(need_self());
            auto cursor = FW_TRY(shell.cursor_position());
            shell::PhysicalPosition to{to_i32_saturating(cursor.x - offset->first),
                                       to_i32_saturating(cursor.y - offset->second)};
            FW_TRY_VOID(self->set_position(to));
            return json(nullptr);
        });
    }
    if (action == "release") {
        overlays.set_grab_offset(std::nullopt);
        return json(nullptr);
    }
    if (action == "hover") {
        FW_TRY_VOID(need_self());
        // Hovering makes the window take the mouse, and leaving it lets clicks through to what
        // lies below. Anything but a boolean true counts as leaving.
        FW_TRY_VOID(self->set_ignore_cursor_events(!is_true(value)));
        return json(nullptr);
    }
    if (action == "snow-surface") {
        if (!value.is_object()) return json(nullptr);
        json surface = value;
        // The tag is set on a copy and replaces any "type" the page sent. The surface travels to
        // the snow window on the "skin-pointer" event.
        surface["type"] = "buddy";
        FW_TRY_VOID(shell.emit_to_window(kSnowLabel, "skin-pointer", surface));
        return json(nullptr);
    }
    return error_from_message(kUnknownAction);
}

// Serves the widget page. Unlike the pet's, its "show" carries no revision check and "ready" does
// the same work.
CommandResult widget_action(const CommandContext& ctx, Overlays& overlays, const std::string& action,
                            const json& value) {
    shell::Shell& shell = *ctx.shell;
    if (action == "init") return overlays.widget_options.get();
    if (action == "failed") return widget_failed(ctx, value);
    if (action == "show" || action == "ready") {
        auto self = shell.find_window(kWidgetLabel);
        if (!self) return error_from_message(shell::kWindowGone);
        FW_TRY_VOID(self->show());
        return json(nullptr);
    }
    if (action == "widget-pointer") {
        auto self = shell.find_window(kWidgetLabel);
        if (!self) return error_from_message(shell::kWindowGone);
        auto cursor = FW_TRY(shell.cursor_position());
        FitRecord fit;
        // The cursor's position is turned into fractions of the monitor under it, so the page
        // needs no knowledge of monitor positions or pixel sizes.
        auto fractions = widget_pointer(shell, *self, cursor.x, cursor.y, fit);
        if (!fractions) return error_from_message(locate_cursor_error());
        return *fractions;
    }
    return error_from_message(kUnknownAction);
}

}  // namespace

// Chooses the handler by the calling window's label, so a page cannot act as another window by
// what it sends. A missing value becomes null, which the handlers read as no revision, no message
// or not hovering.
CommandResult overlay(const CommandContext& ctx, const std::string& action, const std::optional<json>& value) {
    auto overlays = ctx.get<Overlays>();
    if (!overlays || !ctx.shell) return error_from_message("overlay state is not available");
    const json v = value.value_or(json(nullptr));
    if (ctx.label == kPetLabel) return pet_action(ctx, *overlays, action, v);
    if (ctx.label == kWidgetLabel) return widget_action(ctx, *overlays, action, v);
    if (ctx.label == kSkinLabel || ctx.label == kSnowLabel) {
        // Skin and snow share one set of options, stored by the `display` command. Reporting
        // rendered stickers is left to the skin window.
        if (action == "init") return overlays->skin_options.get();
        if (ctx.label == kSkinLabel && action == "rendered") {
            FW_TRY_VOID(ctx.shell->emit_to_window("main", "stickers-rendered", v));
            return json(nullptr);
        }
    }
    return error_from_message(kUnsupportedWindow);
}

// Reports whether a live pet window exists, together with the last status its page sent through
// "playback". The status is null again once `display` has disabled the pet.
CommandResult playback(const CommandContext& ctx) {
    auto overlays = ctx.get<Overlays>();
    if (!overlays || !ctx.shell) return error_from_message("overlay state is not available");
    bool enabled = live_pet_window(*ctx.shell, *overlays) != nullptr;
    return json{{"enabled", enabled}, {"status", overlays->playback_status.get()}};
}

}  // namespace fw::commands
