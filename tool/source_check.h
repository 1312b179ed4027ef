#pragma once

#include <QString>

// Checks made before any tool opens an item's source or writes its output, so that an item
// that cannot work ends at once with a status that says why.
namespace yz {

/// Status texts of the checks.
namespace checkStatus {
/// The source is no regular file: a pipe, a device, a socket, a folder.
inline const QString NotVideo = QStringLiteral("不是视频文件");
/// The output's name is longer than the file system allows.
inline const QString NameTooLong = QStringLiteral("文件名过长");
} // namespace checkStatus

/// What stands in an item's way: a status and a reason, both empty when nothing does.
struct ItemProblem {
    QString status;
    QString reason;
    bool isEmpty() const { return status.isEmpty(); }
};

/// The longest file name (in bytes of the file system's encoding) the program writes.
inline constexpr int kLongestFileName = 255;

/// Whether the path names something other than a regular file (a link is followed). A pipe
/// would block the tool that opens it, a device would be read without end. A path that does
/// not exist is not reported here (the job says "文件不存在" as usual).
ItemProblem sourceProblem(const QString &source);

/// Whether the target's file name is too long to be written.
ItemProblem targetProblem(const QString &target);

/// sourceProblem(source), else targetProblem(target) (an empty path is not checked).
ItemProblem itemProblem(const QString &source, const QString &target);

} // namespace yz
