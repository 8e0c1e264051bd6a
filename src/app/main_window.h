// The main window (label "main"): built hidden from the configuration's
// template without decorations or shadow, sized once to the monitor under the
// cursor, shown at the end of start-up; closing it only hides it. Also the
// handlers the shell calls later: tray menu, second launch, window events.
#pragma once

#include <memory>
#include <string>

#include "core/result.h"
#include "shell/shell.h"

namespace fw::app {

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kTrayTooltip = "FernWick · Vossel 预览";

// Builds the window from the template labelled "main" with decorations and
// shadow off and the main page's pop-up rule. Aborts when the configuration
// has no such template.
Result<std::shared_ptr<shell::Window>> create_main_window(shell::Shell& shell);

// The first geometry (see main_window_geometry.h). With no monitor at all the
// window keeps its size and nothing is set.
Status fit_main_window(shell::Shell& shell, shell::Window& window);

// Show, un-minimise, focus; errors ignored; nothing without a main window.
void show_main_window(shell::Shell& shell);

// A close request of "main" becomes hide while the desktop has a tray, whose
// "打开蕨芯小屋" brings the window back and whose "退出" ends the program.
// Without a tray nothing could, so the close ends the program with 0.
void on_main_window_event(shell::Shell& shell, shell::Window& window, shell::WindowEvent& event);

// "open" shows the main window; "exit" ends the process with 0.
void on_tray_menu_event(shell::Shell& shell, const std::string& id);

// A second launch brings the main window back; its arguments are not used.
void on_second_instance(shell::Shell& shell);

shell::TrayOptions tray_options(shell::Shell& shell);

}  // namespace fw::app
