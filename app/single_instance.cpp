#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace yz {

namespace {

// A request is one QDataStream block: this tag, then the list of paths. The answer is the tag.
const QString kTag = QStringLiteral("yanzhou-activate-1");

} // namespace

QString SingleInstance::keyFor(const QString &runDirectory) {
    // The user id keeps users apart in the shared socket folder; the hash keeps the name
    // short whatever the folder's length and characters.
    const QByteArray folder = QDir::cleanPath(QDir(runDirectory).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("yanzhou-%1-%2")
        .arg(static_cast<qulonglong>(::getuid()))
        .arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(QString key, QObject *parent) : QObject(parent), m_key(std::move(key)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::sendToRunning(const QStringList &paths, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QStringList absolute;
    for (const QString &path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out << kTag << absolute;
    socket.write(block);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer tells that the running instance read the whole request; a server that
    // hangs up without it (a dying instance) does not count as taken.
    QDataStream in(&socket);
    for (;;) {
        in.startTransaction();
        QString answer;
        in >> answer;
        if (in.commitTransaction())
            return answer == kTag;
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
}

bool SingleInstance::listen() {
    if (m_server)
        return true;
    // A live instance answers; a name nobody answers on is a socket file left by one that
    // crashed, which is removed. The socket keeps the default options: with any other, Qt
    // renames its socket over an existing one and would take the name from a live instance.
    // The file's permissions (umask) keep other users from connecting.
    {
        QLocalSocket probe;
        probe.connectToServer(m_key);
        if (probe.waitForConnected(1000))
            return false;
    }
    QLocalServer::removeServer(m_key);
    auto *server = new QLocalServer(this);
    if (!server->listen(m_key)) {
        delete server; // another start took the name in between
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

void SingleInstance::onConnection() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QString tag;
            QStringList paths;
            in >> tag >> paths;
            if (!in.commitTransaction())
                return; // the rest of the block is still on its way
            if (tag != kTag) {
                socket->abort();
                return;
            }
            QByteArray block;
            QDataStream out(&block, QIODevice::WriteOnly);
            out << kTag;
            socket->write(block);
            socket->flush();
            Q_EMIT activated(paths);
        });
    }
}

} // namespace yz
