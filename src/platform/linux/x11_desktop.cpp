// The desktop probe and window layers on X11: XQueryPointer for the pointer,
// buttons and modifiers, the XScreenSaver idle time, EWMH for the active
// window, the client stacking list and the window manager's states, and the
// SHAPE extension's input region for click-through windows.
#include "platform/desktop/probe.h"
#include "platform/desktop/window_layers.h"
#include "platform/input/input_thread.h"
#include "platform/linux/x11_errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>
#undef Status
#undef None
#undef Bool

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace fw::platform::desktop {
namespace {

constexpr ::Window kNone = 0L;

struct Connection {
    Display* display = nullptr;
    ::Window root = 0;
    std::map<std::string, Atom> atoms;
    bool has_shape = false;

    Connection() {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        linux_::adopt_x_connection(display);
        root = DefaultRootWindow(display);
        int event_base = 0, error_base = 0;
        has_shape = XShapeQueryExtension(display, &event_base, &error_base);
    }

    Atom atom(const char* name) {
        auto it = atoms.find(name);
        if (it != atoms.end()) return it->second;
        Atom a = XInternAtom(display, name, False);
        atoms.emplace(name, a);
        return a;
    }
};

// One connection per calling thread (the tracking loop, the UI thread),
// opened on first use and kept.
Connection* connection() {
    thread_local Connection c;
    return c.display ? &c : nullptr;
}

// Starts trapping the errors of the next requests; check() syncs and answers
// the first error's text.
struct Trap {
    Connection& c;
    explicit Trap(Connection& conn) : c(conn) { linux_::take_x_error(); }
    std::optional<std::string> check() {
        XSync(c.display, False);
        int code = linux_::take_x_error();
        if (!code) return std::nullopt;
        return linux_::x_error_text(c.display, code);
    }
};

std::vector<unsigned long> cardinal_list(Connection& c, ::Window w, const char* property, Atom type) {
    std::vector<unsigned long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c.display, w, c.atom(property), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32) {
            auto* values = reinterpret_cast<unsigned long*>(data);
            out.assign(values, values + count);
        }
        XFree(data);
    }
    return out;
}

std::vector<unsigned long> atom_list(Connection& c, ::Window w, const char* property) {
    return cardinal_list(c, w, property, XA_ATOM);
}

bool has_atom(const std::vector<unsigned long>& list, Atom a) {
    for (auto v : list)
        if (v == a) return true;
    return false;
}

bool wm_running(Connection& c) { return !cardinal_list(c, c.root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }

void client_message(Connection& c, ::Window w, const char* type, std::initializer_list<long> data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = c.atom(type);
    e.xclient.format = 32;
    int i = 0;
    for (long v : data)
        e.xclient.data.l[i++] = v;
    XSendEvent(c.display, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool is_viewable(Connection& c, ::Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(c.display, w, &a) && a.map_state == IsViewable;
}

// Adds and removes _NET_WM_STATE atoms: through the window manager for a
// mapped window, on the property itself otherwise (read when it maps).
void change_states(Connection& c, ::Window w, const std::vector<const char*>& add,
                   const std::vector<const char*>& remove) {
    if (is_viewable(c, w) && wm_running(c)) {
        for (std::size_t i = 0; i < add.size(); i += 2)
            client_message(c, w, "_NET_WM_STATE",
                           {1, static_cast<long>(c.atom(add[i])),
                            i + 1 < add.size() ? static_cast<long>(c.atom(add[i + 1])) : 0L, 2});
        for (const char* name : remove)
            client_message(c, w, "_NET_WM_STATE", {0, static_cast<long>(c.atom(name)), 0L, 2});
        return;
    }
    auto states = atom_list(c, w, "_NET_WM_STATE");
    std::vector<unsigned long> next;
    for (auto s : states) {
        bool drop = false;
        for (const char* name : remove)
            drop = drop || s == c.atom(name);
        if (!drop) next.push_back(s);
    }
    for (const char* name : add)
        if (!has_atom(next, c.atom(name))) next.push_back(c.atom(name));
    XChangeProperty(c.display, w, c.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(next.data()), static_cast<int>(next.size()));
}

class X11Probe final : public Probe {
public:
    Result<PointerState> pointer() override {
        Connection* c = connection();
        if (!c) return error_from_message("无法连接 X 显示服务");
        ::Window root_return = 0, child = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(c->display, c->root, &root_return, &child, &root_x, &root_y, &win_x, &win_y, &mask))
            return error_from_message("指针不在此屏幕上");
        PointerState p;
        p.x = root_x;
        p.y = root_y;
        p.left = mask & Button1Mask;
        p.right = mask & Button3Mask;
        p.modifiers = {bool(mask & ControlMask), bool(mask & Mod1Mask), bool(mask & ShiftMask), bool(mask & Mod4Mask)};
        return p;
    }

    // The idle time is relative; the instant of the last input is kept
    // steady across reads unless it moved by more than a little jitter.
    std::optional<std::uint64_t> last_input_tick() override {
        Connection* c = connection();
        if (!c) return std::nullopt;
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (!info) return std::nullopt;
        std::optional<std::uint64_t> out;
        if (XScreenSaverQueryInfo(c->display, c->root, info)) {
            auto now = static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now().time_since_epoch())
                                                     .count());
            std::int64_t at = now - static_cast<std::int64_t>(info->idle);
            if (!last_input_ || std::llabs(at - *last_input_) > 40) last_input_ = at;
            out = static_cast<std::uint64_t>(*last_input_);
        }
        XFree(info);
        return out;
    }

    GameKeys desktop_game_keys() override {
        if (!desktop_focused()) return {};
        constexpr std::uint64_t packed = 0x25ull | (0x27ull << 16) | (0x20ull << 32) | (std::uint64_t('R') << 48);
        auto down = input::keys_down(packed);
        return {down[0] != 0, down[1] != 0, down[2] != 0, down[3] != 0};
    }

    fw::Status for_each_top_level_window(const std::function<bool(const TopLevelWindow&)>& visit) override {
        Connection* c = connection();
        if (!c) return error_from_message("无法连接 X 显示服务");
        std::vector<unsigned long> stack = cardinal_list(*c, c->root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
        bool managed = !stack.empty() || wm_running(*c);
        if (!managed) {
            ::Window root_return = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(c->display, c->root, &root_return, &parent, &children, &count) && children) {
                stack.assign(children, children + count);
                XFree(children);
            }
        }
        auto current_desktop = cardinal_list(*c, c->root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            auto w = describe(*c, *it, current_desktop.empty() ? std::nullopt : std::optional(current_desktop[0]));
            if (!w) continue;
            if (!visit(*w)) break;
        }
        return {};
    }

private:
    bool desktop_focused() {
        Connection* c = connection();
        if (!c) return false;
        auto active = cardinal_list(*c, c->root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (!active.empty()) {
            if (active[0] == kNone) return true;
            Trap trap(*c);
            auto types = atom_list(*c, active[0], "_NET_WM_WINDOW_TYPE");
            // A window manager may leave a closed window as the active one
            // when nothing else takes the focus: then the X focus decides.
            if (!trap.check()) return has_atom(types, c->atom("_NET_WM_WINDOW_TYPE_DESKTOP"));
        }
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(c->display, &focus, &revert);
        if (focus == kNone || focus == PointerRoot || focus == c->root) return true;
        // A window manager that keeps the focus on its own check window when
        // no client has it (openbox does) leaves the desktop focused.
        auto check = cardinal_list(*c, c->root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return !check.empty() && focus == check[0];
    }

    std::optional<TopLevelWindow> describe(Connection& c, ::Window w, std::optional<unsigned long> current_desktop) {
        Trap trap(c);
        XWindowAttributes attrs{};
        if (!XGetWindowAttributes(c.display, w, &attrs) || trap.check()) return std::nullopt;
        if (attrs.c_class == InputOnly) return std::nullopt;
        TopLevelWindow out;
        out.handle = w;
        out.visible = attrs.map_state == IsViewable;

        auto states = atom_list(c, w, "_NET_WM_STATE");
        out.minimized = has_atom(states, c.atom("_NET_WM_STATE_HIDDEN"));
        auto wm_state = cardinal_list(c, w, "WM_STATE", c.atom("WM_STATE"));
        if (!wm_state.empty() && wm_state[0] == IconicState) out.minimized = true;
        out.tool_window = has_atom(states, c.atom("_NET_WM_STATE_SKIP_TASKBAR"));

        for (auto type : atom_list(c, w, "_NET_WM_WINDOW_TYPE")) {
            // KDE's "override" hint (Qt names it first on a frameless window)
            // is no type of its own: the next one counts.
            if (type == c.atom("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE")) continue;
            if (type == c.atom("_NET_WM_WINDOW_TYPE_DESKTOP") || type == c.atom("_NET_WM_WINDOW_TYPE_DOCK"))
                out.desktop_or_taskbar = true;
            else if (type != c.atom("_NET_WM_WINDOW_TYPE_NORMAL") && type != c.atom("_NET_WM_WINDOW_TYPE_DIALOG"))
                out.tool_window = true;
            break;  // the first type the window names is the one that counts
        }

        // A window that refuses the input focus and does not take it itself.
        if (XWMHints* hints = XGetWMHints(c.display, w)) {
            bool refuses = (hints->flags & InputHint) && !hints->input;
            XFree(hints);
            if (refuses) {
                Atom* protocols = nullptr;
                int count = 0;
                bool takes_focus = false;
                if (XGetWMProtocols(c.display, w, &protocols, &count) && protocols) {
                    for (int i = 0; i < count; ++i)
                        takes_focus = takes_focus || protocols[i] == c.atom("WM_TAKE_FOCUS");
                    XFree(protocols);
                }
                out.no_activate = !takes_focus;
            }
        }

        if (c.has_shape) {
            int count = 0, ordering = 0;
            XRectangle* rects = XShapeGetRectangles(c.display, w, ShapeInput, &count, &ordering);
            if (rects) XFree(rects);
            out.transparent = count == 0;
        }

        auto pid = cardinal_list(c, w, "_NET_WM_PID", XA_CARDINAL);
        out.own = !pid.empty() && pid[0] == static_cast<unsigned long>(getpid());

        auto desktop = cardinal_list(c, w, "_NET_WM_DESKTOP", XA_CARDINAL);
        if (!desktop.empty() && current_desktop && desktop[0] != 0xFFFFFFFFul && desktop[0] != *current_desktop)
            out.cloaked = true;

        int x = 0, y = 0;
        ::Window child = 0;
        if (XTranslateCoordinates(c.display, w, c.root, 0, 0, &x, &y, &child)) {
            ScreenRect client{x, y, x + attrs.width, y + attrs.height};
            out.window_rect = client;
            auto extents = cardinal_list(c, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
            if (extents.size() == 4) {
                out.frame_bounds = ScreenRect{client.left - static_cast<std::int32_t>(extents[0]),
                                              client.top - static_cast<std::int32_t>(extents[2]),
                                              client.right + static_cast<std::int32_t>(extents[1]),
                                              client.bottom + static_cast<std::int32_t>(extents[3])};
            }
        }

        XClassHint hint{};
        if (XGetClassHint(c.display, w, &hint)) {
            if (hint.res_class) out.class_name = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        if (trap.check()) return std::nullopt;  // gone while we looked
        return out;
    }

    std::optional<std::int64_t> last_input_;
};

}  // namespace

std::shared_ptr<Probe> system_probe() { return std::make_shared<X11Probe>(); }

fw::Status restack_below(std::uint64_t window, std::uint64_t sibling) {
    Connection* c = connection();
    if (!c) return error_from_message("无法连接 X 显示服务");
    Trap trap(*c);
    auto supported = atom_list(*c, c->root, "_NET_SUPPORTED");
    if (wm_running(*c) && has_atom(supported, c->atom("_NET_RESTACK_WINDOW"))) {
        // The window manager stacks frames; ask it (source 2: a direct request).
        client_message(*c, window, "_NET_RESTACK_WINDOW", {2, static_cast<long>(sibling), Below});
    } else {
        XWindowChanges changes{};
        changes.sibling = sibling;
        changes.stack_mode = Below;
        XConfigureWindow(c->display, window, CWSibling | CWStackMode, &changes);
    }
    if (auto error = trap.check()) return error_from_message(*error);
    return {};
}

fw::Status attach_behind_desktop_icons(std::uint64_t window, const ScreenRect& area) {
    Connection* c = connection();
    if (!c) return error_from_message("找不到桌面宿主");
    Trap trap(*c);
    // X11 has no layer between the wallpaper and the desktop's icons that a
    // program may join: the nearest is the window manager's keep-below layer,
    // under every normal window, out of the taskbar and the pager.
    if (wm_running(*c)) {
        change_states(*c, window, {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
                      {"_NET_WM_STATE_ABOVE"});
    } else {
        XLowerWindow(c->display, window);
    }
    if (auto error = trap.check()) return error_from_message("无法附加桌面窗口：" + *error);
    XWindowAttributes root{};
    XGetWindowAttributes(c->display, c->root, &root);
    bool overlaps = area.left < root.x + root.width && area.right > root.x && area.top < root.y + root.height &&
                    area.bottom > root.y;
    if (!overlaps) return error_from_message("桌面皮肤窗口未显示在可见桌面范围内");
    return {};
}

fw::Status set_overlay_states(std::uint64_t window, bool skip_taskbar, bool all_workspaces) {
    Connection* c = connection();
    if (!c) return error_from_message("无法连接 X 显示服务");
    Trap trap(*c);
    std::vector<const char*> add;
    if (skip_taskbar) add = {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    if (all_workspaces) add.push_back("_NET_WM_STATE_STICKY");
    if (!add.empty()) change_states(*c, window, add, {});
    if (all_workspaces) {
        unsigned long all = 0xFFFFFFFFul;
        if (is_viewable(*c, window) && wm_running(*c))
            client_message(*c, window, "_NET_WM_DESKTOP", {static_cast<long>(all), 2});
        else
            XChangeProperty(c->display, window, c->atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&all), 1);
    }
    if (auto error = trap.check()) return error_from_message(*error);
    return {};
}

fw::Status clear_window_border(std::uint64_t) { return {}; }

}  // namespace fw::platform::desktop
