// The `utensil` command, by the calling window's label: the pet page's
// footprint and follow reports, the bowls' ready, drag and refill, and the
// props page's ready.
#include "app/command_bodies.h"
#include "windows/meals/table.h"
#include "windows/overlay/overlay_windows.h"
#include "windows/overlay/overlays.h"

namespace fw::commands {

namespace {

using namespace fw::windows::meals;
using fw::windows::overlay::Overlays;
using fw::windows::overlay::to_i32_saturating;

constexpr const char* kNoMealWindow = "窗口不支持餐碗操作";
constexpr const char* kPropsNoDrag = "道具层不支持拖动";
constexpr const char* kUnknownMealAction = "未知餐碗操作";

// Shows the calling window and hands back its stored meal entry, or null when there is none. When
// a live pet window exists, the stacking against it is settled after the show and before the
// answer.
CommandResult ready(const CommandContext& ctx, Table& table, const Overlays& overlays) {
    shell::Shell& shell = *ctx.shell;
    auto self = shell.find_window(ctx.label);
    if (!self) return error_from_message(shell::kWindowGone);
    FW_TRY_VOID(self->show());
    if (auto pet = windows::overlay::live_pet_window(shell, overlays)) FW_TRY_VOID(order_against_pet(*self, *pet));
    // The answer carries the marks gathered before the page was ready; the
    // store forgets them, so they are delivered once.
    return table.with_meals([&](json& meals) -> json {
        // Copied before the props branch below clears the marks, so the answer still holds them. A
        // later ready from the props page finds null marks.
        json entry = meals.contains(ctx.label) ? meals[ctx.label] : json(nullptr);
        if (ctx.label == kPropsLabel) {
            // Set even when no props entry is stored yet, so the flag does not depend on marks
            // having been gathered. The object test below keeps the assignment from indexing into
            // a null entry.
            meals["propsReady"] = true;
            if (meals.contains(kPropsLabel) && meals[kPropsLabel].is_object()) meals[kPropsLabel]["marks"] = nullptr;
        }
        return entry;
    });
}

// Runs one step of a bowl's drag, or its refill. The drag record in the table links the calls:
// "start" stores the cursor's offset inside the window, "move" applies it, "end" clears it and
// reports where the bowl came to rest.
CommandResult bowl_action(const CommandContext& ctx, Table& table, const Overlays& overlays,
                          const std::string& action) {
    shell::Shell& shell = *ctx.shell;
    auto cursor = FW_TRY(shell.cursor_position());
    auto self = shell.find_window(ctx.label);
    if (action == "start") {
        if (!self) return error_from_message(shell::kWindowGone);
        auto outer = FW_TRY(self->outer_position());
        // The offset keeps the grabbed point under the cursor. With the cursor at x 530 and the
        // window at 500, dx is 30; a move to cursor 610 puts the window at 580. The subtraction is
        // done in double, so extreme coordinates saturate instead of overflowing.
        BowlDrag drag{ctx.label, to_i32_saturating(static_cast<double>(cursor.x) - outer.x),
                      to_i32_saturating(static_cast<double>(cursor.y) - outer.y)};
        table.with_drag([&](std::optional<BowlDrag>& d) { d = drag; });
        return json(nullptr);
    }
    if (action == "move") {
        auto drag = table.with_drag([](std::optional<BowlDrag>& d) { return d; });
        // A move without a start, or from a bowl other than the one being dragged, is answered
        // with null and moves nothing.
        if (!drag || drag->label != ctx.label) return json(nullptr);
        if (!self) return error_from_message(shell::kWindowGone);
        FW_TRY_VOID(self->set_position({to_i32_saturating(static_cast<double>(cursor.x) - drag->dx),
                                        to_i32_saturating(static_cast<double>(cursor.y) - drag->dy)}));
        return json(nullptr);
    }
    if (action == "end") {
        // Cleared before the window lookup, so the drag is over even when a later step returns an
        // error.
        table.with_drag([](std::optional<BowlDrag>& d) { d.reset(); });
        if (!self) return error_from_message(shell::kWindowGone);
        auto rect = FW_TRY(window_rect_json(*self));
        FW_TRY_VOID(shell.emit_to_window("main", "bowl-position", json{{"kind", ctx.label}, {"point", rect}}));
        if (auto pet = windows::overlay::live_pet_window(shell, overlays)) FW_TRY_VOID(order_against_pet(*self, *pet));
        return json(nullptr);
    }
    if (action == "refill") {
        FW_TRY_VOID(shell.emit_to_window("main", "refill", ctx.label));
        return json(nullptr);
    }
    return error_from_message(kUnknownMealAction);
}

}  // namespace

// The label picks the permitted actions: the pet page may only send its four reports, while the
// meal windows go on to `ready` or `bowl_action`. Any other label is refused.
CommandResult utensil(const CommandContext& ctx, const std::string& action, const std::optional<json>& data) {
    auto table = ctx.get<Table>();
    auto overlays = ctx.get<Overlays>();
    if (!table || !overlays || !ctx.shell) return error_from_message("meal state is not available");
    if (ctx.label == windows::overlay::kPetLabel) {
        if (action == "anchor" || action == "follow" || action == "prints" || action == "foot") {
            // The main page gets the action with a prefix, so "foot" arrives as "pet-foot". Absent
            // data is sent as null.
            FW_TRY_VOID(ctx.shell->emit_to_window("main", "pet-" + action, data.value_or(json(nullptr))));
            return json(nullptr);
        }
        return error_from_message(kNoMealWindow);
    }
    if (ctx.label == kFoodLabel || ctx.label == kWaterLabel || ctx.label == kPropsLabel) {
        if (action == "ready") return ready(ctx, *table, *overlays);
        // Tested after "ready", which is the one action the props page may use; every other one
        // stops here, refill included.
        if (ctx.label == kPropsLabel) return error_from_message(kPropsNoDrag);
        return bowl_action(ctx, *table, *overlays, action);
    }
    return error_from_message(kNoMealWindow);
}

}  // namespace fw::commands
