#include "lists/folder_scan.h"

#include "tool/path_helpers.h"
#include "tool/raw_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace yz {

namespace {

bool hiddenName(const QString &name) {
    return fileTitle(name, true).startsWith(u'.');
}

bool stopped(const std::atomic_bool *stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// Case-folded name order with a case-sensitive tie break, so "a" and "A" still have a
// fixed order among themselves.
void sortNames(QStringList &names) {
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

QStringList entries(const QString &folder, QDir::Filters kind) {
    QStringList names = QDir(folder).entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    sortNames(names);
    return names;
}

// Full paths of the files (links to files included) directly in the folder, in name order. A
// name that is not valid text is listed too, with replacement characters (see pathForBytes).
QStringList filesIn(const QString &folder) {
    QStringList paths;
#ifdef Q_OS_WIN
    for (const QString &name : entries(folder, QDir::Files))
        paths.append(joinPath(folder, name));
#else
    const QByteArray rawFolder = QFile::encodeName(folder);
    DIR *dir = ::opendir(rawFolder.constData());
    if (!dir)
        return paths;
    QStringList names;
    QHash<QString, QString> pathOf;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st = {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QByteArray raw = rawFolder + (rawFolder.endsWith('/') ? QByteArray() : QByteArray("/")) + name;
        const QString path = pathForBytes(raw);
        const QString shown = fileTitle(path, true);
        names.append(shown);
        pathOf.insert(shown, path);
    }
    ::closedir(dir);
    sortNames(names);
    for (const QString &name : std::as_const(names))
        paths.append(pathOf.value(name));
#endif
    return paths;
}

// Identity of a folder for loop detection; empty when it no longer exists.
QString folderIdentity(const QString &path) {
    return QFileInfo(path).canonicalFilePath();
}

void collectInto(const QString &folder, QStringList &result, QSet<QString> &visited,
                 const std::atomic_bool *stop) {
    QStringList level;
    for (const QString &name : entries(folder, QDir::Dirs)) {
        if (name.startsWith(u'.'))
            continue;
        const QString path = joinPath(folder, name);
        const QString identity = folderIdentity(path);
        // Already seen through another link (or vanished): listing it again would
        // add its files twice, entering it again could loop forever.
        if (identity.isEmpty() || visited.contains(identity))
            continue;
        visited.insert(identity);
        result.append(path);
        level.append(path);
    }
    for (const QString &path : std::as_const(level)) {
        if (stopped(stop))
            return;
        if (hasSubfolder(path))
            collectInto(path, result, visited, stop);
    }
}

} // namespace

const QStringList &videoExtensions() {
    static const QStringList extensions =
        QStringLiteral(".mp4,.flv,.mov,.mkv,.wmv,.ts,.avi,"
                       ".webm,.m4v,.mpg,.mpeg,.3gp,.3g2,.mts,.m2ts,.vob,.ogv,.f4v,.rm,.rmvb,.dv,.asf")
            .split(u',');
    return extensions;
}

bool isVideoFile(const QString &name) {
    // Cameras and phones write .MP4 and .MOV: the case of an extension does not matter. A
    // name that starts with a dot is hidden, as are the jobs' unfinished outputs.
    if (hiddenName(name))
        return false;
    const QString ext = fileExtension(name);
    return !ext.isEmpty() && videoExtensions().contains(ext, Qt::CaseInsensitive);
}

bool hasSubfolder(const QString &folder) {
    return !QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
}

QStringList collectSubfolders(const QString &folder, const std::atomic_bool *stop, const QString &leaveOut) {
    QStringList result;
    QSet<QString> visited;
    const QString identity = folderIdentity(folder);
    if (identity.isEmpty())
        return result;
    visited.insert(identity);
    // A run's outputs are not its sources the next time: seen already, never entered.
    if (const QString left = leaveOut.isEmpty() ? QString() : folderIdentity(leaveOut); !left.isEmpty())
        visited.insert(left);
    collectInto(folder, result, visited, stop);
    return result;
}

QStringList videoFilesIn(const QString &folder, ScanTally *tally) {
    QStringList result;
    for (const QString &path : filesIn(folder)) {
        const QString name = fileTitle(path, true);
        if (isVideoFile(name))
            result.append(path);
        else if (tally && !hiddenName(name))
            ++tally->skipped;
    }
    return result;
}

void scanVideoFiles(const QString &folder, const std::function<void(const QString &)> &found,
                    const std::atomic_bool *stop, const QString &leaveOut, ScanTally *tally) {
    QStringList folders = collectSubfolders(folder, stop, leaveOut);
    folders.append(folder);
    for (const QString &each : std::as_const(folders)) {
        if (stopped(stop))
            return;
        for (const QString &path : videoFilesIn(each, tally)) {
            if (stopped(stop))
                return;
            found(path);
        }
    }
}

QStringList findVideoFiles(const QString &folder, const std::atomic_bool *stop, const QString &leaveOut,
                           ScanTally *tally) {
    QStringList result;
    scanVideoFiles(
        folder, [&result](const QString &path) { result.append(path); }, stop, leaveOut, tally);
    return result;
}

} // namespace yz
