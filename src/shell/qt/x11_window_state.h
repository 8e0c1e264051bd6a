// EWMH window states Qt does not set itself (X11 only): leaving the window
// out of task bars and pagers; and the X server's side of a window's place.
// Plain types only, so no X11 macro reaches the rest of the backend.
#pragma once

namespace fw::shell::qt {

// `display` is the X11 Display*, `window` the window id. A mapped window is
// changed through the window manager; an unmapped one gets the property it
// starts with.
void set_skip_taskbar_state(void* display, unsigned long window, bool mapped, bool on);

// Sets the input shape of a click-through window again (empty when
// `transparent`, the whole window otherwise). A reparenting window manager
// copies a client's input shape to its frame only when told of a change, so a
// shape set before the window was managed leaves the frame catching clicks.
void announce_input_shape(void* display, unsigned long window, bool transparent);

// Asks the window manager again for the keep-below state of a mapped window.
// A state the window starts with can be lost when the window manager takes
// the window over late (seen on a busy machine); once mapped, it is a request
// the window manager answers.
void announce_keep_below(void* display, unsigned long window);

// Where the X server has the window's origin, in root coordinates (device
// pixels); false when it cannot tell.
bool server_position(void* display, unsigned long window, int& x, int& y);

// Asks for the window's origin at (x, y) in root coordinates (device pixels),
// straight from the X server's side: for when the toolkit already believes
// the window is there.
void request_position(void* display, unsigned long window, int x, int y);

}  // namespace fw::shell::qt
