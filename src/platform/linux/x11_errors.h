// Xlib's error handlers on our own X connections.
//
// Xlib has one error handler for the whole process, and its default ends
// the program on the first protocol error; Qt talks to the X server through
// xcb and keeps its own. Every connection FernWick's own code opens is
// adopted here: a protocol error on it is recorded for the thread that made
// the request (read with `take_error`), and a lost connection returns to the
// caller instead of exiting the process. Errors on any other Xlib connection
// go on to the handler that was installed before ours.
#pragma once

#include <string>

struct _XDisplay;

namespace fw::platform::linux_ {

// Counts `display` as ours; the handlers are installed on the first call.
// Safe from any thread.
void adopt_x_connection(_XDisplay* display);

// Forgets `display`; call it before XCloseDisplay.
void release_x_connection(_XDisplay* display);

// The first error code recorded on the calling thread since the last take,
// or 0; clears it. Sync the connection (XSync) before taking.
int take_x_error();

// Xlib's text for an error code.
std::string x_error_text(_XDisplay* display, int code);

}  // namespace fw::platform::linux_
