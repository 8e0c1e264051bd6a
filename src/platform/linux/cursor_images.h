// The pictures inside Windows cursor files, for desktops that draw cursors
// from plain images: every image of a .cur resource (BMP with its AND mask,
// or PNG) decoded to premultiplied ARGB, and the frames an .ani file shows,
// step by step with their display rates, scaled to a pointer size the way
// Windows scales them (the larger side becomes the size).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace fw::platform::linux_ {

struct CursorImage {
    int width = 0;
    int height = 0;
    int xhot = 0;
    int yhot = 0;
    std::uint32_t delay_ms = 0;         // how long the frame shows; 0 for a still cursor
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, premultiplied, rows top first
    bool operator==(const CursorImage&) const = default;
};

// Every image of one icon or cursor resource (type 1 or 2), in directory
// order, at its own size. Cursor entries carry their hotspot; icon entries
// get (0, 0). Fails with "光标图像无效" on a damaged resource.
Result<std::vector<CursorImage>> read_cursor_resource(std::span<const std::uint8_t> bytes);

// The frames a .cur or .ani file shows at a pointer size of `size` pixels:
// a .cur gives one still frame, an .ani one frame per step of its sequence,
// each with its own hotspot and its delay (the step's rate, else the
// header's, in jiffies of 1/60 s). Each frame is the resource's image that
// fits the size best (the smallest at least as large, else the largest),
// scaled so that its larger side is `size`.
Result<std::vector<CursorImage>> cursor_frames(std::span<const std::uint8_t> bytes, int size);

// `image` scaled (area average, premultiplied) so that its larger side is
// `size`; the hotspot moves with it.
CursorImage scale_cursor_image(const CursorImage& image, int size);

}  // namespace fw::platform::linux_
