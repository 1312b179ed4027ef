/*
 * Derives the merge page's counters from its two lists and merge-all boxes. refreshMergeCounts
 * reads both row counts and shows them, then enables each box. It shows the product from
 * mergeVideoCount and enables the start button only while no run owns it. connectMergeCounts ties
 * that refresh to the boxes' clicks and runs it once. refreshClipCount shows the clip list's count
 * the same way and then leaves the rest to the callback it is given.
 */
#include "app/merge_counts.h"

#include "jobs/frame/batch_job.h"
#include "lists/video_list.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

namespace yz {

namespace {

QString videoCountText(int count) {
    // %n with the count lets the translation pick its plural form; the context is named outright
    // because a free function has no class tr().
    return QCoreApplication::translate("yz::MergeCounts", "共 %n 个视频", nullptr, count);
}

// A missing box counts as unticked.
bool ticked(const QAbstractButton *box) {
    return box && box->isChecked();
}

} // namespace

int mergeVideoCount(int firstItems, bool joinAllFirst, int secondItems, bool joinAllSecond) {
    // A tick joins a list into one part only when it has rows, so an empty list still gives 0.
    // Example: 3 and 4 rows with the first box ticked gives 1 × 4 = 4 new videos; with no tick it
    // gives 12.
    const int first = joinAllFirst && firstItems > 0 ? 1 : firstItems;
    const int second = joinAllSecond && secondItems > 0 ? 1 : secondItems;
    return first * second;
}

void refreshMergeCounts(const MergeCountWidgets &w) {
    // A missing list counts as empty.
    const int firstItems = w.first ? w.first->itemCount() : 0;
    const int secondItems = w.second ? w.second->itemCount() : 0;
    if (w.firstCount)
        w.firstCount->setText(videoCountText(firstItems));
    if (w.secondCount)
        w.secondCount->setText(videoCountText(secondItems));
    // Joining needs two rows; a single row is already one part.
    if (w.joinAllFirst)
        w.joinAllFirst->setEnabled(firstItems >= 2);
    if (w.joinAllSecond)
        w.joinAllSecond->setEnabled(secondItems >= 2);
    // The tick counts even on a disabled box.
    const int videos =
        mergeVideoCount(firstItems, ticked(w.joinAllFirst), secondItems, ticked(w.joinAllSecond));
    if (w.newVideos)
        w.newVideos->setText(QString::number(videos));
    // The job's state tells whether a run owns the button; its caption may still wait for a
    // queued change of state. Without a job, only the caption can tell.
    const bool runOwnsButton =
        w.job ? w.job->state() != BatchJob::State::Idle
              : w.start && w.start->text() != QCoreApplication::translate("yz::MergeController", "开始合并");
    // While a run owns the button, its enabled state stays with the run and does not follow the
    // count.
    if (w.start && !runOwnsButton)
        w.start->setEnabled(videos > 0);
}

void connectMergeCounts(const MergeCountWidgets &widgets) {
    for (QAbstractButton *box : {widgets.joinAllFirst, widgets.joinAllSecond}) {
        // clicked, not toggled, so a tick set from code does not refresh the counts by itself.
        if (box)
            QObject::connect(box, &QAbstractButton::clicked, box, [widgets] { refreshMergeCounts(widgets); });
    }
    refreshMergeCounts(widgets);
}

void refreshClipCount(const VideoList *clipList, QLabel *countLabel,
                      const std::function<void()> &reevaluateOptions) {
    if (countLabel)
        countLabel->setText(videoCountText(clipList ? clipList->itemCount() : 0));
    if (reevaluateOptions)
        reevaluateOptions();
}

} // namespace yz
