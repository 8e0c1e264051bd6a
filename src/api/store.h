// The store, cat and work actions of the `network` command: catalogues and
// their normalisation, purchases with points, cat works, the install of a
// bought cursor product, the marketing scenes and the latest announcement.
#pragma once

#include <string>
#include <vector>

#include "api/action.h"
#include "core/json.h"
#include "core/result.h"

namespace fw::api {

inline constexpr const char* kInvalidProductId = "商品编号无效";
inline constexpr const char* kInvalidStoreData = "商品数据无效";
inline constexpr const char* kMissingPrice = "商品价格缺失";
inline constexpr const char* kInvalidList = "商品列表无效";
inline constexpr const char* kInvalidItem = "商品无效";
inline constexpr const char* kInvalidMarketing = "营销数据无效";
inline constexpr const char* kRefreshStoreFirst = "请先刷新商店";

// True for 1 to 64 ASCII letters, digits, "-" and "_".
bool is_product_id(const json& value);

// The member `id` of `data` when it is a product id, else "商品编号无效".
Result<std::string> require_product_id(const json& data);

// The store reply as the state's `store.products`.
Result<json> normalize_store_products(const json& reply);

// {items, scope, total, pageNum, pageSize} of a catalogue list reply.
Result<json> normalize_list(const json& reply, const json& scope);

// A single template, work or purchase answer.
json normalize_item(json reply);

// Merges the scenes of a marketing reply into `marketing`.
Status merge_marketing(json& marketing, const json& reply);

std::vector<ActionEntry> store_actions();

}  // namespace fw::api
