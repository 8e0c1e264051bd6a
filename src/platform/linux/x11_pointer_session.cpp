#include "platform/linux/x11_pointer_session.h"

#include "platform/linux/x11_errors.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XInput2.h>
#undef Status  // Xlib's macro; the core's Status is meant below

#include <charconv>

namespace fw::platform::linux_ {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The name of a resource line, or nullopt for a comment or a line without one.
std::optional<std::string_view> line_name(std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos || (!line.empty() && line.front() == '!')) return std::nullopt;
    return trim(line.substr(0, colon));
}

// Window managers may give the root window a cursor of each pointer device's
// own (XIDefineCursor), which wins over the window's cursor: the root's
// cursor is set for every master pointer too. `cursor` 0 sets none (which
// for the root window is the server's own cursor).
void set_device_cursors(Display* display, Window root, Cursor cursor) {
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
    if (XIQueryVersion(display, &major, &minor) != Success) return;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllMasterDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
        if (devices[i].use != XIMasterPointer) continue;
        if (cursor)
            XIDefineCursor(display, devices[i].deviceid, root, cursor);
        else
            XIUndefineCursor(display, devices[i].deviceid, root);
    }
    if (devices) XIFreeDeviceInfo(devices);
}

// XSETTINGS numbers in the byte order the property names.
struct Reader {
    std::span<const std::uint8_t> b;
    bool msb;
    std::size_t at = 0;
    bool ok = true;
    bool need(std::size_t n) {
        if (!ok || b.size() - at < n || at > b.size()) ok = false;
        return ok;
    }
    std::uint32_t u32() {
        if (!need(4)) return 0;
        const std::uint8_t* p = &b[at];
        at += 4;
        return msb ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                   : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }
    std::uint16_t u16() {
        if (!need(2)) return 0;
        const std::uint8_t* p = &b[at];
        at += 2;
        return static_cast<std::uint16_t>(msb ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
    }
    std::uint8_t u8() {
        if (!need(1)) return 0;
        return b[at++];
    }
    std::string text(std::size_t n) {
        if (!need(n)) return {};
        std::string s(reinterpret_cast<const char*>(&b[at]), n);
        at += n;
        return s;
    }
    void pad(std::size_t n) {
        std::size_t p = (4 - n % 4) % 4;
        if (need(p)) at += p;
    }
};

struct Writer {
    std::vector<std::uint8_t> out;
    bool msb;
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (msb ? 24 - 8 * i : 8 * i)));
    }
    void u16(std::uint16_t v) {
        for (int i = 0; i < 2; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (msb ? 8 - 8 * i : 8 * i)));
    }
    void text(std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
    void pad(std::size_t n) { out.insert(out.end(), (4 - n % 4) % 4, 0); }
};

std::optional<std::string> text_of(const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

// --- resources ---

std::optional<std::string> resource_value(std::string_view resources, std::string_view name) {
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start <= resources.size()) {
        std::size_t end = resources.find('\n', start);
        std::string_view line = resources.substr(start, end == std::string_view::npos ? end : end - start);
        if (auto n = line_name(line); n && *n == name) found = std::string(trim(line.substr(line.find(':') + 1)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return found;
}

std::string with_resource(std::string_view resources, std::string_view name, const std::optional<std::string>& value) {
    std::string out;
    bool written = false;
    std::size_t start = 0;
    while (start < resources.size()) {
        std::size_t end = resources.find('\n', start);
        std::string_view line = resources.substr(start, end == std::string_view::npos ? end : end - start);
        start = end == std::string_view::npos ? resources.size() : end + 1;
        if (auto n = line_name(line); n && *n == name) {
            if (value && !written) out += std::string(name) + ":\t" + *value + "\n";
            written = true;
            continue;
        }
        out += line;
        out += '\n';
    }
    if (value && !written) out += std::string(name) + ":\t" + *value + "\n";
    return out;
}

// --- XSETTINGS ---

const XSetting* XSettings::find(std::string_view name) const {
    for (const auto& s : settings)
        if (s.name == name) return &s;
    return nullptr;
}

void XSettings::set_text(std::string_view name, const std::optional<std::string>& value) {
    ++serial;
    std::erase_if(settings, [&](const XSetting& s) { return s.name == name; });
    if (!value) return;
    XSetting s;
    s.type = XSetting::String;
    s.name = std::string(name);
    s.serial = serial;
    s.text = *value;
    settings.push_back(std::move(s));
}

void XSettings::set_number(std::string_view name, const std::optional<std::int32_t>& value) {
    ++serial;
    std::erase_if(settings, [&](const XSetting& s) { return s.name == name; });
    if (!value) return;
    XSetting s;
    s.type = XSetting::Integer;
    s.name = std::string(name);
    s.serial = serial;
    s.number = *value;
    settings.push_back(std::move(s));
}

std::optional<XSettings> parse_xsettings(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || bytes[0] > 1) return std::nullopt;
    XSettings out;
    out.msb_first = bytes[0] == 1;
    Reader r{bytes, out.msb_first, 4};
    out.serial = r.u32();
    std::uint32_t count = r.u32();
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        XSetting s;
        std::uint8_t type = r.u8();
        r.u8();
        std::uint16_t length = r.u16();
        s.name = r.text(length);
        r.pad(length);
        s.serial = r.u32();
        if (type == XSetting::Integer) {
            s.number = static_cast<std::int32_t>(r.u32());
        } else if (type == XSetting::String) {
            std::uint32_t n = r.u32();
            s.text = r.text(n);
            r.pad(n);
        } else if (type == XSetting::Colour) {
            for (auto& c : s.colour)
                c = r.u16();
        } else {
            return std::nullopt;
        }
        s.type = static_cast<XSetting::Type>(type);
        if (r.ok) out.settings.push_back(std::move(s));
    }
    if (!r.ok) return std::nullopt;
    return out;
}

std::vector<std::uint8_t> encode_xsettings(const XSettings& settings) {
    Writer w{{}, settings.msb_first};
    w.out = {static_cast<std::uint8_t>(settings.msb_first ? 1 : 0), 0, 0, 0};
    w.u32(settings.serial);
    w.u32(static_cast<std::uint32_t>(settings.settings.size()));
    for (const auto& s : settings.settings) {
        w.out.push_back(s.type);
        w.out.push_back(0);
        w.u16(static_cast<std::uint16_t>(s.name.size()));
        w.text(s.name);
        w.pad(s.name.size());
        w.u32(s.serial);
        if (s.type == XSetting::Integer) {
            w.u32(static_cast<std::uint32_t>(s.number));
        } else if (s.type == XSetting::String) {
            w.u32(static_cast<std::uint32_t>(s.text.size()));
            w.text(s.text);
            w.pad(s.text.size());
        } else {
            for (auto c : s.colour)
                w.u16(c);
        }
    }
    return w.out;
}

// --- the session ---

Result<PointerSession> PointerSession::open(const std::string& name) {
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display) {
        const char* shown = name.empty() ? std::getenv("DISPLAY") : name.c_str();
        return error_from_message(std::string("无法连接 X 显示：") + (shown ? shown : ""));
    }
    adopt_x_connection(display);
    PointerSession session;
    session.name_ = name;
    session.display_ = display;
    session.root_ = RootWindow(display, 0);
    session.resource_atom_ = XA_RESOURCE_MANAGER;
    session.settings_atom_ = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom selection = XInternAtom(display, "_XSETTINGS_S0", False);
    session.manager_ = XGetSelectionOwner(display, selection);
    session.resources_at_open_ = session.read_property(session.root_, session.resource_atom_);
    if (session.manager_) session.settings_at_open_ = session.read_property(session.manager_, session.settings_atom_);
    return session;
}

PointerSession::PointerSession(PointerSession&& other) noexcept
    : name_(std::move(other.name_)),
      display_(std::exchange(other.display_, nullptr)),
      root_(other.root_),
      manager_(other.manager_),
      resource_atom_(other.resource_atom_),
      settings_atom_(other.settings_atom_),
      resources_at_open_(std::move(other.resources_at_open_)),
      settings_at_open_(std::move(other.settings_at_open_)),
      changed_(other.changed_) {}

PointerSession::~PointerSession() {
    if (!display_) return;
    XSync(display_, False);
    release_x_connection(display_);
    XCloseDisplay(display_);
}

std::optional<std::string> PointerSession::check_errors() {
    XSync(display_, False);
    int code = take_x_error();
    if (!code) return std::nullopt;
    return x_error_text(display_, code);
}

std::optional<std::vector<std::uint8_t>> PointerSession::read_property(unsigned long window, unsigned long atom) const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    take_x_error();
    int status = XGetWindowProperty(display_, window, atom, 0, 1 << 24, False, AnyPropertyType, &type, &format, &items,
                                    &after, &data);
    std::optional<std::vector<std::uint8_t>> out;
    if (status == Success && type != None && format == 8) out.emplace(data, data + items);
    if (data) XFree(data);
    return out;
}

Status PointerSession::write_property(unsigned long window, unsigned long atom, unsigned long type,
                                      const std::optional<std::vector<std::uint8_t>>& bytes) {
    take_x_error();
    if (bytes)
        XChangeProperty(display_, window, atom, type, 8, PropModeReplace, bytes->data(),
                        static_cast<int>(bytes->size()));
    else
        XDeleteProperty(display_, window, atom);
    if (auto error = check_errors()) return error_from_message("无法修改 X 会话设置：" + *error);
    return {};
}

json PointerSession::settings() const {
    json out = {{kThemeResource, nullptr}, {kSizeResource, nullptr}, {kThemeSetting, nullptr}, {kSizeSetting, nullptr}};
    if (auto text = text_of(read_property(root_, resource_atom_))) {
        if (auto v = resource_value(*text, kThemeResource)) out[kThemeResource] = *v;
        if (auto v = resource_value(*text, kSizeResource)) out[kSizeResource] = *v;
    }
    if (manager_) {
        if (auto bytes = read_property(manager_, settings_atom_)) {
            if (auto parsed = parse_xsettings(*bytes)) {
                if (auto s = parsed->find(kThemeSetting); s && s->type == XSetting::String)
                    out[kThemeSetting] = s->text;
                if (auto s = parsed->find(kSizeSetting); s && s->type == XSetting::Integer)
                    out[kSizeSetting] = s->number;
            }
        }
    }
    return out;
}

int PointerSession::default_size() const {
    // The display's resource database was read at connection time: ask the
    // property itself, so that a size set since then counts.
    if (auto text = text_of(read_property(root_, resource_atom_))) {
        if (auto v = resource_value(*text, kSizeResource)) {
            int size = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), size);
            if (ec == std::errc() && size > 0) return size;
        }
    }
    return XcursorGetDefaultSize(display_);
}

Status PointerSession::apply(const json& changes) {
    auto text_change = [&](const char* key) -> std::optional<std::optional<std::string>> {
        auto it = changes.find(key);
        if (it == changes.end()) return std::nullopt;
        if (it->is_string()) return std::optional<std::string>(it->get<std::string>());
        if (it->is_number_integer()) return std::optional<std::string>(std::to_string(it->get<std::int64_t>()));
        return std::optional<std::string>();
    };
    auto theme = text_change(kThemeResource), size = text_change(kSizeResource);
    if (theme || size) {
        std::string text = text_of(read_property(root_, resource_atom_)).value_or("");
        if (theme) text = with_resource(text, kThemeResource, *theme);
        if (size) text = with_resource(text, kSizeResource, *size);
        changed_ = true;
        FW_TRY_VOID(
            write_property(root_, resource_atom_, XA_STRING, std::vector<std::uint8_t>(text.begin(), text.end())));
    }
    auto gtk_theme = text_change(kThemeSetting), gtk_size = text_change(kSizeSetting);
    if (manager_ && (gtk_theme || gtk_size)) {
        XSettings settings;
        if (auto bytes = read_property(manager_, settings_atom_)) {
            auto parsed = parse_xsettings(*bytes);
            // Settings this reader does not understand are not written over.
            if (!parsed) return {};
            settings = std::move(*parsed);
        }
        if (gtk_theme) settings.set_text(kThemeSetting, *gtk_theme);
        if (gtk_size) {
            std::optional<std::int32_t> number;
            if (*gtk_size) number = std::atoi((*gtk_size)->c_str());
            settings.set_number(kSizeSetting, number);
        }
        changed_ = true;
        FW_TRY_VOID(write_property(manager_, settings_atom_, settings_atom_, encode_xsettings(settings)));
    }
    return {};
}

void PointerSession::restore() {
    if (!changed_) return;
    (void)write_property(root_, resource_atom_, XA_STRING, resources_at_open_);
    if (manager_) (void)write_property(manager_, settings_atom_, settings_atom_, settings_at_open_);
    changed_ = false;
}

void PointerSession::free_kept_cursor(Display* display) {
    Atom kept = XInternAtom(display, "_FERNWICK_ROOT_CURSOR", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root_, kept, 0, 1, True, XA_CURSOR, &type, &format, &items, &after, &data) ==
            Success &&
        data && type == XA_CURSOR && format == 32 && items == 1) {
        XKillClient(display, reinterpret_cast<unsigned long*>(data)[0]);
    }
    if (data) XFree(data);
}

Status PointerSession::define_root_cursor(XcursorImages* images) {
    Display* keeper = XOpenDisplay(name_.empty() ? nullptr : name_.c_str());
    if (!keeper) {
        if (images) XcursorImagesDestroy(images);
        return error_from_message("无法连接 X 显示：" + name_);
    }
    adopt_x_connection(keeper);
    take_x_error();
    XSetCloseDownMode(keeper, RetainPermanent);
    // Without images: the arrow of the cursor font, as window managers set
    // it where no theme has one.
    Cursor cursor = images ? XcursorImagesLoadCursor(keeper, images) : XCreateFontCursor(keeper, XC_left_ptr);
    if (images) XcursorImagesDestroy(images);
    std::optional<std::string> error;
    if (!cursor) {
        error = "无法创建光标";
    } else {
        free_kept_cursor(keeper);
        XDefineCursor(keeper, root_, cursor);
        set_device_cursors(keeper, root_, cursor);
        unsigned long id = cursor;
        Atom kept = XInternAtom(keeper, "_FERNWICK_ROOT_CURSOR", False);
        XChangeProperty(keeper, root_, kept, XA_CURSOR, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
        XSync(keeper, False);
        if (int code = take_x_error()) {
            error = x_error_text(keeper, code);
            XSetCloseDownMode(keeper, DestroyAll);
        }
    }
    release_x_connection(keeper);
    XCloseDisplay(keeper);
    if (error) return error_from_message("无法设置根窗口光标：" + *error);
    return {};
}

Status PointerSession::set_root_cursor(const std::vector<CursorImage>& frames) {
    if (frames.empty()) return clear_root_cursor();
    XcursorImages* images = XcursorImagesCreate(static_cast<int>(frames.size()));
    if (!images) return error_from_message("内存不足");
    for (const auto& frame : frames) {
        XcursorImage* image = XcursorImageCreate(frame.width, frame.height);
        if (!image) break;
        image->size = static_cast<XcursorDim>(std::max(frame.width, frame.height));
        image->xhot = static_cast<XcursorDim>(frame.xhot);
        image->yhot = static_cast<XcursorDim>(frame.yhot);
        image->delay = frames.size() > 1 ? frame.delay_ms : 0;
        std::copy(frame.pixels.begin(), frame.pixels.end(), image->pixels);
        images->images[images->nimage++] = image;
    }
    return define_root_cursor(images);
}

Status PointerSession::set_root_cursor_from_theme(const std::optional<std::string>& theme, int size) {
    return define_root_cursor(XcursorLibraryLoadImages("left_ptr", theme ? theme->c_str() : nullptr, size));
}

Status PointerSession::clear_root_cursor() {
    take_x_error();
    XUndefineCursor(display_, root_);
    set_device_cursors(display_, root_, 0);
    free_kept_cursor(display_);
    if (auto error = check_errors()) return error_from_message("无法设置根窗口光标：" + *error);
    return {};
}

}  // namespace fw::platform::linux_
