#include "tool/work_folder.h"

#include "tool/output_safety.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace yz {

namespace {

// An empty path or a root ("/", "C:/") is never a work folder.
bool acceptable(const QString &folder) {
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo info(folder);
    return !QDir(info.absoluteFilePath()).isRoot();
}

std::unique_ptr<QLockFile> lockFor(const QString &folder) {
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
    // A live run's lock never turns stale by its age: runs take hours, and a run of another
    // machine cannot be looked at. A lock whose run on this machine is gone is taken over.
    lock->setStaleLockTime(0);
    return lock;
}

// Removes NAME-HOST-PID folders (and their lock files) whose lock nobody holds.
void removeAbandoned(const QString &runDir, const QString &name) {
    const QDir dir(runDir);
    const QRegularExpression own(u'^' + QRegularExpression::escape(name) +
                                 QStringLiteral("-.+-\\d+(\\.lock)?$"));
    QStringList folders;
    for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!own.match(entry).hasMatch())
            continue;
        const QString folder = entry.endsWith(QStringLiteral(".lock")) ? entry.chopped(5) : entry;
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QString &folder : std::as_const(folders)) {
        const QString path = dir.filePath(folder);
        const std::unique_ptr<QLockFile> lock = lockFor(path);
        if (!lock->tryLock(0))
            continue; // a live run works there
        removeWorkFolder(path);
        lock->unlock();
    }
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
        if (!QFile::remove(path))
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

WorkFolderLease::WorkFolderLease() = default;

WorkFolderLease::~WorkFolderLease() {
    release();
}

QString WorkFolderLease::acquire(const QString &name) {
    release();
    const QString runDir = runDirectory();
    removeAbandoned(runDir, name);
    const QString shared = runDir + u'/' + name;
    m_lock = lockFor(shared);
    if (m_lock->tryLock(0)) {
        m_path = shared + u'/';
        return m_path;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // No lock can be written here; the run goes on as before locks existed.
        m_lock.reset();
        m_path = shared + u'/';
        return m_path;
    }
    // A folder of its own; a second run of this same program (two jobs of one window) adds a
    // number.
    QString own = shared + u'-' + runTag();
    for (int n = 2; n < 100; ++n) {
        m_lock = lockFor(own);
        if (m_lock->tryLock(0))
            break;
        own = shared + u'-' + runTag() + u'-' + QString::number(n);
    }
    if (!m_lock->isLocked())
        m_lock.reset();
    m_path = own + u'/';
    return m_path;
}

void WorkFolderLease::release() {
    if (!m_path.isEmpty())
        removeWorkFolder(m_path);
    m_path.clear();
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

} // namespace yz
