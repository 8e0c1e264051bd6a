/*
 * Turns window and monitor geometry into the JSON that the table command answers with, and keeps a
 * window below the pet in the stacking order.
 */
#include "windows/meals/table.h"

namespace fw::windows::meals {

namespace {
json rect_json(const shell::PhysicalRect& r) {
    return {{"x", r.position.x}, {"y", r.position.y}, {"width", r.size.width}, {"height", r.size.height}};
}
}  // namespace

Result<json> window_rect_json(shell::Window& window) {
    auto position = FW_TRY(window.inner_position());
    auto size = FW_TRY(window.inner_size());
    return rect_json({position, size});
}

json monitors_json(const std::vector<shell::Monitor>& monitors) {
    json list = json::array();
    // The id is the position in this list, so it identifies a monitor only while the shell's order
    // stays the same.
    for (std::size_t i = 0; i < monitors.size(); ++i)
        list.push_back(
            {{"id", i}, {"bounds", rect_json(monitors[i].area)}, {"workArea", rect_json(monitors[i].work_area)}});
    return list;
}

Status order_against_pet(shell::Window& window, shell::Window& pet) {
    auto placed = window.set_below(pet);
    if (!placed) return error_from_message("无法调整桌面道具层顺序：" + placed.error());
    return {};
}

}  // namespace fw::windows::meals
