// The embedded front end: every file of web/ (plus the page libraries copied
// from node_modules) compressed with Brotli at build time and compiled into
// the executable. Keys are absolute paths inside the front-end folder
// ("/index.html", "/vendor/three/three.min.js"); a lookup is one probe of a
// minimal perfect hash followed by one exact key comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace fw::app::assets {

// One stored file. `compressed` is its Brotli stream; `size` the size of the
// decompressed bytes.
struct Asset {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
    std::size_t size = 0;
};

// The perfect-hash parameters: keys hash into `displacements.size()` buckets
// with seed 0; each bucket's displacement is the seed of the second hash that
// places its keys into distinct slots of `slots`.
struct AssetIndex {
    std::span<const std::uint32_t> displacements;
    std::span<const std::int32_t> slots;  // index into the asset list, or -1
};

// The hash both the build-time generator and the lookup use (FNV-1a over the
// key's bytes, seeded, with a final avalanche).
std::uint32_t asset_key_hash(std::string_view key, std::uint32_t seed);

// Builds the index for a key list; fails only when the keys hold a duplicate.
Result<std::vector<std::uint32_t>> build_asset_displacements(const std::vector<std::string_view>& keys,
                                                             std::vector<std::int32_t>& slots);

class AssetTable {
public:
    AssetTable() = default;
    AssetTable(std::span<const Asset> assets, AssetIndex index) : assets_(assets), index_(index) {}

    // The entry stored under `key` exactly (case-sensitive), or null.
    const Asset* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // The decompressed bytes of `key`; none when the key is not stored. A
    // corrupt stream is a build defect and answers an error.
    std::optional<Result<std::string>> read(std::string_view key) const;

    std::span<const Asset> assets() const { return assets_; }
    std::size_t size() const { return assets_.size(); }

private:
    std::span<const Asset> assets_;
    AssetIndex index_;
};

// Decompresses one asset's stream.
Result<std::string> decompress_asset(const Asset& asset);

// The table compiled into this executable.
const AssetTable& embedded_assets();

// A table that owns its storage, compressed and indexed at run time: used by
// tests and tools that serve a folder other than the embedded one.
class OwnedAssetTable {
public:
    // files: key ("/x/y.html") → raw bytes. Fails on a duplicate key or a
    // compression failure.
    static Result<OwnedAssetTable> build(const std::vector<std::pair<std::string, std::string>>& files);

    OwnedAssetTable(OwnedAssetTable&&) noexcept;
    OwnedAssetTable& operator=(OwnedAssetTable&&) noexcept;
    OwnedAssetTable(const OwnedAssetTable&) = delete;
    ~OwnedAssetTable();

    const AssetTable& table() const { return table_; }

private:
    OwnedAssetTable() = default;
    struct Storage;
    Storage* storage_ = nullptr;
    AssetTable table_;
};

}  // namespace fw::app::assets
