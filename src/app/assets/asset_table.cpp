/*
 * Unpacks Brotli-compressed assets and, at run time, can build a complete table of them from raw
 * files. A read finds the entry by key and hands it to the decompressor, so a key that is not
 * stored and a stream that fails to decode give different answers. Tables and assets are views, so
 * a table built here keeps the bytes behind them in one heap block that its owner frees.
 */
#include "app/assets/asset_table.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>

namespace fw::app::assets {

Result<std::string> decompress_asset(const Asset& asset) {
    std::string out(asset.size, '\0');
    // An empty asset may carry no stream at all, which the decoder would reject.
    if (asset.size == 0 && asset.compressed.empty()) return out;
    // Goes in as the room in the buffer and comes back as the bytes written, so a stream that is
    // too long and one that is too short both fail the check below.
    std::size_t decoded = asset.size;
    auto status = BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size)
        return error_from_message("corrupt embedded asset " + std::string(asset.key));
    return out;
}

std::optional<Result<std::string>> AssetTable::read(std::string_view key) const {
    const Asset* asset = find(key);
    if (!asset) return std::nullopt;
    return decompress_asset(*asset);
}

struct OwnedAssetTable::Storage {
    std::vector<std::string> keys;
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<Asset> assets;
    std::vector<std::uint32_t> displacements;
    std::vector<std::int32_t> slots;
};

Result<OwnedAssetTable> OwnedAssetTable::build(const std::vector<std::pair<std::string, std::string>>& files) {
    auto storage = std::make_unique<Storage>();
    storage->keys.reserve(files.size());
    for (const auto& [key, bytes] : files) {
        std::size_t bound = BrotliEncoderMaxCompressedSize(bytes.size());
        std::vector<std::uint8_t> stream(bound ? bound : 16);
        std::size_t size = stream.size();
        if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                   reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, stream.data()))
            return error_from_message("cannot compress " + key);
        stream.resize(size);
        storage->keys.push_back(key);
        storage->streams.push_back(std::move(stream));
    }
    // Views are taken once the keys and streams have stopped moving. Entries keep the order of
    // files, which is also the order of the key list the index is built from.
    for (std::size_t i = 0; i < files.size(); ++i)
        storage->assets.push_back(Asset{storage->keys[i], storage->streams[i], files[i].second.size()});
    std::vector<std::string_view> keys(storage->keys.begin(), storage->keys.end());
    storage->displacements = FW_TRY(build_asset_displacements(keys, storage->slots));

    OwnedAssetTable owned;
    // The views point into the heap block, not into owned, so moving the object leaves them valid.
    owned.table_ = AssetTable(storage->assets, AssetIndex{storage->displacements, storage->slots});
    owned.storage_ = storage.release();
    return owned;
}

OwnedAssetTable::OwnedAssetTable(OwnedAssetTable&& other) noexcept
    : storage_(std::exchange(other.storage_, nullptr)), table_(std::exchange(other.table_, AssetTable{})) {}

OwnedAssetTable& OwnedAssetTable::operator=(OwnedAssetTable&& other) noexcept {
    if (this != &other) {
        delete storage_;
        storage_ = std::exchange(other.storage_, nullptr);
        table_ = std::exchange(other.table_, AssetTable{});
    }
    return *this;
}

OwnedAssetTable::~OwnedAssetTable() { delete storage_; }

}  // namespace fw::app::assets
