/*
 * Builds the merge page from top to bottom. First come two step boxes, each holding a list's
 * controls from buildListControls with a merge-all box slotted into its button row. Next is a row
 * with the container step and the output row. Last is a bottom row with the new-video count, the
 * copy-when-possible box and the start button. The widgets stay reachable as public fields for the
 * code that wires counts, list commands and the job. Only the copy box reads and writes its own
 * setting here.
 */
#include "app/merge_page.h"

#include "app/form_widgets.h"
#include "app/output_row.h"
#include "tool/settings_keys.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace yz {

MergePage::MergePage(VideoList *firstList, VideoList *secondList, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);

    // Each merge-all box sits in its list's button row, before the count.
    auto addMergeAll = [](ListControls &controls, QCheckBox *box) {
        // count() - 1 puts the box ahead of the row's last item.
        controls.buttonRow->insertWidget(controls.buttonRow->count() - 1, box);
        // After the insert the box sits at count() - 2, so the spacing lands just before it.
        // Example: a row of 5 items gets the box at index 4 (count 6), then the spacing at 4,
        // leaving the box at 5 and the last item at 6.
        controls.buttonRow->insertSpacing(controls.buttonRow->count() - 2, 12);
        // Starts disabled; with no rows there is nothing to join.
        box->setEnabled(false);
    };

    firstBox = stepBox(QStringLiteral("mergeFirstBox"), tr("第一步：添加原视频１"), this);
    auto *firstLayout = new QVBoxLayout(firstBox);
    first = buildListControls(
        firstList,
        {QStringLiteral("超级列表框2"), QStringLiteral("超级按钮14"), QStringLiteral("超级按钮15"),
         QStringLiteral("超级按钮18"), QStringLiteral("超级按钮19"), QStringLiteral("超级按钮16"),
         QStringLiteral("超级按钮17"), QStringLiteral("透明标签12"), tr("删除已选择的原视频１地址")},
        firstBox, firstLayout);
    mergeAllFirstBox = checkBox(QStringLiteral("选择框2"), tr("合并所有原视频１"), firstBox);
    addMergeAll(first, mergeAllFirstBox);
    // Both list boxes get stretch 1, so they share the extra height equally.
    layout->addWidget(firstBox, 1);

    secondBox = stepBox(QStringLiteral("mergeSecondBox"), tr("第二步：添加原视频２"), this);
    auto *secondLayout = new QVBoxLayout(secondBox);
    second = buildListControls(
        secondList,
        {QStringLiteral("超级列表框3"), QStringLiteral("超级按钮20"), QStringLiteral("超级按钮21"),
         QStringLiteral("超级按钮24"), QStringLiteral("超级按钮25"), QStringLiteral("超级按钮22"),
         QStringLiteral("超级按钮23"), QStringLiteral("透明标签13"), tr("删除已选择的原视频２地址")},
        secondBox, secondLayout);
    mergeAllSecondBox = checkBox(QStringLiteral("选择框3"), tr("合并所有原视频２"), secondBox);
    addMergeAll(second, mergeAllSecondBox);
    layout->addWidget(secondBox, 1);

    auto *settingsRow = new QHBoxLayout;
    settingsRow->setSpacing(8);
    const ContainerStep containers = containerStep(QStringLiteral("mergeFormatBox"), 10, this);
    formatBox = containers.box;
    formatGroup = containers.formats.group;
    formatRadios = containers.formats.radios;
    settingsRow->addWidget(formatBox);

    outputBox = stepBox(QStringLiteral("分组框4"), tr("第四步：设置新视频保存位置"), this);
    auto *outputLayout = new QHBoxLayout(outputBox);
    // The row keeps its folder under this page's section, turned from the UTF-8 constant into a
    // QString.
    outputRow = new OutputRow(
        QString::fromUtf8(SettingsSection), tr("新视频保存位置"),
        {QStringLiteral("编辑框2"), QStringLiteral("超级按钮27"), QStringLiteral("超级按钮28")}, outputBox);
    // These three fields are the row's own widgets, exposed on the page so callers need not go
    // through outputRow.
    folderEdit = outputRow->folderEdit;
    browseButton = outputRow->browseButton;
    openFolderButton = outputRow->openButton;
    outputLayout->addWidget(outputRow);
    settingsRow->addWidget(outputBox, 1);
    layout->addLayout(settingsRow);

    auto *bottom = new QHBoxLayout;
    auto *before = new QLabel(tr("可生成"), this);
    newVideosLabel = new QLabel(QStringLiteral("0"), this);
    newVideosLabel->setObjectName(QStringLiteral("透明标签11"));
    newVideosLabel->setAlignment(Qt::AlignCenter);
    // Room for six digits, so the bottom row does not shift as the count grows.
    newVideosLabel->setMinimumWidth(
        newVideosLabel->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    newVideosLabel->setStyleSheet(QStringLiteral("color: #d2401f; font-weight: bold; font-size: 12pt;"));
    auto *after = new QLabel(tr("个新视频"), this);
    copyWhenPossibleBox = checkBox(QStringLiteral("参数一致时不重新编码"), tr("参数一致时不重新编码"), this);
    copyWhenPossibleBox->setToolTip(tr("两段视频的编码参数完全相同时直接连接，不重新编码；"
                                       "检查不通过的仍按原来的方式重新编码"));
    // Only a stored "y" ticks it; a missing or other value leaves it off. The tick is set before
    // the connect below, so restoring it writes nothing back.
    copyWhenPossibleBox->setChecked(readSetting(settingKeys::mergeCopyWhenPossible()) == QLatin1String("y"));
    // Each change is stored at once as "y" or "n".
    connect(copyWhenPossibleBox, &QCheckBox::toggled, this, [](bool on) {
        writeSetting(settingKeys::mergeCopyWhenPossible(), on ? QStringLiteral("y") : QStringLiteral("n"));
    });
    startButton = yz::startButton(QStringLiteral("超级按钮26"), tr("开始合并"), this);
    // Stays off until the counts show that at least one new video can be made.
    startButton->setEnabled(false);
    bottom->addSpacing(4);
    bottom->addWidget(before);
    bottom->addWidget(newVideosLabel);
    bottom->addWidget(after);
    bottom->addSpacing(16);
    bottom->addWidget(copyWhenPossibleBox);
    // The stretch pushes the start button to the right edge.
    bottom->addStretch(1);
    bottom->addWidget(startButton);
    layout->addLayout(bottom);
}

void MergePage::restore() {
    outputRow->restore();
}

QString MergePage::targetFormat() const {
    // "mp4" is handed to checkedFormat as its fallback word.
    return checkedFormat(formatRadios, QStringLiteral("mp4"));
}

} // namespace yz
