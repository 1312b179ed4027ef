/*
 * Builds one list's controls: a VideoListView, six buttons in a row and an optional count label,
 * all added to the caller's layout. It returns their handles in a ListControls value. The object
 * names come from ListFormNames. The captions are translated under the "yz::ListControls" context,
 * except the remove caption, which the caller supplies.
 */
#include "app/list_controls.h"

#include "app/theme.h"
#include "app/video_list_view.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace yz {

namespace {

QPushButton *button(const QString &name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Not auto-default, so pressing Enter in the form does not click these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

QString countText(int count) {
    return QCoreApplication::translate("yz::ListControls", "共 %n 个视频", nullptr, count);
}

ListControls buildListControls(VideoList *list, const ListFormNames &names, QWidget *parent,
                               QBoxLayout *layout) {
    ListControls c;
    c.list = list;
    c.view = new VideoListView(list, parent);
    c.view->setObjectName(names.view);
    c.view->setMinimumHeight(90);
    // Stretch factor 1 lets the view take the extra height.
    layout->addWidget(c.view, 1);

    c.addFiles = button(names.addFiles, QCoreApplication::translate("yz::ListControls", "添加视频"), parent);
    c.addFolder =
        button(names.addFolder, QCoreApplication::translate("yz::ListControls", "添加视频文件夹"), parent);
    c.selectAll = button(names.selectAll, QCoreApplication::translate("yz::ListControls", "全选"), parent);
    c.invertSelection =
        button(names.invertSelection, QCoreApplication::translate("yz::ListControls", "反选"), parent);
    c.removeSelected = button(names.removeSelected, names.removeCaption, parent);
    c.clear = button(names.clear, QCoreApplication::translate("yz::ListControls", "清空表格"), parent);

    c.buttonRow = new QHBoxLayout;
    c.buttonRow->setSpacing(6);
    for (QPushButton *b :
         {c.addFiles, c.addFolder, c.selectAll, c.invertSelection, c.removeSelected, c.clear})
        c.buttonRow->addWidget(b);
    // The stretch pushes the count label to the right edge of the row.
    c.buttonRow->addStretch(1);
    // A count label is built only when a name for it is given.
    if (!names.count.isEmpty()) {
        c.count = new QLabel(countText(0), parent);
        c.count->setObjectName(names.count);
        c.count->setProperty(CountLabelProperty, true);
        // The label is as wide as the text for 9999, so it does not resize as counts of up to four
        // digits grow.
        c.count->setMinimumWidth(c.count->fontMetrics().horizontalAdvance(countText(9999)));
        c.count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        c.buttonRow->addWidget(c.count);
    }
    layout->addLayout(c.buttonRow);
    return c;
}

} // namespace yz
