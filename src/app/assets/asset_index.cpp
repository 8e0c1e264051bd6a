// The minimal perfect hash over the asset keys (hash and displace): keys fall
// into buckets by a first hash; each bucket, largest first, gets the smallest
// seed that sends all its keys to free slots. A lookup is then two hashes and
// one key comparison. The build-time generator and the run-time lookup share
// this file.
#include "app/assets/asset_table.h"

#include <algorithm>
#include <numeric>

namespace fw::app::assets {

// The seed alters the starting value, giving a different hash function per seed; seed 0 leaves it
// unchanged. The closing shifts and multiplications mix high bits into the low ones, which the
// modulo depends on. Changing anything here invalidates tables already generated.
std::uint32_t asset_key_hash(std::string_view key, std::uint32_t seed) {
    std::uint32_t h = 0x811c9dc5u ^ (seed * 0x9e3779b1u);
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x01000193u;
    }
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

Result<std::vector<std::uint32_t>> build_asset_displacements(const std::vector<std::string_view>& keys,
                                                             std::vector<std::int32_t>& slots) {
    const std::size_t n = keys.size();
    slots.assign(n, -1);
    if (n == 0) return std::vector<std::uint32_t>{};

    {
        // Equal keys collide under every seed, so a duplicate would use up the whole seed search
        // below before failing.
        std::vector<std::string_view> sorted(keys);
        std::sort(sorted.begin(), sorted.end());
        auto dup = std::adjacent_find(sorted.begin(), sorted.end());
        if (dup != sorted.end()) return error_from_message("duplicate asset key " + std::string(*dup));
    }

    // About two keys per bucket: 7 keys give 3 buckets, and a single key still gets one.
    const std::size_t bucket_count = std::max<std::size_t>(1, n / 2);
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i)
        buckets[asset_key_hash(keys[i], 0) % bucket_count].push_back(i);

    std::vector<std::size_t> order(bucket_count);
    std::iota(order.begin(), order.end(), 0);
    // Large buckets need several free slots at once, so they go while the table is emptiest. The
    // stable sort keeps the result the same for the same key order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    std::vector<std::uint32_t> displacements(bucket_count, 0);
    std::vector<std::size_t> taken;
    for (std::size_t b : order) {
        const auto& members = buckets[b];
        // Sizes descend, so the remaining buckets are empty too and keep displacement 0.
        if (members.empty()) break;
        bool placed = false;
        for (std::uint32_t seed = 1; seed < 50'000'000u && !placed; ++seed) {
            taken.clear();
            bool ok = true;
            for (std::size_t i : members) {
                std::size_t slot = asset_key_hash(keys[i], seed) % n;
                // A slot must be free of earlier buckets and of this bucket's own keys. The latter
                // are held in taken, so a failed seed leaves slots untouched and needs no undoing.
                if (slots[slot] != -1 || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
                    ok = false;
                    break;
                }
                taken.push_back(slot);
            }
            if (!ok) continue;
            for (std::size_t j = 0; j < members.size(); ++j)
                slots[taken[j]] = static_cast<std::int32_t>(members[j]);
            displacements[b] = seed;
            placed = true;
        }
        if (!placed) return error_from_message("cannot build the asset index");
    }
    return displacements;
}

const Asset* AssetTable::find(std::string_view key) const {
    const std::size_t n = index_.slots.size();
    const std::size_t buckets = index_.displacements.size();
    if (n == 0 || buckets == 0) return nullptr;
    // The first hash must use seed 0 and the same bucket count as the build, or the wrong
    // displacement is read.
    const std::uint32_t seed = index_.displacements[asset_key_hash(key, 0) % buckets];
    const std::int32_t at = index_.slots[asset_key_hash(key, seed) % n];
    if (at < 0 || static_cast<std::size_t>(at) >= assets_.size()) return nullptr;
    const Asset& asset = assets_[static_cast<std::size_t>(at)];
    // An unknown key also lands on some slot, usually one that holds another asset; only this
    // comparison tells them apart.
    return asset.key == key ? &asset : nullptr;
}

}  // namespace fw::app::assets
