// The recycle bin of cursor products: data/vossel-recycle holds removed
// products, each moved there whole under its own name. A product moved in
// gets its folder's last-write time set to the moment of the move, which is
// what the list shows as `deletedAt` (a rename alone keeps the old time).
#pragma once

#include <filesystem>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace fw::services::cursor {

// [{type: "cursor", id: "cursor:<name>", name, deletedAt, restorable}], in name order.
json list_recycle_bin(const std::filesystem::path& products, const std::filesystem::path& bin);

// {count}. Checks every name first; moves only when all pass.
Result<json> move_products_to_recycle(const std::filesystem::path& products, const std::filesystem::path& bin,
                                      const json& names, const std::string& active);

Status restore_recycled_product(const std::filesystem::path& products, const std::filesystem::path& bin,
                                const std::string& name);

// Removes the recycled product with everything in it; links inside are
// removed themselves, never followed.
Status purge_recycled_product(const std::filesystem::path& bin, const std::string& name);

}  // namespace fw::services::cursor
