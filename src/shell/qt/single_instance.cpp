#include "shell/qt/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include "core/bounded_json.h"

namespace fw::shell::qt {

QString SingleInstance::server_name() {
    const QByteArray home = QDir::homePath().toUtf8();
    return QStringLiteral("FernWick-") +
           QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16));
}

bool SingleInstance::hand_over_to_running(const std::vector<std::string>& args) {
    QJsonArray list;
    for (auto& a : args)
        list.append(QString::fromStdString(a));
    QJsonObject message{{QStringLiteral("args"), list}, {QStringLiteral("cwd"), QDir::currentPath()}};
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    // An instance that is ending (a quit, a kill on a slow machine) still
    // holds its socket for a moment: the connection is taken but never
    // answered, and it drops when that instance is gone. Such a hand-over
    // reached nobody, so this launch looks again and, with nobody
    // listening, becomes the instance itself.
    QElapsedTimer looking;
    looking.start();
    while (looking.elapsed() < kEndingInstanceMs) {
        QLocalSocket socket;
        socket.connectToServer(server_name());
        if (!socket.waitForConnected(1000)) return false;
        socket.write(line);
        socket.waitForBytesWritten(1000);
        // The running instance acknowledges, so the hand-over is done
        // before this process ends.
        QElapsedTimer waiting;
        waiting.start();
        while (socket.state() == QLocalSocket::ConnectedState && !socket.canReadLine() && waiting.elapsed() < kAnswerMs)
            socket.waitForReadyRead(100);
        if (socket.canReadLine()) {
            socket.disconnectFromServer();
            return true;
        }
        // Still connected with no answer: a running instance too busy to
        // answer yet, which reads the message when it gets to it.
        if (socket.state() == QLocalSocket::ConnectedState) {
            socket.disconnectFromServer();
            return true;
        }
    }
    return false;
}

bool SingleInstance::listen(Handler handler) {
    handler_ = std::move(handler);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(server_name())) {
        // A socket left behind by an instance that crashed.
        QLocalServer::removeServer(server_name());
        if (!server_->listen(server_name())) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine();
                socket->write("ok\n");
                socket->flush();
                // Read like every other JSON from outside; a message that is
                // none hands over no arguments, as before.
                const auto read =
                    core::parse_json_bounded(std::string_view(line.constData(), line.size()), core::JsonBounds{});
                const json message = read && read->is_object() ? *read : json::object();
                std::vector<std::string> args;
                if (auto list = message.find("args"); list != message.end() && list->is_array())
                    for (const json& v : *list)
                        args.push_back(v.is_string() ? v.get<std::string>() : std::string());
                auto cwd_member = message.find("cwd");
                const std::string cwd =
                    cwd_member != message.end() && cwd_member->is_string() ? cwd_member->get<std::string>() : "";
                if (handler_) handler_(args, cwd);
            });
        }
    });
    return true;
}

}  // namespace fw::shell::qt
