// The `table` command: the brain moves the pet window, opens, updates and
// closes the bowl and props windows, and reads the desktop layout.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/command_bodies.h"
#include "windows/meals/table.h"
#include "windows/overlay/overlay_windows.h"
#include "windows/overlay/overlays.h"

namespace fw::commands {

namespace {

using namespace fw::windows::meals;
using fw::windows::overlay::finite_or_null;
using fw::windows::overlay::is_true;
using fw::windows::overlay::member;
using fw::windows::overlay::Overlays;

constexpr const char* kInvalidPoint = "无效坐标";
constexpr const char* kMissingBowl = "缺少餐碗设置";
constexpr const char* kNoMonitor = "没有显示器";
constexpr const char* kUnknownMealAction = "未知餐碗操作";
constexpr const char* kBowlPage = "pages/pets/cat/desktop/bowl.html?kind=";
constexpr const char* kPropsPage = "pages/pets/cat/desktop/desktop-props.html";

// A JSON integer within the signed 64-bit range.
std::optional<std::int64_t> integer_of(const json& v) {
    // This test comes first because is_number_integer is also true for unsigned values. One above
    // 9223372036854775807 would turn negative in the cast, so it gives nothing, as does a float
    // such as 3.0.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

shell::WindowOptions meal_window_options(const std::string& label, std::string url) {
    auto o = windows::overlay::overlay_window_options(label, std::move(url), true, false);
    return o;
}

// A window that is not open counts as success, so closing twice does no harm.
Status destroy_if_exists(shell::Shell& shell, const char* label) {
    if (auto w = shell.find_window(label)) return w->destroy();
    return {};
}

// Default place of a new bowl: K scaled px left of the work area's right edge
// (470 food, 590 water) and 20 px above its bottom, unless the brain kept a
// position; always inside the work area.
Status place_new_bowl(shell::Window& window, const std::string& label, const json& bowl,
                      const shell::Monitor& primary) {
    // The size is asked of the window itself, so the window must be created before it can be
    // placed.
    auto outer = FW_TRY(window.outer_size());
    const auto& wa = primary.work_area;
    // `right` and `bottom` are the furthest top-left coordinates at which the window still fits.
    // With a work area from 0 to 1920, an outer width of 104 and scale 1, right is 1816, so food
    // starts at 1346 and water at 1226.
    std::int64_t right =
        static_cast<std::int64_t>(wa.position.x) + windows::overlay::saturating_sub(wa.size.width, outer.width);
    std::int64_t bottom =
        static_cast<std::int64_t>(wa.position.y) + windows::overlay::saturating_sub(wa.size.height, outer.height);
    double k = label == kFoodLabel ? 470.0 : 590.0;
    std::int64_t x, y;
    // Each axis is decided alone: a kept x is used even when y falls back to its default.
    if (auto v = integer_of(member(bowl, "x")))
        x = static_cast<std::int32_t>(*v);
    else
        x = right - windows::overlay::to_i32_saturating(k * primary.scale);
    if (auto v = integer_of(member(bowl, "y")))
        y = static_cast<std::int32_t>(*v);
    else
        y = bottom - 20;
    // std::clamp is undefined when its upper bound lies below its lower one, and the max rules
    // that out. In the example above, a kept x of 5000 becomes 1816.
    x = std::clamp<std::int64_t>(x, wa.position.x, std::max<std::int64_t>(wa.position.x, right));
    y = std::clamp<std::int64_t>(y, wa.position.y, std::max<std::int64_t>(wa.position.y, bottom));
    auto i32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    return window.set_position({i32(x), i32(y)});
}

// Takes the snapshot before the action changes anything. Without a pet window the "pet" key is
// left out, while a failed cursor query fails the whole command.
Result<json> build_layout(shell::Shell& shell, const std::shared_ptr<shell::Window>& pet) {
    auto primary = shell.primary_monitor();
    if (!primary) return error_from_message(kNoMonitor);
    json layout = json::object();
    layout["scale"] = finite_or_null(primary->scale);
    layout["displays"] = monitors_json(shell.monitors());
    if (pet) layout["pet"] = FW_TRY(window_rect_json(*pet));
    auto cursor = FW_TRY(shell.cursor_position());
    layout["cursor"] = {{"x", static_cast<double>(cursor.x)}, {"y", static_cast<double>(cursor.y)}};
    return layout;
}

// Must run after windows were opened or closed, so that the answer shows the result. A bowl that
// is not open gets no key.
Status add_bowl_rects(shell::Shell& shell, json& layout) {
    for (const char* label : {kFoodLabel, kWaterLabel})
        if (auto w = shell.find_window(label)) layout[label] = FW_TRY(window_rect_json(*w));
    return {};
}

// Handles food before water and returns at the first error without undoing earlier steps: if the
// water settings are missing, food has already been stored and its window updated.
CommandResult bowls(shell::Shell& shell, Table& table, const json& data, json layout) {
    auto primary = shell.primary_monitor();
    if (!primary) return error_from_message(kNoMonitor);
    for (const char* label : {kFoodLabel, kWaterLabel}) {
        json bowl = member(data, label);
        if (!bowl.is_object()) return error_from_message(kMissingBowl);
        bowl["kind"] = label;
        const json& refill = member(data, "refill");
        // Only the bowl that "refill" names receives the refill time; the other one is sent
        // without it.
        if (refill.is_string() && refill.get<std::string>() == label) bowl["refillAt"] = member(data, "refillAt");
        // Stored for a hidden bowl too, and before any window is created. An open window is sent
        // the state below, but a new one is sent nothing here. The lock covers just this
        // assignment, not the shell calls.
        table.with_meals([&](json& meals) { meals[label] = bowl; });

        auto window = shell.find_window(label);
        if (is_true(member(bowl, "visible"))) {
            if (window) {
                FW_TRY_VOID(shell.emit_to_window(label, "bowl", bowl));
            } else {
                auto opts = meal_window_options(label, std::string(kBowlPage) + label);
                opts.width = 104;
                opts.height = 94;
                auto created = FW_TRY(shell.create_window(opts));
                FW_TRY_VOID(place_new_bowl(*created, label, bowl, *primary));
            }
        } else if (window) {
            FW_TRY_VOID(window->destroy());
        }
    }
    FW_TRY_VOID(add_bowl_rects(shell, layout));
    return layout;
}

CommandResult props(shell::Shell& shell, Table& table, const Overlays& overlays, const json& data, json layout) {
    auto window = shell.find_window(kPropsLabel);
    // The stored state is settled under the meal lock, and only the ready flag leaves the block,
    // so the shell calls below run without that lock.
    bool ready = table.with_meals([&](json& meals) {
        // With no window, the page that reported ready is gone. A flag left true would let later
        // calls emit to a new page that has not asked for its state yet.
        if (!window) meals["propsReady"] = false;
        bool is_ready = is_true(member(meals, "propsReady"));
        // On the call that opens the window the data is stored as it came, marks included, and
        // later calls with a trail append to those marks.
        json stored = data;
        if (is_ready) {
            // A ready page gets its marks through the event below; keeping them here as well would
            // hand them out twice if the state is read again.
            if (stored.is_object()) stored["marks"] = nullptr;
        } else if (window && is_true(member(data, "trail")) && stored.is_object()) {
            // Marks wait here until the page asks for its state with "ready".
            json pending = nullptr;
            if (meals.contains("props") && meals["props"].is_object() && meals["props"].contains("marks"))
                pending = std::exchange(meals["props"]["marks"], nullptr);
            const json& more = member(data, "marks");
            // When nothing is waiting, an array of new marks starts an empty list, and any other
            // value, such as null, is stored as it is.
            if (!pending.is_array()) pending = more.is_array() ? json::array() : more;
            if (pending.is_array()) {
                if (more.is_array())
                    for (const auto& m : more)
                        pending.push_back(m);
                // The oldest marks go first: 75 waiting and 10 new make 85, so the first 5 are
                // erased.
                if (pending.size() > kMaxPendingMarks)
                    pending.erase(pending.begin(), pending.begin() + (pending.size() - kMaxPendingMarks));
            }
            stored["marks"] = std::move(pending);
        }
        meals["props"] = std::move(stored);
        return is_ready;
    });

    const json& food = member(data, "food");
    // Food or a trail keeps the window open only while the pet is alive; otherwise an open window
    // is destroyed below.
    bool wanted = overlays.pet_alive.load() && ((food.is_array() && !food.empty()) || is_true(member(data, "trail")));
    if (wanted) {
        if (window) {
            // Nothing is emitted to a page that is not ready; its data already waits in the stored
            // state.
            if (ready) FW_TRY_VOID(shell.emit_all("props", data));
        } else {
            auto primary = shell.primary_monitor();
            if (!primary) return error_from_message(kNoMonitor);
            auto opts = meal_window_options(kPropsLabel, kPropsPage);
            // The options take the size divided by the scale, so 2880 pixels at scale 1.5 become
            // 1920. A scale of zero or less counts as 1, which avoids dividing by zero.
            opts.width = primary->area.size.width / (primary->scale > 0 ? primary->scale : 1.0);
            opts.height = primary->area.size.height / (primary->scale > 0 ? primary->scale : 1.0);
            auto created = FW_TRY(shell.create_window(opts));
            // The window covers the whole monitor, so without this it would catch the clicks meant
            // for what lies beneath.
            FW_TRY_VOID(created->set_ignore_cursor_events(true));
            FW_TRY_VOID(created->set_position(primary->area.position));
            // Sets the undivided monitor size, so rounding in the scaled size above does not
            // remain.
            FW_TRY_VOID(created->set_size(primary->area.size));
        }
    } else if (window) {
        FW_TRY_VOID(window->destroy());
    }
    FW_TRY_VOID(add_bowl_rects(shell, layout));
    return layout;
}

}  // namespace

CommandResult table(const CommandContext& ctx, const std::string& action, const json& data) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto meals = ctx.get<Table>();
    auto overlays = ctx.get<Overlays>();
    if (!meals || !overlays || !ctx.shell) return error_from_message("meal state is not available");
    shell::Shell& shell = *ctx.shell;
    // Taken before the pet window is looked up, so no other table call changes the windows in
    // between. The meal lock is taken inside this one, so code running in with_meals must not wait
    // for command_lock.
    std::lock_guard lock(meals->command_lock);
    auto pet = windows::overlay::live_pet_window(shell, *overlays);

    if (action == "move") {
        if (!pet) return json(nullptr);
        auto x = integer_of(member(data, "x"));
        auto y = integer_of(member(data, "y"));
        if (!x || !y) return error_from_message(kInvalidPoint);
        // If moves arrive as 7, 9, 8, the last is dropped. Sequence 0 carries no order and is
        // always applied.
        if (ctx.sequence != 0 && ctx.sequence < meals->last_move) return json(nullptr);
        // The max keeps a sequence of 0 from lowering the mark. It is recorded before the window
        // moves, so a move that fails still outdates older ones.
        meals->last_move = std::max(meals->last_move, ctx.sequence);
        FW_TRY_VOID(pet->set_position({static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)}));
        return json(nullptr);
    }
    // Passes the message to an open bowl without storing it, so a window opened later does not
    // learn of it here. An unknown kind or a closed bowl is ignored without an error.
    if (action == "progress") {
        const json& kind = member(data, "kind");
        if (!kind.is_string()) return json(nullptr);
        auto label = kind.get<std::string>();
        if (label != kFoodLabel && label != kWaterLabel) return json(nullptr);
        if (!shell.find_window(label)) return json(nullptr);
        FW_TRY_VOID(shell.emit_to_window(label, "bowl", data));
        return json(nullptr);
    }
    // Without a pet or a true "running", both bowls close and the answer is an empty object, not a
    // layout. The stored bowl states stay, and the message needs no bowl settings.
    if (action == "bowls" && (!pet || !is_true(member(data, "running")))) {
        FW_TRY_VOID(destroy_if_exists(shell, kFoodLabel));
        FW_TRY_VOID(destroy_if_exists(shell, kWaterLabel));
        return json::object();
    }

    // Built before the remaining names are checked, so an unknown action on a system without a
    // monitor reports the missing monitor.
    auto layout = FW_TRY(build_layout(shell, pet));
    if (action == "bowls") return bowls(shell, *meals, data, std::move(layout));
    if (action == "props") return props(shell, *meals, *overlays, data, std::move(layout));
    if (action == "layout") {
        FW_TRY_VOID(add_bowl_rects(shell, layout));
        return layout;
    }
    return error_from_message(kUnknownMealAction);
}

}  // namespace fw::commands
