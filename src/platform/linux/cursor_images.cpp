/*
 * Turns the bytes of a Windows cursor file into premultiplied ARGB frames at a requested pointer
 * size. cursor_frames looks at the leading bytes: a RIFF file of form ACON goes to
 * animation_frames, anything else straight to read_cursor_resource. On both paths each directory
 * entry is decoded as PNG or DIB, best_image picks one picture and scale_cursor_image brings it to
 * size. Damage anywhere on the way fails the call, so a caller gets the full list of frames or an
 * error.
 */
#include "platform/linux/cursor_images.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace fw::platform::linux_ {

namespace {

constexpr const char* kBadImage = "光标图像无效";
constexpr const char* kBadAnimation = "动画光标无效";
constexpr int kMaxSide = 1024;  // larger than any cursor Windows draws

using Bytes = std::span<const std::uint8_t>;

// These readers assemble little-endian values byte by byte, so offsets need no alignment. None of
// them checks the range: the caller must already have proved that the bytes from `at` on lie
// inside the span.
std::uint16_t u16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t u32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int32_t i32(Bytes b, std::size_t at) { return static_cast<std::int32_t>(u32(b, at)); }

std::uint32_t premultiply(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // Adding 127 rounds to nearest: c = 200 at a = 128 gives 25727 / 255 = 100. At a = 255 the
    // colour is unchanged.
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

bool is_png(Bytes b) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), kSignature, 8) == 0;
}

std::optional<CursorImage> decode_png(Bytes b) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) return std::nullopt;
    // Checked before the buffer is sized, so the dimensions a header claims cannot ask for more
    // than 1024 x 1024 pixels.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return std::nullopt;
    }
    // With RGBA requested, libpng expands palette, grey and 16-bit images itself, and the loop
    // below meets only four bytes per pixel with straight alpha.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    CursorImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        out.pixels[i] = premultiply(p[3], p[0], p[1], p[2]);
    }
    return out;
}

// A device-independent bitmap as icon resources keep it: the header's height
// covers the colour rows and the AND mask below them, both stored bottom row
// first. Where the mask is set and the colour is not black Windows inverts
// the screen; a plain image cannot, so such pixels are drawn black.
std::optional<CursorImage> decode_dib(Bytes b) {
    // The fixed-offset reads below end at byte 35, inside the 40 bytes of the smallest header
    // accepted.
    if (b.size() < 40) return std::nullopt;
    std::uint32_t header = u32(b, 0);
    if (header < 40 || header > b.size()) return std::nullopt;
    std::int32_t width = i32(b, 4);
    std::int32_t doubled = i32(b, 8);
    std::uint16_t bits = u16(b, 14);
    std::uint32_t compression = u32(b, 16);
    std::uint32_t used = u32(b, 32);
    bool top_down = doubled < 0;
    // Widened to 64 bits before negating, because the smallest 32-bit value has no positive
    // counterpart. A 32 x 32 cursor stores 64 here, which makes the height 32.
    std::int64_t rows2 = top_down ? -static_cast<std::int64_t>(doubled) : doubled;
    std::int64_t height = rows2 / 2;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    // BI_RGB; BI_BITFIELDS only in the usual 32-bit BGRA layout.
    if (compression != 0 && !(compression == 3 && bits == 32)) return std::nullopt;

    // A zero count means the full palette of the depth, such as 16 entries at 4 bits.
    std::size_t palette_entries = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    if (palette_entries > 256) return std::nullopt;
    // After a 40-byte header BI_BITFIELDS puts three 4-byte channel masks, 12 bytes to step over;
    // a longer header contains them.
    std::size_t palette_at = header + (compression == 3 && header == 40 ? 12 : 0);
    std::size_t colour_at = palette_at + palette_entries * 4;
    std::size_t colour_stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // Rows are padded to whole 32-bit words: 33 mask pixels take (33 + 31) / 32 * 4 = 8 bytes.
    std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    std::size_t mask_at = colour_at + colour_stride * static_cast<std::size_t>(height);
    if (colour_at > b.size() || mask_at > b.size()) return std::nullopt;
    bool has_mask = mask_at + mask_stride * static_cast<std::size_t>(height) <= b.size();
    // A 32-bit image may leave the mask out; every other depth needs it.
    if (!has_mask && bits != 32) return std::nullopt;

    CursorImage out;
    out.width = width;
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    // Maps an output row, counted from the top, to its stored row: with 32 rows kept bottom first,
    // output row 0 is stored row 31.
    auto stored_row = [&](int y) { return top_down ? y : out.height - 1 - y; };
    auto masked = [&](int x, int y) {
        if (!has_mask) return false;
        std::size_t at = mask_at + mask_stride * stored_row(y) + x / 8;
        // The leftmost pixel sits in the highest bit: x = 10 is byte 1, shifted right by 7 - 2 =
        // 5.
        return ((b[at] >> (7 - x % 8)) & 1) != 0;
    };
    // Whether the alpha bytes mean anything is known only after the last pixel, so 32-bit pixels
    // are first stored unmultiplied and finished in a second pass.
    bool any_alpha = false;
    for (int y = 0; y < out.height; ++y) {
        std::size_t row = colour_at + colour_stride * stored_row(y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t r = 0, g = 0, bl = 0, a = 255;
            if (bits == 32 || bits == 24) {
                std::size_t at = row + static_cast<std::size_t>(x) * (bits / 8);
                bl = b[at];
                g = b[at + 1];
                r = b[at + 2];
                if (bits == 32) {
                    a = b[at + 3];
                    any_alpha = any_alpha || a != 0;
                }
            } else {
                std::size_t bit = static_cast<std::size_t>(x) * bits;
                // At 4 bits, x = 3 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half. x
                // = 2 gets shift 4, the high half.
                std::uint32_t index = (b[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A file may declare fewer colours than its depth can address; index 12 with 10
                // entries would read pixel data as a colour.
                if (index >= palette_entries) return std::nullopt;
                std::size_t at = palette_at + index * 4;
                bl = b[at];
                g = b[at + 1];
                r = b[at + 2];
            }
            std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (bits == 32) {
                out.pixels[i] = (a << 24) | (r << 16) | (g << 8) | bl;  // premultiplied below
            } else if (masked(x, y)) {
                out.pixels[i] = (r | g | bl) ? 0xFF000000u : 0;
            } else {
                out.pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | bl;
            }
        }
    }
    if (bits == 32) {
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint32_t& p = out.pixels[static_cast<std::size_t>(y) * width + x];
                // If every alpha byte is 0 the image would vanish, so the AND mask decides
                // instead; without a mask every pixel is then opaque.
                std::uint32_t a = any_alpha ? p >> 24 : (masked(x, y) ? 0 : 255);
                p = premultiply(a, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        }
    }
    return out;
}

// The image that suits `size` best: the smallest whose larger side reaches
// it, else the largest; among equal sides the first.
const CursorImage& best_image(const std::vector<CursorImage>& images, int size) {
    // `images` must not be empty, or the final dereference is of null. read_cursor_resource
    // guarantees that by refusing a count of 0.
    const CursorImage* best = nullptr;
    auto side = [](const CursorImage& i) { return std::max(i.width, i.height); };
    for (const auto& image : images) {
        if (!best) {
            best = &image;
            continue;
        }
        int s = side(image), b = side(*best);
        bool fits = s >= size, best_fits = b >= size;
        // From sides 32, 48 and 64, size 40 picks 48 and size 96 picks 64. The strict comparisons
        // keep the earlier image on a tie.
        if ((fits && (!best_fits || s < b)) || (!fits && !best_fits && s > b)) best = &image;
    }
    return *best;
}

// The chunks of a RIFF body; a chunk that claims more bytes than are left
// ends the walk with the chunks before it.
struct Chunk {
    std::uint32_t id;
    Bytes data;
};

// Packs the letters in the order u32 reads them from a file, so chunk tags compare as integers.
// The array length of 5 admits only four-letter literals.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24);
}

std::vector<Chunk> chunks(Bytes b) {
    std::vector<Chunk> out;
    std::size_t at = 0;
    while (at + 8 <= b.size()) {
        std::uint32_t id = u32(b, at);
        std::uint32_t size = u32(b, at + 4);
        // The loop condition makes this subtraction unable to wrap, which adding `size` to the
        // offset could not promise with a 32-bit size_t.
        if (size > b.size() - at - 8) break;
        out.push_back({id, b.subspan(at + 8, size)});
        // Bodies of odd length are followed by a pad byte that `size` leaves out: a 5-byte body
        // advances by 8 + 5 + 1 = 14.
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return out;
}

Result<std::vector<CursorImage>> animation_frames(Bytes b, int size) {
    // The 12 bytes skipped are the RIFF tag, length and form type; cursor_frames has checked that
    // they are there.
    auto top = chunks(b.subspan(12));
    Bytes header, rates, sequence;
    std::vector<Bytes> icons;
    for (const auto& chunk : top) {
        if (chunk.id == fourcc("anih")) header = chunk.data;
        if (chunk.id == fourcc("rate")) rates = chunk.data;
        if (chunk.id == fourcc("seq ")) sequence = chunk.data;
        // A LIST body starts with four bytes naming its type, and the nested chunks follow them.
        if (chunk.id == fourcc("LIST") && chunk.data.size() >= 4 && u32(chunk.data, 0) == fourcc("fram")) {
            for (const auto& inner : chunks(chunk.data.subspan(4)))
                if (inner.id == fourcc("icon")) icons.push_back(inner.data);
        }
    }
    if (header.size() < 36 || icons.empty()) return error_from_message(kBadAnimation);
    std::uint32_t frames = u32(header, 4);
    std::uint32_t steps = u32(header, 8);
    std::uint32_t rate = u32(header, 28);
    std::uint32_t flags = u32(header, 32);
    // Frames that are bare bitmaps (no icon resource around them) are not drawn by any Windows since 2000.
    if (!(flags & 1)) return error_from_message(kBadAnimation);
    // The header's count is cut to the icons actually found, so any frame number below `frames` is
    // a valid index into `icons`.
    if (frames == 0 || frames > icons.size()) frames = static_cast<std::uint32_t>(icons.size());
    if (steps == 0) steps = frames;
    if (steps > 4096) return error_from_message(kBadAnimation);
    bool rated = rates.size() >= steps * 4ull;
    bool sequenced = (flags & 2) && sequence.size() >= steps * 4ull;
    // Without a usable sequence each frame shows once, in file order, whatever step count the
    // header gave. The rate table is then measured again against the new count.
    if (!sequenced) {
        steps = frames;
        rated = rates.size() >= steps * 4ull;
    }

    // Filled on first use: the sequence 0, 1, 2, 1 decodes and scales frame 1 once. The delay
    // belongs to the step, so it is set on a copy and not on the entry kept here.
    std::vector<std::optional<CursorImage>> decoded(frames);
    std::vector<CursorImage> out;
    for (std::uint32_t step = 0; step < steps; ++step) {
        std::uint32_t frame = sequenced ? u32(sequence, step * 4) : step;
        if (frame >= frames) return error_from_message(kBadAnimation);
        if (!decoded[frame]) {
            auto images = FW_TRY(read_cursor_resource(icons[frame]));
            decoded[frame] = scale_cursor_image(best_image(images, size), size);
        }
        CursorImage image = *decoded[frame];
        std::uint32_t jiffies = rated ? u32(rates, step * 4) : rate;
        // A delay of 0 would mark the frame as a still cursor.
        if (jiffies == 0) jiffies = 1;
        // Adding 30 rounds to nearest: 10 jiffies give 10030 / 60 = 167 ms. The product is 64-bit
        // because a large rate times 1000 overflows 32 bits.
        image.delay_ms = static_cast<std::uint32_t>((static_cast<std::uint64_t>(jiffies) * 1000 + 30) / 60);
        out.push_back(std::move(image));
    }
    return out;
}

}  // namespace

Result<std::vector<CursorImage>> read_cursor_resource(Bytes b) {
    if (b.size() < 6 || u16(b, 0) != 0) return error_from_message(kBadImage);
    std::uint16_t type = u16(b, 2);
    std::uint16_t count = u16(b, 4);
    // A 6-byte header is followed by 16 bytes per directory entry, all of which must be present
    // before the loop reads them.
    if ((type != 1 && type != 2) || count == 0 || b.size() < 6 + 16ull * count) return error_from_message(kBadImage);
    std::vector<CursorImage> out;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::size_t entry = 6 + 16ull * i;
        std::uint32_t length = u32(b, entry + 8);
        std::uint32_t offset = u32(b, entry + 12);
        // The offset is tested first so that the subtraction cannot wrap; offset + length could
        // overflow in 32 bits.
        if (offset > b.size() || length > b.size() - offset) return error_from_message(kBadImage);
        Bytes data = b.subspan(offset, length);
        auto image = is_png(data) ? decode_png(data) : decode_dib(data);
        if (!image) return error_from_message(kBadImage);
        if (type == 2) {
            // These two fields hold the hotspot only in cursor entries, hence the type test. It is
            // clamped to the last column and row of the decoded image.
            image->xhot = std::min<int>(u16(b, entry + 4), image->width - 1);
            image->yhot = std::min<int>(u16(b, entry + 6), image->height - 1);
        }
        out.push_back(std::move(*image));
    }
    return out;
}

CursorImage scale_cursor_image(const CursorImage& in, int size) {
    int side = std::max(in.width, in.height);
    if (side == size || side == 0 || size <= 0) return in;
    double f = static_cast<double>(size) / side;
    CursorImage out;
    // A 48 x 32 image at size 32 has f = 2/3 and becomes 32 x 21. The lower bound keeps a very
    // thin image at least one pixel wide.
    out.width = std::max(1, static_cast<int>(std::lround(in.width * f)));
    out.height = std::max(1, static_cast<int>(std::lround(in.height * f)));
    out.xhot = std::min(out.width - 1, static_cast<int>(in.xhot * f));
    out.yhot = std::min(out.height - 1, static_cast<int>(in.yhot * f));
    out.delay_ms = in.delay_ms;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    // Taken from the rounded sizes and not from f: above, sy is 32 / 21, so the 21 output rows
    // cover exactly the 32 source rows.
    double sx = static_cast<double>(in.width) / out.width, sy = static_cast<double>(in.height) / out.height;
    for (int y = 0; y < out.height; ++y) {
        double y0 = y * sy, y1 = y0 + sy;
        for (int x = 0; x < out.width; ++x) {
            double x0 = x * sx, x1 = x0 + sx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            for (int v = static_cast<int>(y0); v < in.height && v < y1; ++v) {
                // The weight is the overlap of source pixel and output pixel. From 32 to 48
                // columns, output column 1 spans 0.667 to 1.333 and takes equal shares of source
                // columns 0 and 1.
                double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                for (int u = static_cast<int>(x0); u < in.width && u < x1; ++u) {
                    double w = wy * (std::min<double>(u + 1, x1) - std::max<double>(u, x0));
                    if (w <= 0) continue;
                    std::uint32_t p = in.pixels[static_cast<std::size_t>(v) * in.width + u];
                    // Averaging works on premultiplied channels, so fully transparent neighbours
                    // add no colour to an edge.
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * ((p >> (24 - 8 * c)) & 0xFF);
                    area += w;
                }
            }
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c) {
                auto value = static_cast<std::uint32_t>(std::lround(area > 0 ? sum[c] / area : 0));
                p |= std::min<std::uint32_t>(value, 255) << (24 - 8 * c);
            }
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = p;
        }
    }
    return out;
}

Result<std::vector<CursorImage>> cursor_frames(Bytes b, int size) {
    if (b.size() >= 12 && u32(b, 0) == fourcc("RIFF") && u32(b, 8) == fourcc("ACON")) return animation_frames(b, size);
    auto images = FW_TRY(read_cursor_resource(b));
    return std::vector<CursorImage>{scale_cursor_image(best_image(images, size), size)};
}

}  // namespace fw::platform::linux_
