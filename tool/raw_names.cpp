/*
 * Keeps a process-wide registry that maps the replacement-character text of undecodable path bytes
 * to those bytes. On systems other than Windows, it also links that text to the file through
 * numbered symlinks in a per-run temporary folder. pathForBytes fills the registry, and hasRawName
 * and openablePath look keys up in it. openablePath makes the folder on first need, after sweeping
 * folders of runs that are gone, and caches one link per key. removeRawNameLinks and the
 * registry's destructor delete the folder and forget the links but keep the recorded bytes.
 */
#include "tool/raw_names.h"

#include "tool/output_safety.h"
#include "tool/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace yz {

namespace {

const QString kFolderPrefix = QStringLiteral("yanzhou-names-");

struct Registry {
    QMutex mutex;
    QHash<QString, QByteArray> raw; // clean absolute text -> original bytes
    QHash<QString, QString> links;  // clean absolute text -> link made for it
    QString folder;                 // the private folder, once made
    int made = 0;

    ~Registry() { removeFolder(); }

    void removeFolder() {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        folder.clear();
        links.clear();
    }
};

Registry &registry() {
    static Registry r;
    return r;
}

QString keyOf(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void removeAbandonedRawNameFolders() {
    const QDir temp(QDir::tempPath());
    for (const QString &name : temp.entryList({kFolderPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The folder name's part after the prefix is what runIsGone judges.
        if (runIsGone(name.mid(kFolderPrefix.size())))
            QDir(temp.filePath(name)).removeRecursively();
    }
}

QString pathForBytes(const QByteArray &rawPath) {
    const QString text = QFile::decodeName(rawPath);
    // Bytes that survive decoding and re-encoding already name the file, so nothing is recorded.
    if (QFile::encodeName(text) == rawPath)
        return text;
    QByteArray absolute = rawPath;
#ifndef Q_OS_WIN
    // A relative target would be resolved from the link's folder, so the bytes are made absolute;
    // if getcwd fails they stay relative.
    if (!absolute.startsWith('/')) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            absolute = QByteArray(cwd) + '/' + absolute;
    }
#endif
    const QString key = keyOf(text);
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.raw.insert(key, absolute);
    return key;
}

bool hasRawName(const QString &path) {
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    return !r.raw.isEmpty() && r.raw.contains(keyOf(path));
}

QString openablePath(const QString &path) {
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    // With nothing recorded, the lookup and its key computation are skipped.
    if (r.raw.isEmpty() || path.isEmpty())
        return path;
    const QString key = keyOf(path);
    const auto raw = r.raw.constFind(key);
    if (raw == r.raw.constEnd())
        return path;
    if (const auto link = r.links.constFind(key); link != r.links.constEnd())
        return *link;
#ifdef Q_OS_WIN
    return path;
#else
    if (r.folder.isEmpty()) {
        removeAbandonedRawNameFolders();
        const QString folder = QDir::tempPath() + u'/' + kFolderPrefix + runTag();
        if (!QDir().mkpath(folder))
            return path;
        // Owner-only permissions keep other users out of the links.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        r.folder = folder;
    }
    // Named by a number with the file's extension: short whatever the original's length, and
    // the tool still sees the kind of file it is.
    const QString link = r.folder + u'/' + QString::number(++r.made) + fileExtension(key);
    // If the symlink cannot be made, the counter has still advanced and the unchanged path is
    // returned.
    if (::symlink(raw->constData(), QFile::encodeName(link).constData()) != 0)
        return path;
    r.links.insert(key, link);
    return link;
#endif
}

void removeRawNameLinks() {
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.removeFolder();
}

} // namespace yz
