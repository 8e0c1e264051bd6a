#include "services/update/delta.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace fw::services::update {

namespace {

// Inflates a gzip stream (concatenated members included) into caller-sized
// reads through a buffer of 8,192 bytes.
class GzipReader {
public:
    explicit GzipReader(std::string_view input) : input_(input) {
        std::memset(&stream_, 0, sizeof stream_);
        status_ = inflateInit2(&stream_, 16 + MAX_WBITS);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input_.data()));
        stream_.avail_in = static_cast<uInt>(input_.size());
    }
    ~GzipReader() {
        if (status_ != Z_MEM_ERROR && status_ != Z_VERSION_ERROR) inflateEnd(&stream_);
    }
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // Exactly size bytes into out, or an error (a short stream is one).
    Status read_exact(char* out, std::size_t size) {
        while (size > 0) {
            if (pos_ == end_) {
                auto filled = fill();
                if (!filled) return std::unexpected(filled.error());
                if (!*filled) return error_from_message("unexpected end of the gzip stream");
            }
            std::size_t n = std::min(size, end_ - pos_);
            std::memcpy(out, buffer_.data() + pos_, n);
            pos_ += n;
            out += n;
            size -= n;
        }
        return ok();
    }

    // Reads and drops size bytes (a short stream is an error).
    Status skip(std::size_t size) {
        std::array<char, 4096> scratch;
        while (size > 0) {
            std::size_t n = std::min(size, scratch.size());
            FW_TRY_VOID(read_exact(scratch.data(), n));
            size -= n;
        }
        return ok();
    }

    Result<std::uint32_t> read_u32() {
        unsigned char b[4];
        FW_TRY_VOID(read_exact(reinterpret_cast<char*>(b), 4));
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }

    // True at the end of the decompressed data.
    Result<bool> at_end() {
        if (pos_ < end_) return false;
        auto filled = FW_TRY(fill());
        return !filled;
    }

private:
    // Refills the buffer; false at the clean end of the stream.
    Result<bool> fill() {
        pos_ = end_ = 0;
        if (status_ != Z_OK && status_ != Z_STREAM_END) return error_from_message(zlib_text(status_));
        while (end_ == 0) {
            if (status_ == Z_STREAM_END) {
                if (stream_.avail_in == 0) return false;
                // another gzip member follows
                if (int rc = inflateReset(&stream_); rc != Z_OK) return error_from_message(zlib_text(rc));
                status_ = Z_OK;
            }
            if (stream_.avail_in == 0) return error_from_message("unexpected end of the gzip stream");
            stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
            stream_.avail_out = static_cast<uInt>(buffer_.size());
            int rc = inflate(&stream_, Z_NO_FLUSH);
            end_ = buffer_.size() - stream_.avail_out;
            if (rc == Z_STREAM_END) {
                status_ = Z_STREAM_END;
            } else if (rc == Z_BUF_ERROR && stream_.avail_in == 0) {
                if (end_ == 0) return error_from_message("unexpected end of the gzip stream");
            } else if (rc != Z_OK) {
                status_ = rc;
                return error_from_message(zlib_text(rc));
            }
        }
        return true;
    }

    std::string zlib_text(int rc) const {
        std::string text = "gzip: ";
        if (stream_.msg) return text + stream_.msg;
        switch (rc) {
            case Z_MEM_ERROR: return text + "out of memory";
            case Z_VERSION_ERROR: return text + "incompatible zlib version";
            case Z_DATA_ERROR: return text + "invalid data";
            default: return text + "error " + std::to_string(rc);
        }
    }

    std::string_view input_;
    z_stream stream_;
    int status_;
    std::array<char, 8192> buffer_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// Walks the records of a patch after its header. With `out` null it only
// checks the framing (literals are read and dropped); with `out` it writes
// the literals and copies into it.
Status walk_records(GzipReader& reader, std::string_view old_bytes, std::uint32_t total, char* out) {
    std::size_t length = 0;
    while (length < total) {
        const std::uint32_t literal = FW_TRY(reader.read_u32());
        if (literal > total - length) return error_from_message(kInvalidDelta);
        if (out)
            FW_TRY_VOID(reader.read_exact(out + length, literal));
        else
            FW_TRY_VOID(reader.skip(literal));
        length += literal;
        if (length == total) break;

        const std::uint64_t offset = FW_TRY(reader.read_u32());
        const std::uint64_t count = FW_TRY(reader.read_u32());
        if (count < kMinDeltaCopy || count > total - length || offset + count > old_bytes.size())
            return error_from_message(kInvalidDelta);
        if (out) std::memcpy(out + length, old_bytes.data() + offset, count);
        length += count;
    }
    if (!FW_TRY(reader.at_end())) return error_from_message(kInvalidDelta);
    return ok();
}

Result<std::uint32_t> read_header(GzipReader& reader) {
    char magic[4];
    FW_TRY_VOID(reader.read_exact(magic, 4));
    if (std::memcmp(magic, "FWD1", 4) != 0) return error_from_message(kInvalidDelta);
    const std::uint32_t total = FW_TRY(reader.read_u32());
    if (total < 1 || total > kMaxDeltaOutput) return error_from_message(kInvalidDelta);
    return total;
}

}  // namespace

Result<std::string> apply_delta(std::string_view old_bytes, std::string_view patch) {
    // The whole framing is checked before the output, whose size the patch
    // itself declares, is allocated: a patch that claims the largest size
    // and then breaks off costs no memory.
    {
        GzipReader check(patch);
        const std::uint32_t total = FW_TRY(read_header(check));
        FW_TRY_VOID(walk_records(check, old_bytes, total, nullptr));
    }
    GzipReader reader(patch);
    const std::uint32_t total = FW_TRY(read_header(reader));
    std::string out(total, '\0');
    FW_TRY_VOID(walk_records(reader, old_bytes, total, out.data()));
    return out;
}

}  // namespace fw::services::update
