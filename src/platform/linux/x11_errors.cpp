#include "platform/linux/x11_errors.h"

#include <X11/Xlib.h>

#include <mutex>
#include <set>

namespace fw::platform::linux_ {
namespace {

std::mutex g_mutex;
std::set<Display*> g_ours;
bool g_installed = false;
XErrorHandler g_previous = nullptr;
XIOErrorHandler g_previous_io = nullptr;
thread_local int t_error = 0;

bool is_ours(Display* display) {
    std::lock_guard lock(g_mutex);
    return g_ours.count(display) != 0;
}

int on_error(Display* display, XErrorEvent* event) {
    if (!is_ours(display)) return g_previous ? g_previous(display, event) : 0;
    if (!t_error) t_error = event->error_code;
    return 0;
}

// Called before the exit handler below; ours only returns.
int on_io_error(Display* display) {
    if (is_ours(display)) return 0;
    return g_previous_io ? g_previous_io(display) : 0;
}

void on_io_exit(Display*, void*) {}

}  // namespace

void adopt_x_connection(Display* display) {
    if (!display) return;
    {
        std::lock_guard lock(g_mutex);
        if (!g_installed) {
            g_previous = XSetErrorHandler(on_error);
            g_previous_io = XSetIOErrorHandler(on_io_error);
            g_installed = true;
        }
        g_ours.insert(display);
    }
    XSetIOErrorExitHandler(display, on_io_exit, nullptr);
}

void release_x_connection(Display* display) {
    std::lock_guard lock(g_mutex);
    g_ours.erase(display);
}

int take_x_error() {
    int code = t_error;
    t_error = 0;
    return code;
}

std::string x_error_text(Display* display, int code) {
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return text;
}

}  // namespace fw::platform::linux_
