/*
 * Feeds cursor files to cursor_preview and checks the JSON it answers: a hotspot, a filename and a
 * list of frames, each frame a base64 data URL. The input bytes come from the fixture helpers, and
 * preview_of writes them into the test's own Scratch folder before asking for the preview. decode
 * goes the other way, from a frame URL back to bytes that can be compared with the input. The
 * final test hands the URLs to a headless Chromium and reads the picture widths back from the
 * page.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include <sodium.h>

#include "cursor/fixtures.h"
#include "services/cursor/preview.h"

namespace fw::services::cursor {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Scratch;

// The buffer starts as long as the base64 text, which is enough because four characters give at
// most three bytes, and then shrinks to the length libsodium reports. The checks use EXPECT
// because the ASSERT macros need a function that returns void.
Bytes decode(const std::string& url) {
    static const std::string prefix = "data:image/x-icon;base64,";
    EXPECT_TRUE(url.starts_with(prefix));
    std::string text = url.substr(prefix.size());
    Bytes out(text.size());
    std::size_t len = 0;
    // With a null end pointer libsodium fails unless it consumes the whole text, so stray
    // characters after the data are caught too.
    EXPECT_EQ(sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    out.resize(len);
    return out;
}

Result<json> preview_of(const Scratch& dir, const std::string& name, const Bytes& bytes) {
    test::write_bytes(dir / name, bytes);
    return cursor_preview(dir / name);
}

TEST(CursorPreview, StaticCursorFromIcotool) {
    Scratch dir;
    Bytes cur = test::icotool_cursor(dir, 32, 32, 5, 7);
    auto p = preview_of(dir, "arrow.cur", cur);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ((*p)["hotspot"], (json{{"x", 5}, {"y", 7}, {"width", 32}, {"height", 32}}));
    ASSERT_EQ((*p)["frames"].size(), 1u);
    Bytes frame = decode((*p)["frames"][0]);
    ASSERT_EQ(frame.size(), cur.size());
    // Byte 2 is the type field of the header: 2 marks a cursor, 1 an icon. The preview relabels
    // the file as an icon and must leave the other bytes as they were.
    for (std::size_t i = 0; i < cur.size(); ++i)
        if (i != 2) ASSERT_EQ(frame[i], cur[i]) << "byte " << i;
    EXPECT_EQ(cur[2], 2);
    EXPECT_EQ(frame[2], 1);
    // The name travels as character codes: 97 is 'a', 114 is 'r', 46 is the dot, and together they
    // spell arrow.cur.
    EXPECT_EQ((*p)["filename"], (json{{"Windows", {97, 114, 114, 111, 119, 46, 99, 117, 114}}}));
}

TEST(CursorPreview, LargestCursorReportsItsSize) {
    Scratch dir;
    // The cursor directory keeps width and height in one byte each, where 256 is written as 0, so
    // a plain read of that byte would report 0.
    auto p = preview_of(dir, "big.cur", test::icotool_cursor(dir, 256, 256, 100, 3));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ((*p)["hotspot"], (json{{"x", 100}, {"y", 3}, {"width", 256}, {"height", 256}}));
}

TEST(CursorPreview, AnimatedCursorGivesEveryFrameAndTheFirstHotspot) {
    Scratch dir;
    // The three hotspots differ, so 1,2 can only have come from the first frame. The middle frame
    // is the only 48 by 48 one, and its decoded length is compared below to check the order.
    std::vector<Bytes> frames{test::icotool_cursor(dir, 32, 32, 1, 2, "a"),
                              test::icotool_cursor(dir, 48, 48, 9, 9, "b"),
                              test::icotool_cursor(dir, 32, 32, 3, 4, "c")};
    auto p = preview_of(dir, "busy.ani", test::animated_cursor(frames));
    ASSERT_TRUE(p) << p.error();
    ASSERT_EQ((*p)["frames"].size(), 3u);
    EXPECT_EQ((*p)["hotspot"], (json{{"x", 1}, {"y", 2}, {"width", 32}, {"height", 32}}));
    EXPECT_EQ(decode((*p)["frames"][1]).size(), frames[1].size());
}

TEST(CursorPreview, AnimatedCursorOfIconsHasNoHotspot) {
    Scratch dir;
    std::vector<Bytes> frames{test::icotool_icon(dir, 16, 16, "x"), test::icotool_icon(dir, 24, 24, "y")};
    auto p = preview_of(dir, "icons.ani", test::animated_cursor(frames));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ((*p)["frames"].size(), 2u);
    // Icon frames are still shown; only the hotspot is null, because icons do not have one.
    EXPECT_TRUE((*p)["hotspot"].is_null());
}

TEST(CursorPreview, TruncatedAndOddChunks) {
    Scratch dir;
    Bytes frame = test::icotool_cursor(dir, 32, 32, 0, 0);
    // An odd-sized chunk before the list: one pad byte follows it.
    Bytes odd;
    // RIFF chunks start at even offsets. A reader that moved on by just the 3 data bytes would
    // look for the list's tag one byte too early.
    test::riff_chunk(odd, "junk", Bytes(3, 7));
    Bytes body = test::animated_cursor({frame});
    // The first 12 bytes are the RIFF tag, the size and the form type, so the extra chunk becomes
    // the first one. The size is copied unchanged and does not count the 12 inserted bytes: 8 of
    // header, 3 of data, 1 of padding.
    Bytes with_odd(body.begin(), body.begin() + 12);
    with_odd.insert(with_odd.end(), odd.begin(), odd.end());
    with_odd.insert(with_odd.end(), body.begin() + 12, body.end());
    auto p = preview_of(dir, "odd.ani", with_odd);
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)["frames"].size(), 1u);

    // The last chunk claims more than the file holds: the frames before it stay.
    Bytes tail;
    test::put_text(tail, "icon");
    test::put32(tail, 5000);
    tail.insert(tail.end(), frame.begin(), frame.end());
    Bytes truncated = test::animated_cursor({frame, frame});
    truncated.insert(truncated.end(), tail.begin(), tail.end());
    auto t = preview_of(dir, "cut.ani", truncated);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)["frames"].size(), 2u);
}

TEST(CursorPreview, FileLevelFailures) {
    Scratch dir;
    // The content decides, not the extension: icon bytes are refused in a .cur, though they are
    // accepted as frames of an animation.
    auto icon = preview_of(dir, "icon.cur", test::icotool_icon(dir, 16, 16));
    ASSERT_FALSE(icon);
    EXPECT_EQ(icon.error(), "光标格式无效");
    EXPECT_EQ(cursor_preview(dir / "missing.cur").error(), "光标文件不存在或太大");
    dir.mkdir("folder.cur");
    EXPECT_EQ(cursor_preview(dir / "folder.cur").error(), "光标文件不存在或太大");
    // The size 4 covers just the ACON tag, so no chunk follows. That is a success with no frames,
    // not an error.
    Bytes riff{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N'};
    auto empty = preview_of(dir, "empty.ani", riff);
    ASSERT_TRUE(empty);
    EXPECT_EQ((*empty)["frames"], json::array());
}

// Every frame must be a picture a browser draws: load them in Chromium.
TEST(CursorPreview, FramesDecodeInChromium) {
    if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "no chromium";
    Scratch dir;
    std::vector<std::string> urls;
    for (auto* p : {&dir}) {
        auto cur = preview_of(*p, "a.cur", test::icotool_cursor(dir, 32, 32, 4, 4, "p"));
        auto ani = preview_of(*p, "b.ani",
                              test::animated_cursor({test::icotool_cursor(dir, 48, 48, 1, 1, "q"),
                                                     test::icotool_cursor(dir, 256, 256, 2, 2, "r")}));
        ASSERT_TRUE(cur && ani);
        for (const auto& f : (*cur)["frames"])
            urls.push_back(f);
        for (const auto& f : (*ani)["frames"])
            urls.push_back(f);
    }
    ASSERT_EQ(urls.size(), 3u);
    // A frame that fails to load resolves to 0 instead of rejecting, so one bad picture still lets
    // the page finish. Promise.all keeps the order of the URLs, whichever loads first.
    std::string html = "<!doctype html><body><p id=out>pending</p><script>const urls=" + json(urls).dump() +
                       ";Promise.all(urls.map(u=>new Promise(r=>{const i=new Image();i.onload=()=>r(i.naturalWidth);"
                       "i.onerror=()=>r(0);i.src=u;}))).then(w=>{document.getElementById('out').textContent="
                       "'widths:'+w.join(',');});</script></body>";
    dir.write("page.html", html);
    // The virtual time budget gives the images time to load before the page is dumped, and the
    // separate profile folder keeps the run apart from a user's own browser.
    std::string cmd =
        "chromium --headless --no-sandbox --disable-gpu --virtual-time-budget=5000 "
        "--user-data-dir=" +
        test::quoted(dir / "profile") + " --dump-dom " + test::quoted("file://" + (dir / "page.html").string()) +
        " 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string dom;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        dom.append(buffer, n);
    pclose(pipe);
    std::smatch m;
    // The dump also contains the script's source, but there a quote follows "widths:", so the
    // pattern matches only the finished text with its digits.
    ASSERT_TRUE(std::regex_search(dom, m, std::regex("widths:([0-9,]+)"))) << dom.substr(0, 2000);
    EXPECT_EQ(m[1].str(), "32,48,256");
}

}  // namespace
}  // namespace fw::services::cursor
