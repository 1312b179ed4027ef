#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace yz {

/// Keeps one window per user and run directory. The first start listens on a local socket
/// named after both; a later start hands its command line's paths to it and ends, and the
/// first one raises its window and takes the paths.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    /// The socket's name for this user and run directory.
    static QString keyFor(const QString &runDirectory);

    explicit SingleInstance(QString key, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// Hands the paths (made absolute against the current folder) to a running instance;
    /// true when one took them, false when none runs. Waits at most `timeoutMs`.
    bool sendToRunning(const QStringList &paths, int timeoutMs = 3000) const;

    /// Becomes the running instance: sendToRunning() of later starts reaches activated().
    /// Returns false when another instance holds the name (it started meanwhile).
    bool listen();

    const QString &key() const { return m_key; }

Q_SIGNALS:
    /// A later start asked for the window, with the absolute paths of its command line.
    void activated(const QStringList &paths);

private:
    void onConnection();

    QString m_key;
    QLocalServer *m_server = nullptr;
};

} // namespace yz
