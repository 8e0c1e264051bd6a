// The food bowl, water bowl and props windows' shared state: what the brain
// last sent for each, whether the props page has taken its state, and the
// bowl being dragged. One instance per process.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "shell/shell.h"

namespace fw::windows::meals {

inline constexpr const char* kFoodLabel = "food";
inline constexpr const char* kWaterLabel = "water";
inline constexpr const char* kPropsLabel = "props";
inline constexpr std::size_t kMaxPendingMarks = 80;

struct BowlDrag {
    std::string label;
    std::int32_t dx = 0, dy = 0;  // cursor minus the window's outer position
};

class Table {
public:
    // Runs f(json& meal_state) with the meal state locked. The state is an
    // object: "food", "water", "props", "propsReady".
    template <class F>
    auto with_meals(F&& f) {
        std::lock_guard lock(meal_mutex_);
        return f(meals_);
    }
    template <class F>
    auto with_drag(F&& f) {
        std::lock_guard lock(drag_mutex_);
        return f(drag_);
    }
    // Serialises every `table` call for its whole duration.
    std::mutex command_lock;
    // The call order (CommandContext::sequence) of the last pet move applied,
    // under command_lock: the page sends its moves one after another without
    // waiting, the pool may run them out of order, and an older move that
    // comes late is dropped.
    std::uint64_t last_move = 0;

private:
    std::mutex meal_mutex_;
    json meals_ = json::object();
    std::mutex drag_mutex_;
    std::optional<BowlDrag> drag_;
};

// {x, y, width, height}: the window's inner position and inner size.
Result<json> window_rect_json(shell::Window& window);
// One {id, bounds, workArea} per monitor, in the shell's order.
json monitors_json(const std::vector<shell::Monitor>& monitors);
// Places the window directly below the pet window.
Status order_against_pet(shell::Window& window, shell::Window& pet);

}  // namespace fw::windows::meals
