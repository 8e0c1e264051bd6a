// Prints the cursor the X server shows now (XFixesGetCursorImage) as one
// JSON line: {width, height, xhot, yhot, pixels: [0xAARRGGBB, ...]}, rows
// top first. Exits 1 when the display or the extension is missing.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cursor_probe: cannot open the display\n");
        return 1;
    }
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base)) {
        std::fprintf(stderr, "cursor_probe: no XFIXES\n");
        return 1;
    }
    int major = 5, minor = 0;
    XFixesQueryVersion(display, &major, &minor);
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "cursor_probe: no cursor image\n");
        return 1;
    }
    std::printf("{\"width\":%u,\"height\":%u,\"xhot\":%u,\"yhot\":%u,\"pixels\":[", image->width, image->height,
                image->xhot, image->yhot);
    unsigned long count = static_cast<unsigned long>(image->width) * image->height;
    for (unsigned long i = 0; i < count; ++i)
        std::printf("%s%lu", i ? "," : "", image->pixels[i] & 0xFFFFFFFFul);
    std::printf("]}\n");
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
