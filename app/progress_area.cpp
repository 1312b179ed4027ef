#include "app/progress_area.h"

#include "app/folder_opener.h"
#include "app/run_summary.h"
#include "tool/progress_monitor.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace yz {

ProgressArea::ProgressArea(QWidget *parent)
    : QWidget(parent), itemBar(new QProgressBar(this)), itemLabel(new QLabel(QStringLiteral("0 / 0"), this)),
      percentBar(new QProgressBar(this)), percentLabel(new QLabel(QStringLiteral("0 %"), this)),
      summaryLabel(new QLabel(this)), summaryButton(new QPushButton(tr("打开输出文件夹"), this)) {
    itemBar->setObjectName(QStringLiteral("进度条2"));
    itemLabel->setObjectName(QStringLiteral("透明标签5"));
    percentBar->setObjectName(QStringLiteral("进度条1"));
    percentLabel->setObjectName(QStringLiteral("透明标签4"));
    summaryLabel->setObjectName(QStringLiteral("runSummary"));
    summaryButton->setObjectName(QStringLiteral("openOutputFolder"));
    summaryButton->setAutoDefault(false);

    itemBar->setRange(0, ItemSteps);
    itemBar->setValue(0);
    percentBar->setRange(0, 100);
    percentBar->setValue(0);
    for (QProgressBar *bar : {itemBar, percentBar}) {
        bar->setTextVisible(false);
        bar->setMinimumWidth(220);
    }
    const int labelWidth = itemLabel->fontMetrics().horizontalAdvance(QStringLiteral("9999 / 9999")) + 8;
    for (QLabel *label : {itemLabel, percentLabel}) {
        label->setMinimumWidth(labelWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The summary takes the bars' place once a run is over.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(4);
    layout->addWidget(itemBar, 0, 0);
    layout->addWidget(itemLabel, 0, 1);
    layout->addWidget(percentBar, 1, 0);
    layout->addWidget(percentLabel, 1, 1);
    layout->addWidget(summaryLabel, 0, 0, 1, 2);
    layout->addWidget(summaryButton, 1, 0, 1, 2, Qt::AlignLeft);

    for (QWidget *w : std::initializer_list<QWidget *>{itemBar, itemLabel, percentBar, percentLabel}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    setControlsVisible(false);
    setSummaryVisible(false);

    m_openFolder = [this](const QString &folder) { openFolderOrShowPath(window(), folder); };
    connect(summaryButton, &QPushButton::clicked, this, [this] {
        if (m_openFolder)
            m_openFolder(m_summaryFolder);
    });
}

void ProgressArea::attach(ProgressMonitor *monitor) {
    // The monitor signals from job threads; with this area as context they arrive queued
    // on the window's thread.
    connect(monitor, &ProgressMonitor::shown, this, [this, monitor](int items) {
        m_running.insert(monitor);
        showFor(items);
    });
    connect(monitor, &ProgressMonitor::itemChanged, this, &ProgressArea::startItem);
    connect(monitor, &ProgressMonitor::percentChanged, this, &ProgressArea::setPercent);
    connect(monitor, &ProgressMonitor::hidden, this, [this, monitor] {
        m_running.remove(monitor);
        if (m_running.isEmpty())
            hideAll();
    });
}

void ProgressArea::attachSummary(RunSummary *summary) {
    connect(summary, &RunSummary::runStarted, this, &ProgressArea::hideSummary);
    connect(summary, &RunSummary::runEnded, this,
            [this, summary] { showSummary(summary->jobName(), summary->text(), summary->outputFolder()); });
}

void ProgressArea::showFor(int items) {
    hideSummary();
    percentLabel->setText(QStringLiteral("0 %"));
    percentBar->setValue(0);
    m_item = 1;
    m_percent = 0;
    setItemRange(items);
    itemLabel->setText(QStringLiteral("1 / %1").arg(items));
    setControlsVisible(true);
}

void ProgressArea::startItem(int item, int items) {
    m_item = item;
    m_percent = 0;
    setItemRange(items);
    itemLabel->setText(QStringLiteral("%1 / %2").arg(item).arg(items));
}

void ProgressArea::setPercent(int percent) {
    percentLabel->setText(QStringLiteral("%1 %").arg(percent));
    percentBar->setValue(std::clamp(percent, 0, 100));
    m_percent = percent;
    showItemBar();
}

// A range of 0 to 0 would turn the bar into a busy indicator; an empty run shows an empty bar.
void ProgressArea::setItemRange(int items) {
    m_items = items;
    itemBar->setRange(0, std::max(items, 1) * ItemSteps);
    showItemBar();
}

// Item i at p % has i - 1 items behind it and p hundredths of the current one.
void ProgressArea::showItemBar() {
    const int done = std::max(m_item - 1, 0) * ItemSteps + std::clamp(m_percent, 0, 100);
    itemBar->setValue(std::clamp(done, 0, itemBar->maximum()));
}

void ProgressArea::hideAll() {
    setControlsVisible(false);
    if (m_summaryPending)
        setSummaryVisible(true);
}

void ProgressArea::showSummary(const QString &job, const QString &text, const QString &folder) {
    summaryLabel->setText(job.isEmpty() ? text : job + tr("：") + text);
    m_summaryFolder = folder;
    summaryLabel->setToolTip(folder);
    summaryButton->setToolTip(folder);
    m_summaryPending = true;
    if (m_running.isEmpty() && !m_shown)
        setSummaryVisible(true);
}

void ProgressArea::hideSummary() {
    m_summaryPending = false;
    setSummaryVisible(false);
}

void ProgressArea::setControlsVisible(bool visible) {
    m_shown = visible;
    if (visible)
        setSummaryVisible(false);
    for (QWidget *w : std::initializer_list<QWidget *>{itemBar, itemLabel, percentBar, percentLabel})
        w->setVisible(visible);
}

void ProgressArea::setSummaryVisible(bool visible) {
    m_summaryShown = visible;
    summaryLabel->setVisible(visible);
    summaryButton->setVisible(visible && !m_summaryFolder.isEmpty());
}

} // namespace yz
