#include "tool/output_safety.h"

#include "tool/path_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace yz {

namespace {

QString normalised(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString placeKey(const QString &path) {
#ifdef Q_OS_WIN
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
    if (m_places.contains(key))
        return;
    m_places.insert(key);
    const QFileInfo info(path);
    if (info.exists())
        m_files.insert(info.canonicalFilePath());
}

bool PathSet::contains(const QString &path) const {
    if (m_places.contains(placeKey(path)))
        return true;
    const QFileInfo info(path);
    return info.exists() && m_files.contains(info.canonicalFilePath());
}

QString uniqueTarget(const QString &wanted, const PathSet &taken) {
    const QString ext = fileExtension(wanted);
    QString stem = wanted.left(wanted.size() - ext.size());
    QString target = wanted;
    while (taken.contains(target) || QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        stem += QStringLiteral("_new");
        target = stem + ext;
    }
    return target;
}

QString runTarget(const QString &wanted, const PathSet &taken) {
    const QString ext = fileExtension(wanted);
    QString stem = wanted.left(wanted.size() - ext.size());
    QString target = wanted;
    while (taken.contains(target) || QFileInfo(target).isDir()) {
        stem += QStringLiteral("_new");
        target = stem + ext;
    }
    return target;
}

QString temporaryOutput(const QString &target) {
    static std::atomic<int> counter{0};
    const QString ext = fileExtension(target);
    const QString folder = parentFolder(target);
    const QString name = fileTitle(target);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    while (true) {
        const QString candidate =
            folder + u'.' + name + QStringLiteral(".part") + pid + u'-' + QString::number(++counter) + ext;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

bool samePath(const QString &a, const QString &b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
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
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

bool outputWritten(const QString &path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace yz
