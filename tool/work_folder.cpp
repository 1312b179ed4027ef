#include "tool/work_folder.h"

#include "tool/run_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace yz {

namespace {

// An empty path or a root ("/", "C:/") is never a work folder.
bool acceptable(const QString &folder) {
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo info(folder);
    return !QDir(info.absoluteFilePath()).isRoot();
}

} // namespace

QString workFolder(const QString &name) {
    return runDirectory() + u'/' + name + u'/';
}

bool emptyWorkFolder(const QString &folder) {
    if (!acceptable(folder) || !QFileInfo(folder).isDir())
        return false;
    const QDir dir(folder);
    bool empty = true;
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        const QString path = file.absoluteFilePath();
        if (!QFile::moveToTrash(path) && !QFile::remove(path))
            empty = false;
    }
    return empty;
}

bool removeWorkFolder(const QString &folder) {
    if (!acceptable(folder))
        return false;
    QDir dir(folder);
    if (!dir.exists())
        return true;
    return dir.removeRecursively();
}

} // namespace yz
