/*
 * Passes each page call on to the window host, together with the window that the page lives in.
 */
#include "shell/qt/host_object.h"

#include "shell/qt/window_host.h"

namespace fw::shell::qt {

HostObject::HostObject(WindowHost& host, WebWindow& window, QObject* parent)
    : QObject(parent), host_(host), window_(window) {}

void HostObject::invoke(int id, const QString& name, const QString& args) { host_.page_call(window_, id, name, args); }

}  // namespace fw::shell::qt
