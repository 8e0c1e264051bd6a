// The X11 cursor calls against a private X server: the scheme in a registry
// becomes FernWick's Xcursor theme and the session's (resources, XSETTINGS of
// a settings manager played by the test, the root window's cursor as XFIXES
// reports it), the size follows, the user's own settings come back, and a
// failed step leaves what was in force.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status
#undef None
#undef Bool

#include <gtest/gtest.h>
#include <png.h>

#include "cursor/fixtures.h"
#include "platform/cursor/scheme.h"
#include "platform/linux/cursor_calls.h"
#include "platform/linux/x11_pointer_session.h"
#include "platform/linux/xcursor_theme.h"
#include "storage/scratch.h"
#include "support/fake_registry.h"
#include "support/hostile_input.h"
#include "support/xvfb.h"

namespace fw::platform::linux_ {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FakeRegistry;
using test::Scratch;

// --- the text of resources and XSETTINGS ---

TEST(PointerSessionText, ResourcesAreSetReplacedAndRemovedLineByLine) {
    // Separators and spacing differ on purpose: a lookup drops the blanks around the value, so "
    // Adwaita " reads as "Adwaita". The comment line holds a colon too, yet must not be taken for
    // a resource.
    std::string text = "Xft.dpi:\t96\n! a comment: here\nXcursor.theme:  Adwaita \n*background:\tgrey\n";
    EXPECT_EQ(resource_value(text, "Xcursor.theme"), "Adwaita");
    EXPECT_EQ(resource_value(text, "Xcursor.size"), std::nullopt);
    EXPECT_EQ(resource_value(text, "! a comment"), std::nullopt);
    EXPECT_EQ(with_resource(text, "Xcursor.theme", "FernWick"),
              "Xft.dpi:\t96\n! a comment: here\nXcursor.theme:\tFernWick\n*background:\tgrey\n");
    // A resource that is not there yet goes to the end, while one that exists is replaced on its
    // own line, so unrelated lines keep their order and spacing.
    EXPECT_EQ(with_resource(text, "Xcursor.size", "48"), text + "Xcursor.size:\t48\n");
    EXPECT_EQ(with_resource(text, "Xcursor.theme", std::nullopt),
              "Xft.dpi:\t96\n! a comment: here\n*background:\tgrey\n");
    EXPECT_EQ(with_resource("", "Xcursor.theme", "FernWick"), "Xcursor.theme:\tFernWick\n");
    // The last line may lack its newline. The rewritten line still ends with one, so a later
    // append cannot run into it.
    EXPECT_EQ(with_resource("Xcursor.theme:\ta", "Xcursor.theme", "b"), "Xcursor.theme:\tb\n");
}

// Holds a setting of each of the three types, with serials 1 to 5 that all lie below the overall
// serial of 7. A serial above 7 after an edit therefore proves that the setting was marked as
// changed.
XSettings sample_settings(bool msb) {
    XSettings s;
    s.msb_first = msb;
    s.serial = 7;
    s.settings = {{XSetting::String, "Net/ThemeName", 3, 0, "Plain", {}},
                  {XSetting::Integer, "Gtk/CursorThemeSize", 5, 24, "", {}},
                  {XSetting::Colour, "Gtk/ColorX", 1, 0, "", {1, 2, 3, 65535}},
                  {XSetting::String, "Gtk/CursorThemeName", 2, 0, "Adwaita", {}}};
    return s;
}

TEST(PointerSessionText, XSettingsSurviveARoundTripInEitherByteOrder) {
    for (bool msb : {false, true}) {
        SCOPED_TRACE(msb);
        XSettings s = sample_settings(msb);
        auto bytes = encode_xsettings(s);
        // The first byte tells the reader the byte order of all numbers that follow: 1 for most
        // significant byte first, 0 for least.
        EXPECT_EQ(bytes[0], msb ? 1 : 0);
        EXPECT_EQ(bytes.size() % 4, 0u);
        auto back = parse_xsettings(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->serial, 7u);
        ASSERT_EQ(back->settings.size(), 4u);
        EXPECT_EQ(back->find("Net/ThemeName")->text, "Plain");
        EXPECT_EQ(back->find("Gtk/CursorThemeSize")->number, 24);
        EXPECT_EQ(back->find("Gtk/ColorX")->colour[3], 65535);
        EXPECT_EQ(back->find("Gtk/CursorThemeName")->serial, 2u);

        // One setting is changed and one removed, nullopt meaning removal. After the next round
        // trip the changed one and the whole property must carry serials above 7, since clients
        // compare serials to notice changes, while the untouched Net/ThemeName keeps its 3.
        back->set_text("Gtk/CursorThemeName", "FernWick");
        back->set_number("Gtk/CursorThemeSize", std::nullopt);
        auto again = parse_xsettings(encode_xsettings(*back));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->find("Gtk/CursorThemeName")->text, "FernWick");
        EXPECT_GT(again->find("Gtk/CursorThemeName")->serial, 7u);
        EXPECT_GT(again->serial, 7u);
        EXPECT_EQ(again->find("Gtk/CursorThemeSize"), nullptr);
        EXPECT_EQ(again->find("Net/ThemeName")->serial, 3u);
    }
    auto bytes = encode_xsettings(sample_settings(false));
    // With the settings written in list order the last value is "Adwaita", seven bytes and one of
    // padding, so losing three bytes cuts into the text and not just the padding.
    bytes.resize(bytes.size() - 3);
    EXPECT_FALSE(parse_xsettings(bytes)) << "a truncated property";
}

// --- the session ---

std::filesystem::path solid_png(const Scratch& dir, const std::string& name, int size, std::uint32_t rgb) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Storing into a byte keeps the low eight bits, so 0xE02040 becomes E0, 20, 40. Alpha is
        // always 255, which is why the tests expect the colour back as 0xFFE02040.
        pixels[i] = rgb >> 16, pixels[i + 1] = rgb >> 8, pixels[i + 2] = rgb, pixels[i + 3] = 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = size;
    image.height = size;
    image.format = PNG_FORMAT_RGBA;
    auto file = dir / (name + ".png");
    // A row stride of 0 tells libpng that the rows are packed without gaps. EXPECT is used because
    // ASSERT returns without a value and cannot stand in a function that returns one.
    EXPECT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr));
    return file;
}

// The source picture is always 32 by 32 and the hotspot is given in its pixels. Tests that ask for
// another size expect the hotspot scaled from there.
fs::path icotool_cursor(const Scratch& dir, const std::string& name, std::uint32_t rgb, int x, int y) {
    auto png = solid_png(dir, name, 32, rgb);
    auto cur = dir / (name + ".cur");
    test::run_tool("icotool -c --cursor -X " + std::to_string(x) + " -Y " + std::to_string(y) + " -o " +
                   test::quoted(cur) + " " + test::quoted(png));
    return cur;
}

// Every test gets its own X server, scratch folder and registry, so root window properties cannot
// leak from one test to the next. TearDown closes the connection before the members are destroyed,
// while the server is still running.
struct XFixture : ::testing::Test {
    test::Xvfb xvfb;
    Scratch dir;
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    Display* display = nullptr;
    Window root = 0;

    void SetUp() override {
        ASSERT_TRUE(xvfb.ok());
        display = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(display, nullptr);
        root = DefaultRootWindow(display);
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    // Hands the calls the name of the private server, not the open connection: they connect by
    // themselves, and the test looks at the outcome through its own display.
    X11CursorCalls::Places places() const {
        return {xvfb.display(), ThemeFolders{dir / "data" / "icons", dir / "home" / ".icons"}};
    }
    ThemeFolders folders() const { return places().folders; }

    // Without a file the role's value stays in the registry but names nothing, which is how the
    // tests return to the default scheme.
    void set_role(const std::string& role, const std::optional<fs::path>& file) {
        if (file)
            registry->set(cursor::kCursorsKey, role, registry_string(file->string()));
        else
            registry->set(cursor::kCursorsKey, role, registry_string(""));
    }

    std::string resources() {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        // The length is counted in units of 32 bits, so 1 << 20 allows 4 MiB in one read. When the
        // property does not exist data stays null and the result is an empty string.
        XGetWindowProperty(display, root, XA_RESOURCE_MANAGER, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                           &items, &after, &data);
        std::string out = data ? std::string(reinterpret_cast<char*>(data), items) : "";
        if (data) XFree(data);
        return out;
    }
    void set_resources(const std::string& text) {
        XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        // Xlib buffers requests. Without the sync, the calls' own connection could read the
        // property before this change has reached the server.
        XSync(display, False);
    }

    // All fields stay zero when the probe cannot be started or prints no JSON object, so a check
    // for an expected size or colour then fails.
    struct Shown {
        int width = 0, height = 0, xhot = 0, yhot = 0;
        std::uint32_t centre = 0;
    };
    // What the pointer shows now (it rests over the root window), as the
    // probe built with the tests reads it through XFIXES.
    Shown shown() {
        std::string command = "DISPLAY=" + xvfb.display() + " " + FW_BUILD_DIR + "/fernwick_cursor_probe";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return {};
        std::string text;
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        pclose(pipe);
        // Parsing is told not to throw, so broken output gives a discarded value, which the object
        // check below turns into an empty Shown.
        json image = json::parse(text, nullptr, false);
        if (!image.is_object()) return {};
        Shown s;
        s.width = image["width"];
        s.height = image["height"];
        s.xhot = image["xhot"];
        s.yhot = image["yhot"];
        // Pixels lie row by row. For a 32 by 32 picture this is 16 * 32 + 16 = 528, well inside
        // the shape and away from its edges.
        s.centre = image["pixels"][(s.height / 2) * s.width + s.width / 2];
        return s;
    }
};

TEST_F(XFixture, TheSchemeBecomesTheSessionsThemeAndTheUsersOwnComesBack) {
    set_resources("Xft.dpi:\t96\nXcursor.theme:\tAdwaita\n");
    auto arrow = icotool_cursor(dir, "arrow", 0xE02040, 3, 4);
    auto hand = icotool_cursor(dir, "hand", 0x20C040, 9, 1);
    set_role("Arrow", arrow);
    set_role("Hand", hand);
    set_role("Wait", dir / "gone.cur");  // a file that is not there falls back
    // The calls are built after the user's resources are in place. Nothing has been applied yet,
    // so the user's theme is read from the session itself.
    X11CursorCalls calls(registry, places());
    EXPECT_EQ(calls.own_pointer_theme()["Xcursor.theme"], "Adwaita");

    ASSERT_TRUE(calls.reload_cursors()) << calls.last_error();
    // The theme line is replaced where it stood and the size, which the user had not set, is added
    // at the end.
    EXPECT_EQ(resources(), "Xft.dpi:\t96\nXcursor.theme:\tFernWick\nXcursor.size:\t32\n")
        << "a scheme without a size of its own is at the standard size";
    fs::path cursors = folders().theme() / "cursors";
    auto left_ptr = read_xcursor_file(cursors / "left_ptr", 32);
    ASSERT_TRUE(left_ptr) << left_ptr.error();
    ASSERT_EQ(left_ptr->size(), 1u);
    EXPECT_EQ((*left_ptr)[0].width, 32);
    EXPECT_EQ((*left_ptr)[0].xhot, 3);
    EXPECT_EQ((*left_ptr)[0].yhot, 4);
    EXPECT_EQ((*left_ptr)[0].pixels[100], 0xFFE02040u);
    // Only the main name of a role is a real file and the other names link to it: "default" leads
    // to Arrow's left_ptr, "pointer" to Hand's hand2.
    EXPECT_EQ(fs::read_symlink(cursors / "default"), "left_ptr");
    EXPECT_EQ(fs::read_symlink(cursors / "pointer"), "hand2");
    EXPECT_TRUE(fs::is_regular_file(cursors / "hand2"));
    EXPECT_FALSE(fs::exists(cursors / "watch")) << "Wait comes from the inherited theme";
    std::ifstream index(folders().theme() / "index.theme");
    std::string text((std::istreambuf_iterator<char>(index)), {});
    // The user's own theme is named as parent, so shapes the scheme does not supply, such as Wait
    // here, keep the look they had.
    EXPECT_NE(text.find("\nInherits=Adwaita\n"), std::string::npos) << text;
    EXPECT_EQ(fs::read_symlink(folders().legacy / "FernWick"), folders().theme());
    Shown enabled = shown();
    EXPECT_EQ(enabled.width, 32);
    EXPECT_EQ(enabled.xhot, 3);
    EXPECT_EQ(enabled.yhot, 4);
    EXPECT_EQ(enabled.centre, 0xFFE02040u);
    // What FernWick changed is recorded as the user's own, never its own theme.
    EXPECT_EQ(calls.own_pointer_theme()["Xcursor.theme"], "Adwaita");

    // A new size draws the theme again, not just the resource: from 32 to 64 everything doubles,
    // so the hotspot's x goes from 3 to 6.
    ASSERT_TRUE(calls.set_pointer_size(64));
    EXPECT_EQ(resource_value(resources(), "Xcursor.size"), "64");
    auto large = read_xcursor_file(cursors / "left_ptr", 64);
    ASSERT_TRUE(large);
    EXPECT_EQ((*large)[0].width, 64);
    EXPECT_EQ((*large)[0].xhot, 6);
    Shown bigger = shown();
    EXPECT_EQ(bigger.width, 64);
    EXPECT_EQ(bigger.centre, 0xFFE02040u);

    // The default scheme names no file: the user's theme and size come back.
    set_role("Arrow", std::nullopt);
    set_role("Hand", std::nullopt);
    set_role("Wait", std::nullopt);
    ASSERT_TRUE(calls.reload_cursors()) << calls.last_error();
    // The size line disappears instead of going back to some default, because the user had none
    // before FernWick added it.
    EXPECT_EQ(resources(), "Xft.dpi:\t96\nXcursor.theme:\tAdwaita\n");
    EXPECT_FALSE(fs::exists(folders().theme()));
    // symlink_status looks at the link itself. A plain exists would follow it and also say false
    // for a dangling link left behind, as the theme folder is already gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folders().legacy / "FernWick")));
    // Once the user's settings are back the record must go, or a later enable would take these old
    // values for the user's current ones.
    EXPECT_FALSE(registry->get(kPointerRecordKey, kPointerRecordValue));
    Shown after = shown();
    EXPECT_NE(after.centre, 0xFFE02040u);
    EXPECT_NE(after.width, 64);
}

TEST_F(XFixture, ASettingsManagersCursorThemeAndSizeFollowAndComeBack) {
    // The test plays the settings manager: it owns the selection and the property.
    Window manager = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    Atom selection = XInternAtom(display, "_XSETTINGS_S0", False);
    Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    // The calls find the manager through the owner of this selection and then read the property on
    // the owner's window. Both have to reach the server before the first reload, hence the XSync
    // below.
    XSetSelectionOwner(display, selection, manager, CurrentTime);
    auto initial = encode_xsettings(sample_settings(false));
    XChangeProperty(display, manager, property, property, 8, PropModeReplace, initial.data(),
                    static_cast<int>(initial.size()));
    XSync(display, False);
    // Reads the property afresh on each call, because the calls under test replace it from another
    // connection.
    auto settings = [&] {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, manager, property, 0, 1 << 20, False, AnyPropertyType, &type, &format, &items,
                           &after, &data);
        std::vector<std::uint8_t> bytes(data, data + items);
        if (data) XFree(data);
        return *parse_xsettings(bytes);
    };

    set_role("Arrow", icotool_cursor(dir, "arrow", 0x4060E0, 0, 0));
    X11CursorCalls calls(registry, places());
    ASSERT_TRUE(calls.reload_cursors()) << calls.last_error();
    auto on = settings();
    EXPECT_EQ(on.find("Gtk/CursorThemeName")->text, "FernWick");
    EXPECT_EQ(on.find("Gtk/CursorThemeSize")->number, 32) << "the scheme's standard size";
    // The property is rewritten as a whole, so settings that have nothing to do with the cursor
    // must be carried over.
    EXPECT_EQ(on.find("Net/ThemeName")->text, "Plain");
    EXPECT_GT(on.serial, 7u);
    std::ifstream index(folders().theme() / "index.theme");
    std::string text((std::istreambuf_iterator<char>(index)), {});
    EXPECT_NE(text.find("\nInherits=Adwaita\n"), std::string::npos) << "the manager's theme, no resource set";

    ASSERT_TRUE(calls.set_pointer_size(48));
    EXPECT_EQ(settings().find("Gtk/CursorThemeSize")->number, 48);

    // A size the scheme keeps is the session's again on the next reload.
    registry->set(cursor::kCursorsKey, "CursorBaseSize", registry_dword(56));
    // The size of 48 set above gives way to the scheme's CursorBaseSize of 56, in the manager's
    // settings, the resources and the cursor on screen alike.
    ASSERT_TRUE(calls.reload_cursors()) << calls.last_error();
    EXPECT_EQ(settings().find("Gtk/CursorThemeSize")->number, 56);
    EXPECT_EQ(resource_value(resources(), "Xcursor.size"), "56");
    EXPECT_EQ(shown().width, 56);

    set_role("Arrow", std::nullopt);
    ASSERT_TRUE(calls.reload_cursors()) << calls.last_error();
    auto off = settings();
    EXPECT_EQ(off.find("Gtk/CursorThemeName")->text, "Adwaita");
    // The size went through 32, 48 and 56, yet 24 comes back: the value kept is the one from
    // before the first change, and later changes do not overwrite it.
    EXPECT_EQ(off.find("Gtk/CursorThemeSize")->number, 24);
    // There were no cursor resources at the start, so giving back means removing them, unlike the
    // manager's settings, which had values.
    EXPECT_EQ(resource_value(resources(), "Xcursor.theme"), std::nullopt);
    EXPECT_EQ(resource_value(resources(), "Xcursor.size"), std::nullopt);
}

TEST_F(XFixture, AFailedReloadLeavesTheThemeInForce) {
    set_resources("Xcursor.theme:\tAdwaita\n");
    auto good = icotool_cursor(dir, "good", 0x10A0A0, 1, 1);
    set_role("Arrow", good);
    X11CursorCalls calls(registry, places());
    ASSERT_TRUE(calls.reload_cursors()) << calls.last_error();
    Shown in_force = shown();
    std::string resources_in_force = resources();
    // The record is compared later because a failed reload must not touch it either: it is what a
    // later switch back to the user's theme relies on.
    auto record = registry->get(kPointerRecordKey, kPointerRecordValue);

    // A cursor file with a valid header and a broken picture.
    Bytes broken = test::read_bytes(good);
    // The file header takes 6 bytes and its one directory entry 16, so 60 bytes keep both whole
    // and cut the picture off near its start.
    broken.resize(60);
    test::write_bytes(dir / "broken.cur", broken);
    set_role("Arrow", dir / "broken.cur");
    // Help has a usable picture, so a reload that put files in place one by one would leave its
    // question_arrow behind. The check near the end proves that the scheme is taken whole or not
    // at all.
    set_role("Help", good);
    EXPECT_FALSE(calls.reload_cursors());
    EXPECT_NE(calls.last_error().find("光标图像无效"), std::string::npos) << calls.last_error();

    // An icon folder that cannot be written.
    set_role("Arrow", good);
    fs::rename(folders().icons, dir / "icons-aside");
    // A plain file where the folder belongs makes the write fail even for root, whom permission
    // bits would not stop.
    test::write_bytes(folders().icons, {1});
    EXPECT_FALSE(calls.reload_cursors());
    // Resizing writes the theme's pictures again, so it needs the folder just as a reload does.
    EXPECT_FALSE(calls.set_pointer_size(64));
    fs::remove(folders().icons);
    // The theme in force was moved aside with its folder, so it has to return before the checks
    // below can read it.
    fs::rename(dir / "icons-aside", folders().icons);

    EXPECT_EQ(resources(), resources_in_force);
    EXPECT_EQ(registry->get(kPointerRecordKey, kPointerRecordValue), record);
    auto left_ptr = read_xcursor_file(folders().theme() / "cursors" / "left_ptr", 32);
    ASSERT_TRUE(left_ptr);
    EXPECT_EQ((*left_ptr)[0].pixels[0], 0xFF10A0A0u);
    EXPECT_FALSE(fs::exists(folders().theme() / "cursors" / "question_arrow"));
    Shown still = shown();
    EXPECT_EQ(still.centre, in_force.centre);
    EXPECT_EQ(still.width, in_force.width);
    for (const auto& entry : fs::directory_iterator(folders().icons))
        EXPECT_EQ(entry.path().filename(), "FernWick") << "no staging folder is left";
}

TEST_F(XFixture, ThePointerThemeHandedBackIsTheOneGivenBack) {
    set_resources("Xcursor.theme:\tAdwaita\nXcursor.size:\t24\n");
    set_role("Arrow", icotool_cursor(dir, "arrow", 0x808080, 0, 0));
    X11CursorCalls calls(registry, places());
    ASSERT_TRUE(calls.reload_cursors());
    // Replaces what will be given back: the session started with Adwaita at 24, but hicolor at 40
    // is what returns at the end. A null field stands for a setting the user did not have.
    calls.keep_pointer_theme({{"Xcursor.theme", "hicolor"},
                              {"Xcursor.size", "40"},
                              {"Gtk/CursorThemeName", nullptr},
                              {"Gtk/CursorThemeSize", nullptr}});
    calls.keep_pointer_theme("not a record");  // ignored
    // A name that would add lines to the resources is no record either.
    calls.keep_pointer_theme({{"Xcursor.theme", "x\nXft.dpi:\t1"},
                              {"Xcursor.size", nullptr},
                              {"Gtk/CursorThemeName", nullptr},
                              {"Gtk/CursorThemeSize", nullptr}});
    set_role("Arrow", std::nullopt);
    ASSERT_TRUE(calls.reload_cursors());
    EXPECT_EQ(resources(), "Xcursor.theme:\thicolor\nXcursor.size:\t40\n");
}

// The stored record is text inside a registry value, which the registry
// file's own bound does not look into: nested far too deep or past its size
// bound it is no record, and the session's own settings stand in for it.
TEST_F(XFixture, AStoredRecordTooDeepOrTooLargeIsNoRecord) {
    set_resources("Xcursor.theme:\tAdwaita\nXcursor.size:\t24\n");
    X11CursorCalls calls(registry, places());
    // No record is stored yet, so this is what the session itself holds, and it is the answer
    // expected again for each bad record below.
    const json own = calls.own_pointer_theme();
    ASSERT_EQ(own["Xcursor.theme"], "Adwaita");
    const json record = {{"Xcursor.theme", "hicolor"},
                         {"Xcursor.size", "40"},
                         {"Gtk/CursorThemeName", nullptr},
                         {"Gtk/CursorThemeSize", nullptr}};
    registry->set(kPointerRecordKey, kPointerRecordValue, registry_string(record.dump()));
    // A readable record wins over the session: hicolor is reported although the resources still
    // say Adwaita.
    EXPECT_EQ(calls.own_pointer_theme(), record);
    std::string deep = record.dump();
    // Goes in just before the closing brace, so the four good fields stay in front and only the
    // nesting of the added one can be the reason for refusal.
    deep.insert(deep.size() - 1, R"(,"x":)" + fw::testing::nested_arrays(100'000));
    // Trailing spaces are legal in JSON, so this text would parse to the very same record, and its
    // size alone rules it out.
    std::string padded = record.dump() + std::string(70'000, ' ');
    for (const std::string& text : {deep, padded}) {
        registry->set(kPointerRecordKey, kPointerRecordValue, registry_string(text));
        EXPECT_EQ(calls.own_pointer_theme(), own) << text.size();
    }
}

TEST(X11CursorCalls, WithoutAnXServerTheCallsFail) {
    Scratch dir;
    auto registry = std::make_shared<FakeRegistry>();
    registry->set(cursor::kCursorsKey, "Arrow", registry_string((dir / "a.cur").string()));
    X11CursorCalls calls(registry, {":9731", ThemeFolders{dir / "icons", dir / ".icons"}});
    EXPECT_FALSE(calls.reload_cursors());
    // The error names the display and not the cursor file, which does not exist either: without a
    // connection the reload ends there, and the last check shows that no icon folder was made.
    EXPECT_EQ(calls.last_error(), "无法连接 X 显示：:9731");
    auto size = calls.set_pointer_size(48);
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error(), "无法连接 X 显示：:9731");
    // With no session to ask and no stored record there is nothing to report, so the answer is
    // null and not an object of null fields.
    EXPECT_TRUE(calls.own_pointer_theme().is_null());
    EXPECT_FALSE(fs::exists(dir / "icons"));
}

}  // namespace
}  // namespace fw::platform::linux_
