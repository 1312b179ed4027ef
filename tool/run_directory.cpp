#include "tool/run_directory.h"

#include "tool/output_safety.h"
#include "tool/path_helpers.h"
#include "tool/stream_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace yz {

namespace {

QMutex &lock() {
    static QMutex m;
    return m;
}

QString &overridden() {
    static QString folder;
    return folder;
}

QString stripTrailingSeparator(QString folder) {
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

// An installed program's folder: writable for root, but no place for settings and work files.
bool isSystemFolder(const QString &folder) {
    QStringList system = {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                          QStringLiteral("/bin")};
#ifdef YANZHOU_INSTALL_BINDIR
    system << QStringLiteral(YANZHOU_INSTALL_BINDIR);
#endif
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const QString &candidate : system) {
        if (!canonical.isEmpty() && canonical == QFileInfo(candidate).canonicalFilePath())
            return true;
    }
    return false;
}

QString defaultRunDirectory() {
    const QString env = qEnvironmentVariable("YANZHOU_RUN_DIR");
    if (!env.isEmpty())
        return stripTrailingSeparator(QDir(env).absolutePath());
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable() && !isSystemFolder(exeDir))
        return exeDir;
    return perUserRunDirectory();
}

} // namespace

QString perUserRunDirectory() {
    // One folder for the window and the command line, so that both read the same settings.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return QDir::homePath() + QStringLiteral("/.yanzhou");
    return stripTrailingSeparator(data) + QStringLiteral("/yanzhou");
}

QString runDirectory() {
    QMutexLocker locker(&lock());
    if (!overridden().isEmpty())
        return overridden();
    // Before the application object exists the executable's folder is unknown; the
    // fallback answer must not stick once it is known.
    if (!QCoreApplication::instance() && qEnvironmentVariableIsEmpty("YANZHOU_RUN_DIR"))
        return defaultRunDirectory();
    overridden() = defaultRunDirectory();
    return overridden();
}

void setRunDirectory(const QString &folder) {
    QMutexLocker locker(&lock());
    overridden() = stripTrailingSeparator(QDir(folder).absolutePath());
}

QString toolPath() {
#ifdef Q_OS_WIN
    return runDirectory() + QStringLiteral("/bin/ffmpeg.exe");
#else
    return runDirectory() + QStringLiteral("/bin/ffmpeg");
#endif
}

QString settingsPath() {
    return runDirectory() + QStringLiteral("/data/qvconfig.ini");
}

QString defaultOutputFolder() {
    const QString name = QCoreApplication::translate("yz::RunDirectory", "新媒体");
    const QString run = runDirectory();
    if (samePath(run, perUserRunDirectory())) {
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        if (!videos.isEmpty())
            return stripTrailingSeparator(videos) + u'/' + name;
    }
    return run + u'/' + name;
}

bool linkToolFromSystemPath() {
    const QString target = toolPath();
    // ffprobe, which reads the streams of a file, belongs beside the tool.
    if (QFileInfo::exists(target)) {
        if (probeProgramFor(target).isEmpty())
            linkProbeFromSystemPath(target);
        return true;
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (found.isEmpty())
        return false;
    // A link left dangling by a removed ffmpeg would make exists() false but block the new link.
    QFile::remove(target);
    ensureFolder(parentFolder(target));
    const QString resolved = QFileInfo(found).canonicalFilePath();
    if (!QFile::link(resolved.isEmpty() ? found : resolved, target))
        QFile::copy(found, target);
    if (probeProgramFor(target).isEmpty())
        linkProbeFromSystemPath(target);
    return QFileInfo::exists(target);
}

} // namespace yz
