/*
 * Gives the fixed facts of each of the four lists from one static table: the list's number, its
 * column titles and widths, which columns show the duration and the status (-1 for none), and the
 * titles of the file and folder dialogs. The titles are kept as source texts marked with
 * QT_TRANSLATE_NOOP, so the table itself holds no translation.
 */
#include "lists/list_kind.h"

#include <QCoreApplication>

namespace yz {

// The texts are translated where they are shown (context "yz::ListKind").

const ListKindFacts &listKindFacts(ListKind kind) {
    // Built once, on the first call, and shared by every caller through the returned reference;
    // the entries must stay in the enum's order, since the enum value picks the entry.
    static const ListKindFacts facts[] = {
        {1,
         {QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "序号")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "原视频地址")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "状态"))},
         {60, 805, 100},
         -1,
         2,
         QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "请选择要转换的视频")),
         QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "请选择视频所在的文件夹"))},
        {2,
         {QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "序号")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "原视频１的地址")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "视频时长"))},
         {60, 805, 100},
         2,
         -1,
         QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "请选择要合并的原视频１")),
         QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "请选择原视频１所在的文件夹"))},
        {3,
         {QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "序号")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "原视频２的地址")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "视频时长"))},
         {60, 805, 100},
         2,
         -1,
         QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "请选择要合并的原视频２")),
         QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "请选择原视频２所在的文件夹"))},
        {4,
         {QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "序号")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "原视频地址")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "时长")),
          QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "状态"))},
         {60, 703, 100, 100},
         2,
         3,
         QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "请选择要剪辑的原视频１")),
         QStringLiteral(QT_TRANSLATE_NOOP("yz::ListKind", "请选择原视频所在的文件夹"))},
    };
    // The enum value is the position in the table: Convert is 0 and gives the entry numbered 1,
    // Clip is 3 and gives the entry numbered 4 with duration column 2 and status column 3.
    return facts[static_cast<int>(kind)];
}

} // namespace yz
