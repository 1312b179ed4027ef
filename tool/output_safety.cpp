/*
 * Keeps a run's writes away from its sources and earlier outputs, and from files already on disk.
 * PathSet records the places not to write, and uniqueTarget appends "_new" to a name until it is
 * free. temporaryOutput picks a hidden part file in the target's folder whose name carries this
 * run's host-and-pid tag, and replaceFile later moves that file over its target in one rename. The
 * first temporaryOutput call for a folder sweeps part files whose tag runIsGone finds belongs to
 * an ended process on this machine.
 */
#include "tool/output_safety.h"

#include "tool/path_helpers.h"
#include "tool/raw_names.h"
#include "tool/source_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSysInfo>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdio>
#endif

namespace yz {

namespace {

QString normalised(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString placeKey(const QString &path) {
#ifdef Q_OS_WIN
    // On Windows the key is lowered, so two spellings that differ only in letter case count as one
    // place.
    return normalised(path).toLower();
#else
    return normalised(path);
#endif
}

} // namespace

void PathSet::insert(const QString &path) {
    if (path.isEmpty())
        return;
    const QString key = placeKey(path);
    // A place already added returns before the disk is looked at again.
    if (m_places.contains(key))
        return;
    m_places.insert(key);
    const QFileInfo info(path);
    // Only a file that exists now gets a canonical entry, so a path added before its file is
    // created is matched by its text alone.
    if (info.exists())
        m_files.insert(info.canonicalFilePath());
}

bool PathSet::contains(const QString &path) const {
    // The text match needs no disk access; only a miss goes on to resolve links, which finds, say,
    // a symlink pointing at an added file.
    if (m_places.contains(placeKey(path)))
        return true;
    const QFileInfo info(path);
    return info.exists() && m_files.contains(info.canonicalFilePath());
}

QString uniqueTarget(const QString &wanted, const PathSet &taken) {
    const QString ext = fileExtension(wanted);
    QString stem = wanted.left(wanted.size() - ext.size());
    QString target = wanted;
    // The separate symlink test is needed because QFileInfo::exists follows links and reports
    // false for a dangling one. Example: with "clip.mp4" taken, the loop tries "clip_new.mp4",
    // then "clip_new_new.mp4".
    while (taken.contains(target) || QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        stem += QStringLiteral("_new");
        target = stem + ext;
    }
    return target;
}

QString runTag() {
    // The tag is built once per process. Non-ASCII characters become '_', but the host part may
    // still contain '-', so readers split off the pid at the last dash.
    static const QString tag = []() -> QString {
        QString host = QSysInfo::machineHostName().left(64);
        for (QChar &ch : host) {
            if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'.' && ch != u'-')
                ch = u'_';
        }
        if (host.isEmpty())
            host = QStringLiteral("host");
        return host + u'-' + QString::number(QCoreApplication::applicationPid());
    }();
    return tag;
}

bool runIsGone(const QString &tag) {
    const qsizetype dash = tag.lastIndexOf(u'-');
    if (dash <= 0)
        return false;
    // Only a run of this machine can be looked at; another machine's is always taken as alive.
    const QString ownTag = runTag();
    // Only the host parts are compared, and each is the text before its own last dash.
    if (tag.left(dash) != ownTag.left(ownTag.lastIndexOf(u'-')))
        return false;
    bool ok = false;
    const qint64 pid = tag.mid(dash + 1).toLongLong(&ok);
    // A tag that does not parse, and this process's own pid, never count as gone.
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!h)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool gone = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return gone;
#else
    // Signal 0 only probes the process. ESRCH means no such process, while EPERM means it exists
    // under another user.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

namespace {

// ".TITLE.part-HOST-PID-N.EXT": the run's tag between ".part-" and the counter.
const QRegularExpression &temporaryName() {
    // The greedy ".+" backtracks so that the last two numbers are the pid and the counter. For
    // example, ".clip.part-box-7-3.mp4" captures "box-7".
    static const QRegularExpression re(QStringLiteral("^\\..*\\.part-(.+-\\d+)-\\d+(\\.[^.]*)?$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Removes the unfinished outputs that runs of this machine, now gone, left in the folder. Each
// folder is looked at once per program run.
void sweepFolder(const QString &folder) {
    static QMutex mutex;
    static QSet<QString> swept;
    {
        QMutexLocker locker(&mutex);
        // The set is empty only before the first folder is recorded, so this call runs once per
        // process.
        if (swept.isEmpty())
            removeAbandonedRawNameFolders();
        // The key is made absolute and cleaned, so an empty folder and "." share one entry.
        const QString key =
            QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
        if (swept.contains(key))
            return;
        swept.insert(key);
    }
    // The listing and the removals run after the lock is released.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList names = dir.entryList({QStringLiteral(".*.part-*")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = temporaryName().match(name);
        if (m.hasMatch() && runIsGone(m.captured(1)))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

QString temporaryOutput(const QString &target) {
    // The counter is shared by all threads, so two calls in one run never use the same N.
    static std::atomic<int> counter{0};
    const QString ext = fileExtension(target);
    const QString folder = parentFolder(target);
    sweepFolder(folder);
    QString title = fileTitle(target);
    while (true) {
        // Each retry takes a new counter value, so a name that is already in use is never tried
        // twice.
        const QString suffix = QStringLiteral(".part-") + runTag() + u'-' + QString::number(++counter) + ext;
        // The title gives way, a character at a time, until the name fits the file system.
        while (!title.isEmpty() && QFile::encodeName(u'.' + title + suffix).size() > kLongestFileName) {
            // A surrogate pair is dropped whole, so the title never ends in half a character.
            title.chop(title.size() >= 2 && title.back().isLowSurrogate() ? 2 : 1);
        }
        // parentFolder returns the folder with its trailing separator, or empty, so plain
        // concatenation gives a valid path.
        const QString candidate = folder + u'.' + title + suffix;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

bool samePath(const QString &a, const QString &b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // When both files exist, their resolved paths decide; otherwise only the normalised texts are
    // compared.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
#ifdef Q_OS_WIN
    return normalised(a).compare(normalised(b), Qt::CaseInsensitive) == 0;
#else
    return normalised(a) == normalised(b);
#endif
}

bool replaceFile(const QString &from, const QString &to) {
#ifdef Q_OS_WIN
    const QString f = QDir::toNativeSeparators(from);
    const QString t = QDir::toNativeSeparators(to);
    return MoveFileExW(reinterpret_cast<LPCWSTR>(f.utf16()), reinterpret_cast<LPCWSTR>(t.utf16()),
                       MOVEFILE_REPLACE_EXISTING) != 0;
#else
    // rename replaces an existing target in one step, but only within one file system. The part
    // file sits in the target's folder, which keeps it on the same file system.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

bool outputWritten(const QString &path) {
    const QFileInfo info(path);
    // A folder, a missing file or a zero-byte file is rejected.
    return info.isFile() && info.size() > 0;
}

} // namespace yz
