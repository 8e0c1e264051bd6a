#include "platform/linux/x11_input.h"

#include "core/posix_io.h"
#include "platform/input/hotkey.h"
#include "platform/linux/x11_errors.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace fw::platform::linux_ {
namespace {

using namespace fw::platform::input;

bool is_modifier_keysym(KeySym sym) {
    switch (sym) {
        case XK_Shift_L:
        case XK_Shift_R:
        case XK_Control_L:
        case XK_Control_R:
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_Super_L:
        case XK_Super_R:
        case XK_Hyper_L:
        case XK_Hyper_R:
        case XK_ISO_Level3_Shift:
        case XK_Mode_switch: return true;
        default: return false;
    }
}

unsigned x_modifiers(std::uint32_t modifiers) {
    unsigned mask = 0;
    if (modifiers & kModAlt) mask |= Mod1Mask;
    if (modifiers & kModControl) mask |= ControlMask;
    if (modifiers & kModShift) mask |= ShiftMask;
    if (modifiers & kModWin) mask |= Mod4Mask;
    return mask;
}

// NumLock (Mod2) and CapsLock must not keep the hotkey from firing.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

class X11Backend final : public InputBackend {
public:
    explicit X11Backend(Display* display) : display_(display), root_(DefaultRootWindow(display)) {}

    bool register_hotkey(int id, std::uint32_t modifiers, std::uint32_t vk) override {
        KeySym sym = keysym_of_virtual_key(vk);
        KeyCode code = sym ? XKeysymToKeycode(display_, sym) : 0;
        if (!code) return false;
        unsigned mask = x_modifiers(modifiers);
        XSync(display_, False);
        take_x_error();
        for (unsigned variant : kLockVariants)
            XGrabKey(display_, code, mask | variant, root_, True, GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
        if (take_x_error() != 0) {
            for (unsigned variant : kLockVariants)
                XUngrabKey(display_, code, mask | variant, root_);
            XSync(display_, False);
            take_x_error();
            return false;
        }
        grabs_[id] = Grab{code, mask};
        return true;
    }

    void unregister_hotkey(int id) override {
        auto it = grabs_.find(id);
        if (it == grabs_.end()) return;
        for (unsigned variant : kLockVariants)
            XUngrabKey(display_, it->second.code, it->second.mask | variant, root_);
        XSync(display_, False);
        grabs_.erase(it);
    }

    bool set_devices(std::optional<bool> mouse, std::optional<bool> keyboard) override {
        bool want_mouse = mouse.value_or(mouse_);
        bool want_keyboard = keyboard.value_or(keyboard_);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (want_keyboard) {
            XISetMask(bits, XI_RawKeyPress);
            XISetMask(bits, XI_RawKeyRelease);
        }
        if (want_mouse) XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XSync(display_, False);
        take_x_error();
        XISelectEvents(display_, root_, &mask, 1);
        XSync(display_, False);
        if (take_x_error() != 0) return false;
        mouse_ = want_mouse;
        keyboard_ = want_keyboard;
        return true;
    }

    // The id of the grab that this key press belongs to, or 0.
    int hotkey_for(unsigned keycode, unsigned state) const {
        unsigned mods = state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        for (const auto& [id, grab] : grabs_)
            if (grab.code == keycode && grab.mask == mods) return id;
        return 0;
    }

private:
    struct Grab {
        KeyCode code;
        unsigned mask;
    };
    Display* display_;
    Window root_;
    bool mouse_ = false;
    bool keyboard_ = false;
    std::map<int, Grab> grabs_;
};

// X buttons as raw mouse records: 1 left, 2 middle, 3 right, 4/5 wheel,
// 6/7 horizontal wheel, 8 back, 9 forward.
void button_record(unsigned button, std::uint16_t& flags, std::uint16_t& data) {
    flags = 0;
    data = 0;
    switch (button) {
        case 1: flags = kLeftDown; break;
        case 2: flags = kMiddleDown; break;
        case 3: flags = kRightDown; break;
        case 4:
            flags = kWheel;
            data = static_cast<std::uint16_t>(kWheelDelta);
            break;
        case 5:
            flags = kWheel;
            data = static_cast<std::uint16_t>(-kWheelDelta);
            break;
        case 6:
        case 7:
            flags = kHorizontalWheel;
            data = static_cast<std::uint16_t>(kWheelDelta);
            break;
        case 8: flags = kBackDown; break;
        case 9: flags = kForwardDown; break;
        default: break;
    }
}

}  // namespace

unsigned long keysym_of_virtual_key(std::uint32_t vk) {
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    switch (vk) {
        case 0x08: return XK_BackSpace;
        case 0x09: return XK_Tab;
        case 0x0D: return XK_Return;
        case 0x10: return XK_Shift_L;
        case 0x11: return XK_Control_L;
        case 0x12: return XK_Alt_L;
        case 0x1B: return XK_Escape;
        case 0x20: return XK_space;
        case 0x21: return XK_Prior;
        case 0x22: return XK_Next;
        case 0x23: return XK_End;
        case 0x24: return XK_Home;
        case 0x25: return XK_Left;
        case 0x26: return XK_Up;
        case 0x27: return XK_Right;
        case 0x28: return XK_Down;
        case 0x2D: return XK_Insert;
        case 0x2E: return XK_Delete;
        case 0x5B: return XK_Super_L;
        case 0x5C: return XK_Super_R;
        default: return 0;
    }
}

std::array<std::uint8_t, 4> keys_down(std::uint64_t packed) {
    std::array<std::uint8_t, 4> out{};
    // One connection per calling thread (the tracking loop), kept open.
    thread_local Display* display = [] {
        Display* d = XOpenDisplay(nullptr);
        adopt_x_connection(d);
        return d;
    }();
    if (!display) return out;
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    for (int i = 0; i < 4; ++i) {
        auto vk = static_cast<std::uint32_t>((packed >> (16 * i)) & 0xFFFF);
        KeySym sym = keysym_of_virtual_key(vk);
        if (!sym) continue;
        KeyCode code = XKeysymToKeycode(display, sym);
        if (code && (keymap[code / 8] & (1 << (code % 8)))) out[i] = 1;
    }
    return out;
}

void input_thread(InputSink sink, std::function<void(InputChannel)> started) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    int xi_opcode = 0, first_event = 0, first_error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &xi_opcode, &first_event, &first_error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return;
    }
    int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) {
        XCloseDisplay(display);
        return;
    }
    // XGrabKey answers BadAccess when another client holds the key; a lost
    // server must end this thread, not the process.
    adopt_x_connection(display);
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);

    auto queue = std::make_shared<RequestQueue>();
    InputChannel channel;
    channel.queue = queue;
    channel.window = static_cast<std::uint64_t>(wake_fd);
    channel.wake = [wake_fd] {
        std::uint64_t one = 1;
        return write(wake_fd, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
    };
    started(std::move(channel));

    X11Backend backend(display);
    ThreadState state;
    unsigned hotkey_down = 0;  // keycode of the hotkey being held: fires once per press

    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    for (;;) {
        while (XPending(display)) {
            XEvent ev;
            XNextEvent(display, &ev);
            if (ev.type == KeyPress) {
                int id = backend.hotkey_for(ev.xkey.keycode, ev.xkey.state);
                if (id && hotkey_down != ev.xkey.keycode) {
                    hotkey_down = ev.xkey.keycode;
                    if (hotkey_fires(state, id) && sink.feeding_hotkey) sink.feeding_hotkey();
                }
                continue;
            }
            if (ev.type == KeyRelease) {
                if (ev.xkey.keycode == hotkey_down) hotkey_down = 0;
                // While the hotkey's grab is active the server sends no raw
                // releases, so its key would stay down and its next press
                // would look like a repeat: this release stands in for them.
                (void)key_record(state, ev.xkey.keycode, false, true);
                continue;
            }
            if (ev.type != GenericEvent || ev.xcookie.extension != xi_opcode) continue;
            if (!XGetEventData(display, &ev.xcookie)) continue;
            const auto* raw = static_cast<const XIRawEvent*>(ev.xcookie.data);
            std::optional<json> payload;
            if (ev.xcookie.evtype == XI_RawKeyPress || ev.xcookie.evtype == XI_RawKeyRelease) {
                auto code = static_cast<std::uint32_t>(raw->detail);
                KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
                payload = key_record(state, code, is_modifier_keysym(sym), ev.xcookie.evtype == XI_RawKeyRelease);
            } else if (ev.xcookie.evtype == XI_RawButtonPress) {
                std::uint16_t flags = 0, data = 0;
                button_record(static_cast<unsigned>(raw->detail), flags, data);
                payload = mouse_record(state, flags, data);
            }
            XFreeEventData(display, &ev.xcookie);
            if (payload) emit_count(sink, *payload);
        }
        if (core::poll_some(fds, 2, -1) < 0) break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t wakes = 0;
            if (read(wake_fd, &wakes, sizeof wakes) == static_cast<ssize_t>(sizeof wakes)) {
                // One request per wake-up, as many as were posted.
                for (std::uint64_t i = 0; i < wakes; ++i)
                    handle_wake(state, backend, *queue);
            }
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) break;
    }
    // The server went away: the connection is dead, so it is left as it is
    // (closing it would talk to the server again).
    queue->close();
    close(wake_fd);
}

}  // namespace fw::platform::linux_
