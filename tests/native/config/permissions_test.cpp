/*
 * Pins down which window label may run which builtin command, how builtin names map to their
 * values and back, what the version parser accepts, and what the assembled configuration contains.
 * The permission tests pass a command name and a label to check(), whose result carries an error
 * text on refusal. The tests share no state, so each builds what it needs and they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "app/config/app_config.h"
#include "core/version.h"

using namespace fw::app::config;

TEST(WindowPermissions, GrantExactlyTheTwoCapabilities) {
    Permissions permissions(default_capabilities());
    struct Case {
        const char* command;
        const char* label;
        bool allowed;
    };
    // Labels are compared exactly, so "Main" is refused where "main" passes. Being "main" is not
    // enough either: window.show and window.set_position are refused there, while the listed
    // close, minimize and dragging commands pass.
    const Case cases[] = {
        {"event.listen", "pet", true},
        {"event.unlisten", "pet", true},
        {"event.listen", "main", true},
        {"event.listen", "widget", true},
        {"event.listen", "snow", true},
        {"event.listen", "preview-0", false},
        {"event.listen", "Main", false},
        {"window.close", "main", true},
        {"window.minimize", "main", true},
        {"window.toggle_maximize", "main", true},
        {"window.is_maximized", "main", true},
        {"window.start_dragging", "main", true},
        {"window.close", "pet", false},
        {"window.minimize", "pet", false},
        {"window.start_dragging", "food", false},
        {"window.show", "main", false},
        {"window.hide", "main", false},
        {"window.set_position", "main", false},
        {"window.set_size", "pet", false},
        {"opener.open_url", "main", false},
        {"dialog.open", "main", false},
        {"autostart.enable", "main", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + c.label);
        auto status = permissions.check(c.command, c.label);
        EXPECT_EQ(status.has_value(), c.allowed);
        if (!c.allowed) {
            // The refusal names the command but not the window that asked.
            EXPECT_EQ(status.error(), std::string("Command ") + c.command + " not allowed by ACL");
        }
    }
}

TEST(WindowPermissions, AnUnknownBuiltinIsNotFound) {
    Permissions permissions(default_capabilities());
    // A name that is no builtin gets its own message, even from "main", so a misspelt command can
    // be told from a forbidden one.
    auto status = permissions.check("window.explode", "main");
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), "Command window.explode not found");
}

TEST(WindowPermissions, ApplicationCommandsAreNotBuiltins) {
    for (const char* name : {"report", "quit", "settings", "pet_control", "desktop_input"})
        EXPECT_FALSE(is_builtin_command_name(name)) << name;
    // Goes from value to name and back. If two commands shared a name, the lookup could return
    // only one of them and the other would fail here. A new command is covered once
    // all_builtin_commands() returns it.
    for (BuiltinCommand command : all_builtin_commands()) {
        auto name = builtin_command_name(command);
        EXPECT_TRUE(is_builtin_command_name(name)) << name;
        EXPECT_EQ(builtin_command_from_name(name), command);
    }
}

TEST(SemanticVersion, ParsesReleasesAndRefusesMalformedText) {
    auto v = parse_semantic_version("0.0.28");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->major, 0u);
    EXPECT_EQ(v->minor, 0u);
    EXPECT_EQ(v->patch, 28u);
    // The text between "-" and "+" becomes pre_release and the rest build, both without their
    // separator.
    auto pre = parse_semantic_version("1.2.3-beta.1+build.5");
    ASSERT_TRUE(pre.has_value());
    EXPECT_EQ(pre->pre_release, "beta.1");
    EXPECT_EQ(pre->build, "build.5");
    // Exactly three numbers are required. "01.2.3" fails for its leading zero, though a lone 0 is
    // fine; blanks are not trimmed, and a trailing "-" or "+" needs text after it.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", " 1.2.3", "1.2.3-", "1.2.3+", "1..3"})
        EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
}

TEST(AppConfig, AssemblesTheMainTemplateIdentityAndIcon) {
    auto config = context_thread_body();
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->identifier, "com.quillby.fernwick");
    EXPECT_EQ(config->version_text, fw::app_version());
    EXPECT_EQ(config->product_name, "FernWick");
    // Stops the test unless there is exactly one template, the "main" one looked up next.
    ASSERT_EQ(config->windows.size(), 1u);
    const WindowTemplate* main = config->find_window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->url, "index.html");
    EXPECT_EQ(main->title, "FernWick");
    EXPECT_EQ(main->width, 1360);
    EXPECT_EQ(main->height, 880);
    // The template describes a window that is neither shown nor created at start.
    EXPECT_FALSE(main->visible);
    EXPECT_FALSE(main->create_at_start);
    EXPECT_TRUE(main->center);
    EXPECT_TRUE(main->decorations);
    EXPECT_FALSE(main->drag_drop_enabled);
    // A label known to the permission rules need not have a template; the lookup then gives a null
    // pointer.
    EXPECT_EQ(config->find_window("pet"), nullptr);
    EXPECT_TRUE(config->updater.public_key.empty());
    EXPECT_TRUE(config->updater.endpoints.empty());
    auto icon = config->default_window_icon();
    ASSERT_TRUE(icon.has_value());
    // These four bytes open every PNG file, so the icon is held as encoded image data, not raw
    // pixels.
    EXPECT_TRUE(icon->starts_with("\x89PNG"));
    // The configuration carries its own permissions, which give the same refusal as the table
    // above.
    EXPECT_FALSE(config->permissions.check("window.close", "pet").has_value());
}
