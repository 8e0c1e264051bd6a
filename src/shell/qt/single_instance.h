// One instance per user session: the first instance listens on a local
// socket named after the user's home folder; a later launch connects, hands
// over its arguments and working folder, and ends.
#pragma once

#include <QLocalServer>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace fw::shell::qt {

class SingleInstance : public QObject {
public:
    using Handler = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

    explicit SingleInstance(QObject* parent = nullptr) : QObject(parent) {}

    // True when another instance took the hand-over (this process should
    // end); false when this process is now the only instance.
    bool hand_over_to_running(const std::vector<std::string>& args);
    // Starts listening for later launches.
    bool listen(Handler handler);

    static QString server_name();

private:
    QLocalServer* server_ = nullptr;
    Handler handler_;
};

}  // namespace fw::shell::qt
