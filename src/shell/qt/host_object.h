// The object each web view's page reaches over its web channel
// ("fernwickHost"): calls come in through invoke, answers and events go out
// through the signals. The label is the view's own.
#pragma once

#include <QObject>
#include <QString>

#include <set>
#include <string>

namespace fw::shell::qt {

class WebWindow;
class WindowHost;

class HostObject : public QObject {
    Q_OBJECT
public:
    HostObject(WindowHost& host, WebWindow& window, QObject* parent);

    bool listens(const std::string& event) const { return listening_.contains(event); }
    void listen(const std::string& event) { listening_.insert(event); }
    void unlisten(const std::string& event) { listening_.erase(event); }

public Q_SLOTS:
    void invoke(int id, const QString& name, const QString& args);

Q_SIGNALS:
    void reply(int id, bool ok, const QString& payload);
    void event(const QString& name, const QString& payload);
    // Several events in one message: [["name",payload],...], in order.
    void events(const QString& joined);

private:
    WindowHost& host_;
    WebWindow& window_;
    std::set<std::string> listening_;
};

}  // namespace fw::shell::qt
