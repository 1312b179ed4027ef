/*
 * Builds the shared progress area and keeps it in step with any number of job monitors. The
 * constructor lays two bars and their labels out in a two-by-two grid and hides them with their
 * space kept. attach routes each monitor's signals to showFor, startItem, setPercent and
 * setRunProgress, and m_running records which monitors have shown the area, so that it is hidden
 * only when the last of them hides.
 */
#include "app/progress_area.h"

#include "tool/progress_monitor.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace yz {

ProgressArea::ProgressArea(QWidget *parent)
    : QWidget(parent), itemBar(new QProgressBar(this)), itemLabel(new QLabel(QStringLiteral("0 / 0"), this)),
      percentBar(new QProgressBar(this)), percentLabel(new QLabel(QStringLiteral("0 %"), this)) {
    itemBar->setObjectName(QStringLiteral("进度条2"));
    itemLabel->setObjectName(QStringLiteral("透明标签5"));
    percentBar->setObjectName(QStringLiteral("进度条1"));
    percentLabel->setObjectName(QStringLiteral("透明标签4"));

    itemBar->setRange(0, ItemSteps);
    itemBar->setValue(0);
    percentBar->setRange(0, 100);
    percentBar->setValue(0);
    for (QProgressBar *bar : {itemBar, percentBar}) {
        bar->setTextVisible(false);
        bar->setMinimumWidth(160);
    }
    // Both labels are as wide as "9999 / 9999" plus 8 px, so a growing counter does not widen the
    // column.
    const int labelWidth = itemLabel->fontMetrics().horizontalAdvance(QStringLiteral("9999 / 9999")) + 8;
    for (QLabel *label : {itemLabel, percentLabel}) {
        label->setMinimumWidth(labelWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(4);
    layout->addWidget(itemBar, 0, 0);
    layout->addWidget(itemLabel, 0, 1);
    layout->addWidget(percentBar, 1, 0);
    layout->addWidget(percentLabel, 1, 1);

    // The kept size must be set before the controls are hidden below, or hiding them would give
    // their space back to the layout.
    for (QWidget *w : std::initializer_list<QWidget *>{itemBar, itemLabel, percentBar, percentLabel}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    setControlsVisible(false);
}

void ProgressArea::attach(ProgressMonitor *monitor) {
    // The monitor signals from job threads; with this area as context they arrive queued
    // on the window's thread.
    connect(monitor, &ProgressMonitor::shown, this, [this, monitor](int items) {
        // A set, so a monitor shown twice counts once. With jobs A and B shown, A's hidden leaves
        // {B} and the area stays; B's hidden empties the set and hides it.
        m_running.insert(monitor);
        showFor(items);
    });
    connect(monitor, &ProgressMonitor::itemChanged, this, &ProgressArea::startItem);
    connect(monitor, &ProgressMonitor::percentChanged, this, &ProgressArea::setPercent);
    connect(monitor, &ProgressMonitor::runProgressChanged, this, &ProgressArea::setRunProgress);
    connect(monitor, &ProgressMonitor::hidden, this, [this, monitor] {
        m_running.remove(monitor);
        if (m_running.isEmpty())
            hideAll();
    });
}

void ProgressArea::showFor(int items) {
    percentLabel->setText(QStringLiteral("0 %"));
    percentBar->setValue(0);
    setRunProgress(0, items);
    itemLabel->setText(QStringLiteral("1 / %1").arg(items));
    setControlsVisible(true);
}

void ProgressArea::startItem(int item, int items) {
    itemLabel->setText(QStringLiteral("%1 / %2").arg(item).arg(items));
}

void ProgressArea::setPercent(int percent) {
    percentLabel->setText(QStringLiteral("%1 %").arg(percent));
    // The label shows the value as given while the bar is clamped: 120 shows "120 %" with a full
    // bar.
    percentBar->setValue(std::clamp(percent, 0, 100));
}

// A range of 0 to 0 would turn the bar into a busy indicator; an empty run shows an empty bar.
void ProgressArea::setRunProgress(int hundredths, int items) {
    // With 3 items the range is 0 to 300 and 150 hundredths fill half; with 0 items the range is 0
    // to 100.
    itemBar->setRange(0, std::max(items, 1) * ItemSteps);
    itemBar->setValue(std::clamp(hundredths, 0, itemBar->maximum()));
}

void ProgressArea::hideAll() {
    setControlsVisible(false);
}

void ProgressArea::setControlsVisible(bool visible) {
    m_shown = visible;
    for (QWidget *w : std::initializer_list<QWidget *>{itemBar, itemLabel, percentBar, percentLabel})
        w->setVisible(visible);
}

} // namespace yz
