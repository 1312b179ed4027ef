#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What can be known before a run's first tool run is checked before it: a run that cannot
// write its outputs, or whose options name a file that is not there, fails at the start with
// a message naming the thing, not after minutes of work. These are the checks every job
// draws on; each job lists its own in its folder, and keeps its checks for what may change
// while it runs.
namespace yz::startChecks {

/// The words the messages name a job's folders by. A name given to a check is shown in the
/// interface's language when it is marked for translation in the context "yz::startChecks".
inline const QString OutputFolder = QString::fromUtf8(QT_TRANSLATE_NOOP("yz::startChecks", "保存位置"));
inline const QString WorkFolder = QString::fromUtf8(QT_TRANSLATE_NOOP("yz::startChecks", "工作文件夹"));

/// The problems of one start as one message, a line each; empty when there is none.
QString joined(const QStringList &problems);

/// `folder` can be made and a file written in it (a probe file, removed at once). Folders the
/// check had to make are removed again, so a refused start leaves nothing behind. `what` names
/// the folder in the message ("保存位置", "工作文件夹"). A folder that may not be written says
/// "没有写入权限".
QString writableFolder(const QString &folder, const QString &what);

/// `path` names an existing file (not a folder).
QString existingFile(const QString &path, const QString &what);

/// `path` names an existing picture: a PNG, GIF, JPEG, BMP, WebP or TIFF file, or any other
/// file in which the tool (`program`) finds a picture.
QString imageFile(const QString &path, const QString &what, const QString &program);

/// `path` names an existing file in which the tool (`program`) finds sound.
QString audioFile(const QString &path, const QString &what, const QString &program);

} // namespace yz::startChecks
