#include "jobs/frame/start_checks.h"

#include "tool/output_safety.h"
#include "tool/path_helpers.h"
#include "tool/stream_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace yz::startChecks {

namespace {

QString absolute(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString tr(const char *text) {
    return QCoreApplication::translate("yz::startChecks", text);
}

// The name a check was given, in the interface's language.
QString shown(const QString &what) {
    return tr(what.toUtf8().constData());
}

// Why a file could not be written in a folder, from the error the system gave just then: the
// user's words for the usual causes, the system's own otherwise.
QString writeFailure(int error, const QString &systemText) {
    switch (error) {
    case EACCES:
    case EPERM:
        return tr("没有写入权限");
    case EROFS:
        return tr("磁盘只读");
    case ENOSPC:
    case EDQUOT:
        return tr("磁盘空间不足");
    default:
        return systemText;
    }
}

// The picture formats a watermark usually comes in, known by their first bytes (a BMP by its
// "BM" and a header size that fits).
bool knownPicture(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    static const QByteArray magics[] = {
        QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("GIF87a"),   QByteArray("GIF89a"),
        QByteArray("\xff\xd8\xff", 3),      QByteArray("II*\0", 4), QByteArray("MM\0*", 4),
    };
    for (const QByteArray &magic : magics)
        if (head.startsWith(magic))
            return true;
    if (head.startsWith("BM") && head.size() >= 16 && quint8(head.at(14)) >= 12 && head.at(6) == 0 &&
        head.at(7) == 0)
        return true;
    return head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

} // namespace

QString joined(const QStringList &problems) {
    return problems.join(u'\n');
}

QString writableFolder(const QString &folder, const QString &what) {
    const QString path = absolute(folder);
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return tr("%1“%2”不是文件夹。").arg(shown(what), path);

    // The folders the check makes, innermost first, to be removed again.
    QStringList made;
    QString existing = path;
    while (!QFileInfo::exists(existing)) {
        made.append(existing);
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    const auto removeMade = [&made] {
        for (const QString &dir : std::as_const(made))
            QDir().rmdir(dir);
    };
    errno = 0;
    if (!QDir().mkpath(path)) {
        const int error = errno;
        removeMade();
        const QFileInfo above(existing);
        if (above.exists() && !above.isDir())
            return tr("无法创建%1“%2”：“%3”不是文件夹。").arg(shown(what), path, existing);
        return tr("无法创建%1“%2”：%3。")
            .arg(shown(what), path, writeFailure(error == 0 ? EACCES : error, QString()));
    }

    // A few bytes, so a disk that is full already says so now.
    QFile probe(joinPath(path, QStringLiteral(".yanzhou-probe-%1").arg(QCoreApplication::applicationPid())));
    QString problem;
    errno = 0;
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        probe.write(QByteArray(4096, '\0')) != 4096 || !probe.flush()) {
        problem = tr("%1“%2”无法写入：%3。").arg(shown(what), path, writeFailure(errno, probe.errorString()));
    }
    probe.close();
    if (probe.exists())
        probe.remove();
    removeMade();
    return problem;
}

QString existingFile(const QString &path, const QString &what) {
    const QFileInfo info(path);
    if (!info.exists())
        return tr("%1“%2”不存在。").arg(shown(what), path);
    if (!info.isFile())
        return tr("%1“%2”不是文件。").arg(shown(what), path);
    if (!info.isReadable())
        return tr("%1“%2”无法读取：%3。").arg(shown(what), path, tr("没有读取权限"));
    return {};
}

QString imageFile(const QString &path, const QString &what, const QString &program) {
    if (const QString problem = existingFile(path, what); !problem.isEmpty())
        return problem;
    if (knownPicture(path) || !QFileInfo::exists(program))
        return {};
    // Any picture the tool finds will do, a cover picture too.
    const MediaFacts facts = readToolDescription(probeOutput(path, program));
    if (std::none_of(facts.streams.cbegin(), facts.streams.cend(),
                     [](const StreamFacts &s) { return s.kind == StreamFacts::Kind::Video; }))
        return tr("%1“%2”不是图片文件。").arg(shown(what), path);
    return {};
}

QString audioFile(const QString &path, const QString &what, const QString &program) {
    if (const QString problem = existingFile(path, what); !problem.isEmpty())
        return problem;
    if (!QFileInfo::exists(program))
        return {};
    if (!readToolDescription(probeOutput(path, program)).hasAudio())
        return tr("%1“%2”里没有声音。").arg(shown(what), path);
    return {};
}

} // namespace yz::startChecks
