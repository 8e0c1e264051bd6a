// The windows Qt draws itself (file dialogs, message boxes, the standard
// buttons) speak the pages' language: Qt's own translations for it are
// loaded at start-up from Qt's translation folder.
#pragma once

class QCoreApplication;

namespace fw::shell::qt {

// The pages are written in Simplified Chinese.
inline constexpr const char* kInterfaceLocale = "zh_CN";

// Installs Qt's translation of its own texts for kInterfaceLocale. A missing
// or unreadable catalogue leaves Qt's English and writes one line to the
// error stream; the start goes on.
void load_qt_translations(QCoreApplication& app);

}  // namespace fw::shell::qt
