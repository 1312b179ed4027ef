/*
 * Checks an item's source and target paths before a tool touches them, returning an ItemProblem
 * whose status and reason say why, or an empty one; itemProblem runs the source check first and
 * reaches the target check only when the source passes.
 */
#include "tool/source_check.h"

#include "tool/path_helpers.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace yz {

ItemProblem sourceProblem(const QString &source) {
    if (source.isEmpty())
        return {};
#ifdef Q_OS_WIN
    const QFileInfo info(source);
    const bool other = info.exists() && !info.isFile();
#else
    // stat() looks at the entry only: it never opens a pipe, so it cannot block on one.
    struct stat st = {};
    // A path stat cannot reach, such as a missing file, makes the call fail and counts as no
    // problem.
    const bool other =
        ::stat(QFile::encodeName(shortForm(source)).constData(), &st) == 0 && !S_ISREG(st.st_mode);
#endif
    if (!other)
        return {};
    return {checkStatus::NotVideo,
            QStringLiteral("不是普通文件（文件夹、管道、设备或套接字），不能作为视频打开")};
}

ItemProblem targetProblem(const QString &target) {
    if (target.isEmpty())
        return {};
    // The name is measured in bytes of the local file encoding, not in characters: under UTF-8, a
    // name of 100 Chinese characters is 300 bytes and fails.
    if (QFile::encodeName(fileTitle(target, true)).size() <= kLongestFileName)
        return {};
    return {checkStatus::NameTooLong,
            QStringLiteral("输出文件名超过 %1 字节，文件系统不能保存；请换一个较短的文件名")
                .arg(kLongestFileName)};
}

ItemProblem itemProblem(const QString &source, const QString &target) {
    const ItemProblem problem = sourceProblem(source);
    return problem.isEmpty() ? targetProblem(target) : problem;
}

} // namespace yz
