// The desktop probe and window layers on Windows: the cursor and key states,
// the last-input time, the foreground window's class, the top-level windows
// with their styles and Desktop Window Manager frames, and the attach of the
// skin layer under the desktop's icon view.
#include <windows.h>
#include <dwmapi.h>

#include <string>
#include <vector>

#include "platform/desktop/probe.h"
#include "platform/desktop/window_layers.h"
#include "platform/windows/error_text.h"
#include "platform/windows/input.h"

namespace fw::platform::desktop {
namespace {
using win::last_windows_error_text;

// The failure of the skin layer's layered attributes, with the system's text.
std::string sticker_layer_error(DWORD code) { return "无法显示桌面贴纸图层：" + win::windows_error_text(code); }

// The top bit says the key is down at this moment. The other bits are masked off, since the lowest
// one can report an earlier press.
bool held(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

std::string narrow(const wchar_t* text) {
    // With length -1 the count includes the terminating NUL, so 1 means empty text and 0 means
    // failure; both give an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n - 1), '\0');
    // Writes n bytes into a string of n - 1: the last one is the NUL, which falls on the string's
    // own terminator.
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// Returns an empty string when the window has no readable class, for instance because it has just
// closed. Names longer than 63 characters are cut off.
std::string class_of(HWND w) {
    wchar_t name[64] = {};
    if (GetClassNameW(w, name, 64) <= 0) return {};
    return narrow(name);
}

ScreenRect rect_of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Carries the visitor through the LPARAM of EnumWindows. A pointer to a local is enough, because
// EnumWindows returns only after the last callback.
struct Enumeration {
    const std::function<bool(const TopLevelWindow&)>* visit;
};

// The callback of EnumWindows: one record per top-level window, in z-order.
BOOL CALLBACK collect_surface(HWND w, LPARAM param) {
    auto* e = reinterpret_cast<Enumeration*>(param);
    TopLevelWindow out;
    out.handle = reinterpret_cast<std::uint64_t>(w);
    out.visible = IsWindowVisible(w) != FALSE;
    out.minimized = IsIconic(w) != FALSE;
    LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
    out.no_activate = (ex & WS_EX_NOACTIVATE) != 0;
    out.tool_window = (ex & WS_EX_TOOLWINDOW) != 0;
    out.transparent = (ex & WS_EX_TRANSPARENT) != 0;
    DWORD cloaked = 0;
    // A cloaked window still counts as visible for IsWindowVisible although it is not on screen,
    // hence the separate flag.
    if (SUCCEEDED(DwmGetWindowAttribute(w, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0)
        out.cloaked = true;
    RECT frame{};
    // The frame bounds leave out the invisible resize borders that GetWindowRect includes, so the
    // two rectangles can differ. If either call fails, its field keeps the default.
    if (SUCCEEDED(DwmGetWindowAttribute(w, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame)))
        out.frame_bounds = rect_of(frame);
    RECT rect{};
    if (GetWindowRect(w, &rect)) out.window_rect = rect_of(rect);
    out.class_name = class_of(w);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    out.own = pid == GetCurrentProcessId();
    // The visitor's false becomes FALSE, which ends the enumeration early.
    return (*e->visit)(out) ? TRUE : FALSE;
}

class Win32Probe final : public Probe {
public:
    Result<PointerState> pointer() override {
        POINT p{};
        if (!GetCursorPos(&p)) return error_from_message(last_windows_error_text());
        PointerState s;
        s.x = p.x;
        s.y = p.y;
        s.left = held(VK_LBUTTON);
        s.right = held(VK_RBUTTON);
        s.modifiers = {held(VK_CONTROL), held(VK_MENU), held(VK_SHIFT), held(VK_LWIN) || held(VK_RWIN)};
        return s;
    }

    std::optional<std::uint64_t> last_input_tick() override {
        LASTINPUTINFO info{};
        // GetLastInputInfo fails unless the structure's size is filled in first.
        info.cbSize = sizeof info;
        if (!GetLastInputInfo(&info)) return std::nullopt;
        // A 32-bit millisecond tick that wraps to 0 after about 49.7 days, so it compares properly
        // only with 32-bit tick arithmetic.
        return info.dwTime;
    }

    // Reports keys only while the desktop itself is in the foreground, recognised by its window
    // class; in any other program, or with no foreground window, every key reads as up.
    GameKeys desktop_game_keys() override {
        HWND foreground = GetForegroundWindow();
        if (!foreground) return {};
        std::string name = class_of(foreground);
        if (name != "Progman" && name != "WorkerW") return {};
        // Four virtual-key codes in 16-bit lanes, lowest first: left 0x25 and right 0x27 make the
        // low half 0x00270025. The lane order must match the order in which down is read below.
        constexpr std::uint64_t packed =
            VK_LEFT | (std::uint64_t(VK_RIGHT) << 16) | (std::uint64_t(VK_SPACE) << 32) | (std::uint64_t('R') << 48);
        auto down = win::keys_down(packed);
        return {down[0] != 0, down[1] != 0, down[2] != 0, down[3] != 0};
    }

    fw::Status for_each_top_level_window(const std::function<bool(const TopLevelWindow&)>& visit) override {
        Enumeration e{&visit};
        // EnumWindows also returns FALSE when the visitor stops it, so its result cannot tell a
        // stop from a failure and is not used.
        EnumWindows(collect_surface, reinterpret_cast<LPARAM>(&e));
        return {};
    }
};

struct WorkerSearch {
    HWND found = nullptr;
};

// For each top-level window that holds an icon view, the next top-level
// WorkerW after it; the first visible one is the host.
BOOL CALLBACK find_desktop_workerw(HWND w, LPARAM param) {
    auto* search = reinterpret_cast<WorkerSearch*>(param);
    if (!FindWindowExW(w, nullptr, L"SHELLDLL_DefView", nullptr)) return TRUE;
    HWND worker = FindWindowExW(nullptr, w, L"WorkerW", nullptr);
    if (worker && IsWindowVisible(worker)) {
        search->found = worker;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::shared_ptr<Probe> system_probe() { return std::make_shared<Win32Probe>(); }

// SetWindowPos puts the window directly below the sibling in z-order. A sibling of 0 equals
// HWND_TOP and raises the window instead. The zero position and size are ignored because of the
// flags.
fw::Status restack_below(std::uint64_t window, std::uint64_t sibling) {
    if (!SetWindowPos(reinterpret_cast<HWND>(window), reinterpret_cast<HWND>(sibling), 0, 0, 0, 0,
                      SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE))
        return error_from_message(last_windows_error_text());
    return {};
}

// Makes the window a click-through child of the desktop, drawn behind the icons, covering `area`
// in screen coordinates. The order is: find a host, change the style, reparent, set the layering,
// then place, show and check the window.
fw::Status attach_behind_desktop_icons(std::uint64_t handle, const ScreenRect& area) {
    HWND window = reinterpret_cast<HWND>(handle);
    if (!window) return error_from_message("无法获取窗口句柄");
    HWND progman = FindWindowW(L"Progman", nullptr);
    if (!progman) return error_from_message("找不到桌面宿主");
    // Ask the desktop's shell to make its WorkerW layer behind the icons.
    DWORD_PTR result = 0;
    // Each of the three calls waits at most a second, so a busy shell delays this by about three
    // seconds. Their results are not needed, because the search below looks at which windows
    // exist.
    SendMessageTimeoutW(progman, 0x052C, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
    SendMessageTimeoutW(progman, 0x052C, 0x0D, 0, SMTO_ABORTIFHUNG, 1000, &result);
    SendMessageTimeoutW(progman, 0x052C, 0x0D, 1, SMTO_ABORTIFHUNG, 1000, &result);

    HWND icons = FindWindowExW(progman, nullptr, L"SHELLDLL_DefView", nullptr);
    HWND worker_child = FindWindowExW(progman, nullptr, L"WorkerW", nullptr);
    HWND host = nullptr, insert_after = nullptr;
    // When Progman holds both the icon view and a WorkerW, the window goes into Progman just below
    // the icons. Otherwise a visible top-level WorkerW is preferred, where the top position is
    // right because the icons live in another window. Progman with only the icon view is the last
    // choice.
    if (icons && worker_child) {
        host = progman;
        insert_after = icons;
    } else {
        WorkerSearch search;
        EnumWindows(find_desktop_workerw, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            host = search.found;
            insert_after = HWND_TOP;
        } else if (icons) {
            host = progman;
            insert_after = icons;
        } else {
            return error_from_message("无法找到可见的桌面皮肤宿主");
        }
    }

    RECT host_rect{};
    if (!GetWindowRect(host, &host_rect) || !IsWindowVisible(host)) return error_from_message("无法获取桌面皮肤位置");

    LONG style = GetWindowLongW(window, GWL_STYLE);
    // SetParent does not change these styles itself, so WS_POPUP must be off and WS_CHILD on
    // beforehand. GetParent depends on them too: for a popup it reports the owner rather than the
    // parent.
    style &= ~static_cast<LONG>(WS_POPUP | WS_CHILD);
    style |= WS_CHILD;
    SetWindowLongW(window, GWL_STYLE, style);
    if (GetParent(window) != host) SetParent(window, host);
    // Checked by asking again rather than by the result of SetParent, which returns the previous
    // parent.
    if (GetParent(window) != host) return error_from_message("无法附加桌面窗口");

    LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
    SetWindowLongW(window, GWL_EXSTYLE, ex | WS_EX_LAYERED | WS_EX_TRANSPARENT);
    // A layered window stays invisible until its attributes are set; alpha 255 makes it fully
    // opaque.
    if (!SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA))
        return error_from_message(sticker_layer_error(GetLastError()));

    // A child is placed relative to its parent, so the host's origin is subtracted: with a host
    // starting at x = -1920, an area at x = 0 lands at 1920. SWP_FRAMECHANGED makes the new styles
    // take effect.
    if (!SetWindowPos(window, insert_after, area.left - host_rect.left, area.top - host_rect.top,
                      area.right - area.left, area.bottom - area.top,
                      SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW))
        return error_from_message("无法显示桌面皮肤窗口");

    RECT placed{};
    // The window has to overlap the host by at least a pixel: with a host ending at x = 1920, a
    // window starting at 1920 only touches it and counts as not shown.
    if (!IsWindowVisible(window) || !GetWindowRect(window, &placed) || !(placed.left < host_rect.right) ||
        !(placed.right > host_rect.left) || !(placed.top < host_rect.bottom) || !(placed.bottom > host_rect.top))
        return error_from_message("桌面皮肤窗口未显示在可见桌面范围内");
    return {};
}

fw::Status set_overlay_states(std::uint64_t, bool, bool) { return {}; }

fw::Status clear_window_border(std::uint64_t handle) {
    // DWMWA_BORDER_COLOR and DWMWA_COLOR_NONE (Windows 11), which older SDK
    // headers do not name.
    constexpr DWORD kBorderColour = 34;
    constexpr COLORREF kColourNone = 0xFFFFFFFE;
    HWND w = reinterpret_cast<HWND>(handle);
    HRESULT result = DwmSetWindowAttribute(w, kBorderColour, &kColourNone, sizeof kColourNone);
    // This call returns its error as an HRESULT, so the text is made from that value and not from
    // GetLastError. Windows versions that do not know the attribute end up here.
    if (FAILED(result)) return error_from_message(win::windows_error_text(static_cast<DWORD>(result)));
    return {};
}

}  // namespace fw::platform::desktop
