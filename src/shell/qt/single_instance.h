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
    // end); false when there is none, or the one there ended meanwhile.
    bool hand_over_to_running(const std::vector<std::string>& args);
    // Starts listening for later launches.
    bool listen(Handler handler);

    static QString server_name();

private:
    // How long a running instance has to answer a hand-over, and how long
    // a launch waits for an ending one to be gone.
    static constexpr qint64 kAnswerMs = 10000;
    static constexpr qint64 kEndingInstanceMs = 20000;

    QLocalServer* server_ = nullptr;
    Handler handler_;
};

}  // namespace fw::shell::qt
