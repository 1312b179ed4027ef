/*
 * Builds the clip page's widgets and lays them out; nothing here reacts to them. The step 1 list
 * sits beside an empty preview box in a 3:2 row, the empty options box comes below, and a bottom
 * row holds the container choice, the output folder row and the start button. The constructor
 * hands every part out as a public member for owners to fill and wire. restore passes start-up to
 * the output row, and targetFormat reads the checked container radio.
 */
#include "app/clip_page.h"

#include "app/form_widgets.h"
#include "app/output_row.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace yz {

ClipPage::ClipPage(VideoList *videoList, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);

    listBox = stepBox(QStringLiteral("clipListBox"), tr("第一步：添加原视频"), this);
    auto *listLayout = new QVBoxLayout(listBox);
    // buildListControls receives eight object names and one translated text, builds the list and
    // its buttons into listBox's layout, and returns them as list.
    list = buildListControls(
        videoList,
        {QStringLiteral("超级列表框4"), QStringLiteral("超级按钮29"), QStringLiteral("超级按钮30"),
         QStringLiteral("超级按钮33"), QStringLiteral("超级按钮34"), QStringLiteral("超级按钮31"),
         QStringLiteral("超级按钮32"), QStringLiteral("透明标签35"), tr("删除已选择的原视频地址")},
        listBox, listLayout);
    // The preview takes part of the list's width: the list keeps its rows, the preview its
    // pictures.
    auto *topRow = new QHBoxLayout;
    topRow->setSpacing(8);
    topRow->addWidget(listBox, 3);
    previewBox = stepBox(QStringLiteral("clipPreviewBox"), tr("效果预览"), this);
    topRow->addWidget(previewBox, 2);
    // The top row and the options area both have stretch 1, so they share the spare height
    // equally; the settings row has none and keeps its natural height.
    layout->addLayout(topRow, 1);

    optionsArea = stepBox(QStringLiteral("clipOptionsArea"), tr("第二步：设置新视频选项"), this);
    // Tall enough for all eight rows of options at the window's first size.
    optionsArea->setMinimumHeight(270);
    layout->addWidget(optionsArea, 1);

    auto *settingsRow = new QHBoxLayout;
    settingsRow->setSpacing(8);
    // The box, its button group and its radios are copied out of the returned ContainerStep so
    // callers can reach them as page members.
    const ContainerStep containers = containerStep(QStringLiteral("clipFormatBox"), 16, this);
    formatBox = containers.box;
    formatGroup = containers.formats.group;
    formatRadios = containers.formats.radios;
    settingsRow->addWidget(formatBox);

    outputBox = stepBox(QStringLiteral("clipOutputBox"), tr("第四步：设置新视频保存位置"), this);
    auto *outputLayout = new QHBoxLayout(outputBox);
    outputRow = new OutputRow(
        QString::fromUtf8(SettingsSection), tr("新视频保存位置"),
        {QStringLiteral("编辑框3"), QStringLiteral("超级按钮35"), QStringLiteral("超级按钮36")}, outputBox);
    folderEdit = outputRow->folderEdit;
    browseButton = outputRow->browseButton;
    openFolderButton = outputRow->openButton;
    outputLayout->addWidget(outputRow);
    settingsRow->addWidget(outputBox, 1);

    // The qualified name calls the free helper, because the member startButton would otherwise
    // hide it.
    startButton = yz::startButton(QStringLiteral("超级按钮37"), tr("开始剪辑"), this);
    // Nothing in this class enables it again.
    startButton->setEnabled(false);
    settingsRow->addWidget(startButton, 0, Qt::AlignBottom);
    layout->addLayout(settingsRow);
}

void ClipPage::restore() {
    outputRow->restore();
}

QString ClipPage::targetFormat() const {
    // "mp4" is the fallback handed to checkedFormat.
    return checkedFormat(formatRadios, QStringLiteral("mp4"));
}

} // namespace yz
