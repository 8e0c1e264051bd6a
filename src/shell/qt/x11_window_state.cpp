/*
 * Talks to the X server and the window manager directly through Xlib, for one window whose display
 * and id the caller passes. State changes of a mapped window travel as client messages to the root
 * window, while input shapes, moves and the state of an unmapped window are requests on the window
 * itself. Nothing is kept between calls, and a null display or a zero id ends a call before any
 * request is made. Changes end with a flush, because Xlib otherwise holds them in its buffer.
 */
#include "shell/qt/x11_window_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <vector>

namespace fw::shell::qt {

void set_skip_taskbar_state(void* display_ptr, unsigned long window, bool mapped, bool on) {
    auto* display = static_cast<Display*>(display_ptr);
    if (!display || !window) return;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom taskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom pager = XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False);
    if (mapped) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = state;
        // Format 32 selects the `l` array, whose entries are C longs even where a long has 64
        // bits.
        event.xclient.format = 32;
        event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
        // One state message has room for two atoms, so the task bar and pager states change
        // together.
        event.xclient.data.l[1] = static_cast<long>(taskbar);
        event.xclient.data.l[2] = static_cast<long>(pager);
        event.xclient.data.l[3] = 1;  // from a normal application
        // The substructure masks on the root window are what route the event to the window
        // manager, not to the window's own client.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        // Before mapping: edit the property the window manager reads at map time.
        std::vector<Atom> atoms;
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            // Xlib returns format 32 data as an array of longs, as wide as Atom, so `count` is a
            // number of atoms and not of bytes.
            auto* list = reinterpret_cast<Atom*>(data);
            atoms.assign(list, list + count);
            XFree(data);
        }
        // Both atoms go first and come back only when `on`, so repeated calls add no duplicates
        // and other states survive: {BELOW, SKIP_TASKBAR} becomes {BELOW, SKIP_TASKBAR,
        // SKIP_PAGER} when on and {BELOW} when off.
        std::erase_if(atoms, [&](Atom a) { return a == taskbar || a == pager; });
        if (on) {
            atoms.push_back(taskbar);
            atoms.push_back(pager);
        }
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    }
    XFlush(display);
}

void announce_keep_below(void* display_ptr, unsigned long window) {
    auto* display = static_cast<Display*>(display_ptr);
    if (!display || !window) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_BELOW", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void announce_input_shape(void* display_ptr, unsigned long window, bool transparent) {
    auto* display = static_cast<Display*>(display_ptr);
    if (!display || !window) return;
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(display, &event_base, &error_base)) return;
    // Setting an empty list of rectangles leaves no input area, so clicks fall through. A mask of
    // None removes the shape, which gives the whole window its input back.
    if (transparent)
        XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(display, window, ShapeInput, 0, 0, None, ShapeSet);
    XFlush(display);
}

bool server_position(void* display_ptr, unsigned long window, int& x, int& y) {
    auto* display = static_cast<Display*>(display_ptr);
    if (!display || !window) return false;
    Window child = 0;
    // Translates the window's own (0, 0) to the root, a round trip to the server. `child` is an
    // output Xlib requires and is not used here.
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
}

void request_position(void* display_ptr, unsigned long window, int x, int y) {
    auto* display = static_cast<Display*>(display_ptr);
    if (!display || !window) return;
    XMoveWindow(display, window, x, y);
    XFlush(display);
}

}  // namespace fw::shell::qt
