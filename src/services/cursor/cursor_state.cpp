/*
 * Fills the cursor fields of the state object in place. It first describes the product folders on
 * disk, then matches the store's list against them by store id, and only then moves the
 * descriptions into the state. The pointer size comes last and is independent of the rest.
 */
#include "services/cursor/cursor_state.h"

#include "services/cursor/files.h"
#include "services/cursor/product.h"
#include "storage/storage.h"

namespace fw::services::cursor {

std::string active_product(const storage::Storage& storage) {
    json app = storage.read_section("app");
    if (app.is_object()) {
        auto it = app.find("activeProduct");
        if (it != app.end() && it->is_string()) return it->get<std::string>();
    }
    return "";
}

void cursor_state(json& state, const storage::Storage& storage, const platform::cursor::CursorEnvironment& env) {
    if (!state.is_object()) return;
    std::string active = active_product(storage);
    json products = json::array();
    // If the folder can't be listed, products stays an empty array and the store items are marked
    // as not installed.
    if (auto entries = list_folder(storage.products_dir())) {
        for (const auto& entry : *entries)
            if (auto description = describe_product(entry, active, false)) products.push_back(std::move(*description));
    }

    if (auto store = state.find("store"); store != state.end() && store->is_object()) {
        if (auto listed = store->find("products"); listed != store->end() && listed->is_array()) {
            for (auto& item : *listed) {
                if (!item.is_object()) continue;
                // A missing productId becomes null. The is_string test below keeps it from
                // matching a product whose storeId is null too.
                json product_id = item.contains("productId") ? item["productId"] : json(nullptr);
                const json* found = nullptr;
                for (const auto& local : products) {
                    // Read without a check, so each description has to carry storeId, and
                    // productDir for the match.
                    const json& store_id = local["storeId"];
                    if (store_id.is_string() && store_id == product_id) {
                        found = &local;
                        break;
                    }
                }
                item["installed"] = found != nullptr;
                item["installedDir"] = found ? (*found)["productDir"] : json(nullptr);
            }
        }
    }
    // Moved only now because found points into products during the loop above.
    state["products"] = std::move(products);

    // When the size can't be read, both fields keep whatever the state held before.
    if (auto size = platform::cursor::cursor_size(env, false, 0)) {
        state["cursorBaseSize"] = (*size)["baseSize"];
        state["cursorSize"] = *size;
    }
}

}  // namespace fw::services::cursor
