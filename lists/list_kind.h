#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace yz {

/// The four lists of source videos.
enum class ListKind {
    Convert, ///< the conversion list: 序号, 原视频地址, 状态
    Merge1,  ///< first merge list: 序号, 原视频１的地址, 视频时长
    Merge2,  ///< second merge list: 序号, 原视频２的地址, 视频时长
    Clip,    ///< the clip list: 序号, 原视频地址, 时长, 状态
};

/// Everything that differs between the four lists, in one place.
struct ListKindFacts {
    int number; ///< 1 conversion, 2 and 3 merge, 4 clip (as in "打开位置N")
    QStringList columnTitles;
    QList<int> columnWidths;
    int durationColumn; ///< -1 when the list shows no duration
    int statusColumn;   ///< -1 when the list shows no status
    QString fileDialogTitle;
    QString folderDialogTitle;
};

const ListKindFacts &listKindFacts(ListKind kind);

} // namespace yz
