// Fixtures for the cursor tests: PNG pictures written here, cursors and icons
// made from them by icotool, animated cursors assembled from icotool's
// output, and archives written by Debian's zip, by 7z, or by the small zip
// writer below for the cases no tool writes (escaping paths, links, too many
// entries).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/scratch.h"

namespace fw::test {

using Bytes = std::vector<std::uint8_t>;

// The CRC-32 that PNG chunks and zip entries carry, worked out bit by bit from the low end. `crc`
// may be the result of an earlier call, because the first inversion undoes the last one, so data
// can be fed in pieces. 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise,
// which applies the polynomial without a branch. No data gives 0.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first: 0x04034b50 becomes the bytes 50 4B 03 04, the "PK" that starts a zip entry.
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// PNG and the zlib checksum want the high byte first, unlike RIFF and zip.
inline void put_be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void put_text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A file that cannot be opened reads as empty bytes, with no error.
inline Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An RGBA picture, uncompressed inside its zlib stream.
inline Bytes png_picture(std::uint32_t w, std::uint32_t h) {
    // Every row is one filter byte and four bytes per pixel, h * (1 + 4 * w) in all: 68 bytes for
    // a 4 x 4 picture.
    Bytes raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        for (std::uint32_t x = 0; x < w; ++x) {
            raw.push_back(static_cast<std::uint8_t>(x * 255 / (w ? w : 1)));
            raw.push_back(static_cast<std::uint8_t>(y * 255 / (h ? h : 1)));
            raw.push_back(120);
            // Every third diagonal is fully transparent, so the picture has both kinds of pixel.
            raw.push_back((x + y) % 3 ? 255 : 0);
        }
    }
    Bytes z{0x78, 0x01};
    // Adler-32 over the uncompressed bytes: a is one plus their sum, b the sum of all the values a
    // takes, both modulo 65521.
    std::uint32_t a = 1, b = 0;
    for (auto c : raw)
        a = (a + c) % 65521, b = (b + a) % 65521;
    // A stored block has a 16-bit length, so longer data is split: a 128 x 128 picture has 65664
    // bytes and takes blocks of 65535 and 129. The test for at == 0 lets an empty picture still
    // write its one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        put16(z, static_cast<std::uint32_t>(n));
        // The length is followed by its complement, which decoders check: 0x0044 goes with 0xFFBB.
        put16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        if (raw.empty()) break;
    }
    put_be32(z, (b << 16) | a);
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length counts the data alone, while the CRC covers the type and the data, hence the
    // joined body.
    auto chunk = [&](const char* type, const Bytes& data) {
        put_be32(out, static_cast<std::uint32_t>(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        put_be32(out, crc32(body.data(), body.size()));
    };
    Bytes ihdr;
    put_be32(ihdr, w);
    put_be32(ihdr, h);
    // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// ASSERT_EQ leaves just this function; the caller goes on and may then read an output file that
// was not made.
inline void run_tool(const std::string& command) {
    int rc = std::system((command + " >/dev/null 2>&1").c_str());
    ASSERT_EQ(rc, 0) << command;
}

// For the shell: spaces and the like stay literal, but the path must not contain a single quote
// itself.
inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A .cur made by icotool from one w x h picture with the hotspot (x, y).
inline Bytes icotool_cursor(const Scratch& dir, int w, int h, int x, int y, const std::string& tag = "c") {
    auto png = dir / ("fixture-" + tag + ".png");
    write_bytes(png, png_picture(w, h));
    auto cur = dir / ("fixture-" + tag + ".cur");
    // From 256 pixels wide, the picture is stored in the cursor as PNG data instead of being
    // converted to a bitmap.
    std::string raw = w >= 256 ? " -r " : " ";
    run_tool("icotool -c --cursor -X " + std::to_string(x) + " -Y " + std::to_string(y) + " -o " + quoted(cur) + raw +
             quoted(png));
    return read_bytes(cur);
}

// A .ico made by icotool (resource type 1).
inline Bytes icotool_icon(const Scratch& dir, int w, int h, const std::string& tag = "i") {
    auto png = dir / ("fixture-" + tag + ".png");
    write_bytes(png, png_picture(w, h));
    auto ico = dir / ("fixture-" + tag + ".ico");
    run_tool("icotool -c -o " + quoted(ico) + " " + quoted(png));
    return read_bytes(ico);
}

// The size leaves out the padding byte that keeps the next chunk at an even offset: 3 bytes of
// data are recorded as 3 but take 12 with the header.
inline void riff_chunk(Bytes& out, const std::string& id, const Bytes& data) {
    put_text(out, id);
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back(0);
}

// An animated cursor: "anih", then "LIST"/"fram" with one "icon" chunk per
// frame, then whatever `tail` adds.
inline Bytes animated_cursor(const std::vector<Bytes>& frames, const Bytes& tail = {}) {
    Bytes body;
    put_text(body, "ACON");
    Bytes anih;
    // Nine 32-bit fields, so the header gives its own size as 36. Frames and steps are equal as
    // there is no sequence table; 10 is the display time in sixtieths of a second, and the flag 1
    // says that the frames are icon or cursor data.
    for (std::uint32_t v : {36u, static_cast<std::uint32_t>(frames.size()), static_cast<std::uint32_t>(frames.size()),
                            0u, 0u, 0u, 0u, 10u, 1u})
        put32(anih, v);
    riff_chunk(body, "anih", anih);
    Bytes list;
    put_text(list, "fram");
    for (const auto& f : frames)
        riff_chunk(list, "icon", f);
    riff_chunk(body, "LIST", list);
    // The tail is counted in the RIFF size but added as given, so it has to bring its own chunk
    // headers and padding.
    body.insert(body.end(), tail.begin(), tail.end());
    Bytes out;
    put_text(out, "RIFF");
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A zip written entry by entry (stored, no compression), for the cases the
// tools refuse to write.
struct ZipEntry {
    std::string name;
    std::string data;
    bool link = false;  // a Unix symbolic link whose target is `data`
    bool utf8_flag = false;
};

// Local headers and data go straight to `out`, while the central records gather in `central` and
// follow at the end, since they need the offsets of the local headers. Names are written exactly
// as given, with no check. The entry count has 16 bits, so it holds at most 65535.
inline Bytes crafted_zip(const std::vector<ZipEntry>& entries) {
    Bytes out, central;
    for (const auto& e : entries) {
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        auto crc = crc32(reinterpret_cast<const std::uint8_t*>(e.data.data()), e.data.size());
        std::uint32_t flags = e.utf8_flag ? 0x800 : 0;
        // Both kinds of header share the fields from the needed version to the extra length; the
        // central one adds the maker in front and the attributes and offset behind.
        auto header = [&](Bytes& b, bool central_entry) {
            put32(b, central_entry ? 0x02014b50 : 0x04034b50);
            if (central_entry) put16(b, (3 << 8) | 20);  // made by Unix
            put16(b, 20);
            put16(b, flags);
            put16(b, 0);  // stored
            put16(b, 0);
            // 1 January 1980, the first date the format can express; zero would mean month 0 and
            // day 0.
            put16(b, 0x21);
            put32(b, crc);
            put32(b, static_cast<std::uint32_t>(e.data.size()));
            put32(b, static_cast<std::uint32_t>(e.data.size()));
            put16(b, static_cast<std::uint32_t>(e.name.size()));
            put16(b, 0);
            if (central_entry) {
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                std::uint32_t mode =
                    e.link ? (S_IFLNK | 0777) : (e.name.ends_with("/") ? (S_IFDIR | 0755) : (S_IFREG | 0644));
                // Unix readers find the file mode in the high half: a link is 0120777, or 0xA1FF,
                // stored as 0xA1FF0000. This relies on the maker field naming Unix.
                put32(b, mode << 16);
                put32(b, offset);
            }
            put_text(b, e.name);
        };
        header(out, false);
        put_text(out, e.data);
        header(central, true);
    }
    std::uint32_t central_at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, central_at);
    put16(out, 0);
    return out;
}

}  // namespace fw::test
