#include "shell/qt/host_object.h"

#include "shell/qt/qt_shell.h"
#include "shell/qt/web_window.h"

namespace fw::shell::qt {

HostObject::HostObject(WebWindow& window, QObject* parent) : QObject(parent), window_(window) {}

void HostObject::invoke(int id, const QString& name, const QString& args) {
    window_.shell().page_call(window_, id, name, args);
}

}  // namespace fw::shell::qt
