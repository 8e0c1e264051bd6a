/*
 * Builds real cursor files with libpng and icotool, then checks what the decoder makes of them:
 * pixels, hotspots, delays and error texts. Each test paints plain-coloured pictures and wraps
 * them as a .cur; the animation tests wrap those again in a RIFF container put together by hand.
 * The bytes go either to read_cursor_resource, which gives the stored images at their own size, or
 * to cursor_frames, which gives frames at a requested pointer size. A frame's colour tells which
 * source picture it came from.
 */
#include "platform/linux/cursor_images.h"

#include <gtest/gtest.h>
#include <png.h>

#include "cursor/fixtures.h"
#include "storage/scratch.h"

namespace fw::platform::linux_ {
namespace {

using test::Bytes;
using test::put32;
using test::quoted;
using test::read_bytes;
using test::riff_chunk;
using test::run_tool;
using test::Scratch;

// A picture of one colour (RGBA), with the left `clear` columns transparent.
std::filesystem::path solid_png(const Scratch& dir, const std::string& name, int w, int h, std::uint32_t rgba,
                                int clear = 0) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            // Each assignment keeps only the low byte of the shifted value, so 0x2080E0FF is
            // stored as 20 80 E0 FF. Cleared columns keep their colour and lose only their alpha.
            p[0] = rgba >> 24, p[1] = rgba >> 16, p[2] = rgba >> 8, p[3] = x < clear ? 0 : rgba & 0xFF;
        }
    // libpng wants this struct zeroed, its opaque pointer included, before the version and size
    // are filled in.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    auto file = dir / (name + ".png");
    // The two zeros ask for no conversion to 8 bits and for tightly packed rows. EXPECT is used
    // because gtest's fatal ASSERT macros cannot stand in a function that returns a value, so the
    // path is returned even after a failed write.
    EXPECT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr));
    return file;
}

// A cursor made by icotool from pictures, with one hotspot; `options` go
// to icotool just before the pictures (-r keeps the next one as PNG, -b
// sets the depth).
Bytes icotool(const Scratch& dir, const std::string& name, const std::vector<std::filesystem::path>& pictures, int x,
              int y, const std::string& options = "") {
    auto cur = dir / (name + ".cur");
    std::string command = "icotool -c --cursor -X " + std::to_string(x) + " -Y " + std::to_string(y) + " -o " +
                          quoted(cur) + " " + options;
    for (const auto& p : pictures)
        command += " " + quoted(p);
    run_tool(command);
    return read_bytes(cur);
}

// Turns RGBA into the premultiplied ARGB that the tests expect from the decoder, rounded to the
// nearest step. 0xE0402080 has alpha 128, so its red 224 becomes (224 * 128 + 127) / 255 = 112,
// and the whole pixel becomes 0x80702010.
std::uint32_t argb(std::uint32_t rgba) {
    std::uint32_t a = rgba & 0xFF;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((rgba >> 24) & 0xFF) << 16) | (mul((rgba >> 16) & 0xFF) << 8) | mul((rgba >> 8) & 0xFF);
}

bool all_pixels(const CursorImage& image, std::uint32_t value) {
    for (auto p : image.pixels)
        if (p != value) return false;
    // An image without pixels would pass the loop untouched, so it is counted as a mismatch here.
    return !image.pixels.empty();
}

// An animated cursor with a header (flags: icon frames, and a sequence when
// `seq` is given), optional "rate" and "seq " chunks, and an odd-sized
// "LIST"/"INFO" chunk before the frames, as editors write them.
Bytes animation(const std::vector<Bytes>& frames, std::uint32_t header_rate, const std::vector<std::uint32_t>& rates,
                const std::vector<std::uint32_t>& seq) {
    Bytes body;
    test::put_text(body, "ACON");
    Bytes info;
    test::put_text(info, "INFO");
    riff_chunk(info, "INAM", Bytes{'f', 'e', 'r', 'n', 0});
    riff_chunk(body, "LIST", info);
    // The header counts steps apart from frames: a sequence 0, 2, 1, 2 over three frames gives 4
    // steps, and without a sequence the two counts are equal.
    std::uint32_t steps =
        seq.empty() ? static_cast<std::uint32_t>(frames.size()) : static_cast<std::uint32_t>(seq.size());
    Bytes anih;
    // Nine 32-bit fields, which make up the 36 bytes that the first field states.
    for (std::uint32_t v :
         {36u, static_cast<std::uint32_t>(frames.size()), steps, 0u, 0u, 0u, 0u, header_rate, seq.empty() ? 1u : 3u})
        put32(anih, v);
    riff_chunk(body, "anih", anih);
    auto numbers = [](const std::vector<std::uint32_t>& values) {
        Bytes b;
        for (auto v : values)
            put32(b, v);
        return b;
    };
    if (!rates.empty()) riff_chunk(body, "rate", numbers(rates));
    if (!seq.empty()) riff_chunk(body, "seq ", numbers(seq));
    Bytes list;
    test::put_text(list, "fram");
    for (const auto& f : frames)
        riff_chunk(list, "icon", f);
    riff_chunk(body, "LIST", list);
    Bytes out;
    test::put_text(out, "RIFF");
    // The RIFF size counts what follows it, so "ACON" is included but "RIFF" and the size field
    // itself are not.
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(CursorImages, IcotoolCursorsDecodeToTheirColourAndHotspot) {
    Scratch dir;
    struct Case {
        const char* options;
        int size;
        std::uint32_t rgba;
    } cases[] = {
        {"", 32, 0x2080E0FF},      // a 32-bit BMP entry
        {"-r", 32, 0xE0402080},    // kept as PNG, half transparent
        {"", 48, 0x10C050FF},      // another size
        {"-b 8", 32, 0xC02020FF},  // a palette BMP with its AND mask
        {"-b 4", 32, 0x20C020FF}, {"-b 1", 32, 0xFFFFFFFF}, {"-b 24", 32, 0x6040C0FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + std::to_string(c.size));
        auto picture = solid_png(dir, "p" + std::to_string(c.size), c.size, c.size, c.rgba);
        Bytes cur = icotool(dir, "c", {picture}, 5, 7, c.options);
        // A 6-byte directory header and one 16-byte entry put the picture data at offset 22. This
        // check keeps the reads at offsets 22 and 36 below inside the buffer.
        ASSERT_GT(cur.size(), 40u);
        if (std::string(c.options) == "-r") EXPECT_EQ(cur[22], 0x89) << "a PNG entry";
        // The depth is a 16-bit little-endian field 14 bytes into the bitmap header; its low byte
        // is enough because the depths asked for stop at 24. substr(3) drops the "-b " prefix.
        // Without this check a case could pass on an entry of another depth.
        if (std::string(c.options).starts_with("-b "))
            EXPECT_EQ(cur[22 + 14], std::stoi(std::string(c.options).substr(3))) << "the bitmap's depth";
        auto images = read_cursor_resource(cur);
        ASSERT_TRUE(images) << images.error();
        ASSERT_EQ(images->size(), 1u);
        const auto& image = (*images)[0];
        EXPECT_EQ(image.width, c.size);
        EXPECT_EQ(image.height, c.size);
        EXPECT_EQ(image.xhot, 5);
        EXPECT_EQ(image.yhot, 7);
        EXPECT_TRUE(all_pixels(image, argb(c.rgba))) << std::hex << image.pixels[0];
    }
}

TEST(CursorImages, TheMaskMakesThePaletteImageTransparentWhereThePictureIs) {
    Scratch dir;
    auto picture = solid_png(dir, "half", 32, 32, 0x3060A0FF, 10);
    auto images = read_cursor_resource(icotool(dir, "half", {picture}, 0, 0, "-b 8"));
    ASSERT_TRUE(images) << images.error();
    const auto& image = (*images)[0];
    // Columns 9 and 10 sit on either side of the edge, in the middle of a mask byte. Ten clear
    // columns give mask bytes FF C0, high bit first; read low bit first, the second byte would
    // clear columns 14 and 15 instead and column 9 would fail. A clear pixel must be 0 as a whole,
    // colour included.
    for (int y : {0, 31}) {
        EXPECT_EQ(image.pixels[y * 32 + 9], 0u) << "transparent column, row " << y;
        EXPECT_EQ(image.pixels[y * 32 + 10], argb(0x3060A0FF)) << "opaque column, row " << y;
    }
}

TEST(CursorImages, FramesTakeTheBestEntryAndScaleToThePointerSize) {
    Scratch dir;
    auto small = solid_png(dir, "s", 32, 32, 0xFF0000FF);
    auto large = solid_png(dir, "l", 64, 64, 0x0000FFFF);
    Bytes cur = icotool(dir, "two", {small, large}, 4, 6);
    struct Case {
        int size;
        std::uint32_t colour;
        int xhot, yhot;
    } cases[] = {
        {32, 0xFF0000FF, 4, 6},    // the 32 entry as it is
        {48, 0x0000FFFF, 3, 4},    // the 64 entry scaled down (its hotspot is scaled from 4,6 too)
        {64, 0x0000FFFF, 4, 6},    // the 64 entry as it is
        {128, 0x0000FFFF, 8, 12},  // the largest scaled up
    };
    // The colour shows which entry was picked: the smallest one that is at least the requested
    // size, or else the largest. Hotspots scale with the picture: at 48 the factor is 48 / 64, so
    // 4,6 becomes 3 and 4.5, and the latter is expected as 4. A still cursor gives a single frame
    // with delay 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto frames = cursor_frames(cur, c.size);
        ASSERT_TRUE(frames) << frames.error();
        ASSERT_EQ(frames->size(), 1u);
        const auto& f = (*frames)[0];
        EXPECT_EQ(f.width, c.size);
        EXPECT_EQ(f.height, c.size);
        EXPECT_EQ(f.xhot, c.xhot);
        EXPECT_EQ(f.yhot, c.yhot);
        EXPECT_EQ(f.delay_ms, 0u);
        EXPECT_TRUE(all_pixels(f, argb(c.colour))) << std::hex << f.pixels[0];
    }
}

TEST(CursorImages, AnimationStepsFollowTheSequenceAndTheirRates) {
    Scratch dir;
    // Each frame has its own colour and its own hotspot (i, 2 * i), so a step can be traced to its
    // frame in two independent ways.
    std::uint32_t colours[] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF};
    std::vector<Bytes> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(icotool(dir, "f" + std::to_string(i),
                                 {solid_png(dir, "f" + std::to_string(i), 32, 32, colours[i])}, i, 2 * i));
    // Rates in jiffies (1/60 s): 6 = 100 ms, 12 = 200 ms, 30 = 500 ms, 3 = 50 ms.
    Bytes ani = animation(frames, 10, {6, 12, 30, 3}, {0, 2, 1, 2});
    auto steps = cursor_frames(ani, 32);
    ASSERT_TRUE(steps) << steps.error();
    ASSERT_EQ(steps->size(), 4u);
    int order[] = {0, 2, 1, 2};
    std::uint32_t delays[] = {100, 200, 500, 50};
    // Rates belong to steps, not to frames: frame 2 is shown twice, for 200 ms as step 1 and for
    // 50 ms as step 3. Looking the rate up by frame number would give 500 ms both times. The
    // header's rate of 10 must not show up here, as the "rate" chunk overrides it.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& s = (*steps)[i];
        EXPECT_TRUE(all_pixels(s, argb(colours[order[i]])));
        EXPECT_EQ(s.xhot, order[i]);
        EXPECT_EQ(s.yhot, 2 * order[i]);
        EXPECT_EQ(s.delay_ms, delays[i]);
    }

    // Without "rate" and "seq " every frame shows once for the header's rate.
    auto plain = cursor_frames(animation(frames, 10, {}, {}), 64);
    ASSERT_TRUE(plain) << plain.error();
    ASSERT_EQ(plain->size(), 3u);
    // 10 jiffies are 166.67 ms, rounded to 167. Scaling from 32 to 64 doubles the hotspot, so
    // frame i has its x at 2 * i.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(all_pixels((*plain)[i], argb(colours[i])));
        EXPECT_EQ((*plain)[i].delay_ms, 167u);
        EXPECT_EQ((*plain)[i].width, 64);
        EXPECT_EQ((*plain)[i].xhot, 2 * i);
    }
}

TEST(CursorImages, DamagedFilesFail) {
    Scratch dir;
    Bytes cur = icotool(dir, "ok", {solid_png(dir, "ok", 32, 32, 0x102030FF)}, 1, 1);
    // Half the file still holds the whole directory, but the picture it points to runs past the
    // end.
    Bytes truncated(cur.begin(), cur.begin() + static_cast<long>(cur.size() / 2));
    Bytes pictureless = cur;
    // These are the two low bytes of the header's own size field, which becomes at least 0x7F7F =
    // 32639.
    pictureless[22] = 0x7F;  // the bitmap header claims a size past the data
    pictureless[23] = 0x7F;
    Bytes ani = animation({cur}, 10, {}, {});
    // Two frames allow the indexes 0 and 1. Step 0 is valid, yet the bad step 1 must fail the
    // whole cursor rather than be dropped.
    Bytes out_of_range = animation({cur, cur}, 10, {}, {0, 5});
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"half a cursor", truncated, "光标图像无效"},
        {"a broken bitmap header", pictureless, "光标图像无效"},
        {"a sequence naming a frame that is not there", out_of_range, "动画光标无效"},
        {"an animation without frames", animation({}, 10, {}, {}), "动画光标无效"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto frames = cursor_frames(c.bytes, 32);
        ASSERT_FALSE(frames);
        EXPECT_EQ(frames.error(), c.error);
    }
    // The same builder with an intact frame is accepted, which ties the failures above to the
    // damage and not to the way the container is built.
    EXPECT_TRUE(cursor_frames(ani, 32));
}

}  // namespace
}  // namespace fw::platform::linux_
