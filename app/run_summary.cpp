#include "app/run_summary.h"

#include "jobs/frame/batch_job.h"
#include "lists/video_list.h"
#include "tool/path_helpers.h"

namespace yz {

namespace {
const QString kStopped = QStringLiteral("已停止");
const QString kNotStarted = QStringLiteral("未开始");
} // namespace

void RunCounts::add(const QString &status, const QString &output) {
    if (!output.isEmpty())
        ++made;
    else if (status == kStopped)
        ++stopped;
    else if (status == kNotStarted)
        ++notStarted;
    else
        ++failed;
}

RunSummary::RunSummary(BatchJob *job, const QString &jobName, VideoList *list, QObject *parent)
    : QObject(parent), m_job(job), m_jobName(jobName), m_list(list) {
    connect(job, &BatchJob::stateChanged, this, &RunSummary::onStateChanged);
    connect(job, &BatchJob::itemStarted, this,
            [this](int item, const QString &source, const QString &) { onItemStarted(item, source); });
    connect(job, &BatchJob::itemFinished, this,
            [this](int item, const QString &status, const QString &output, const QString &source,
                   const ItemDetail &detail) {
                // The tooltip tells why an item failed, and which streams were encoded anew.
                QString note = detail.reason;
                if (detail.sourceDeleted)
                    note = tr("任务完成，原视频已删除。新视频：%1").arg(output);
                if (detail.streams.contains(QStringLiteral("重新编码")) ||
                    detail.streams.contains(QStringLiteral("容器放不下")) ||
                    detail.streams.contains(QStringLiteral("没有视频画面")))
                    note += (note.isEmpty() ? QString() : QStringLiteral("\n")) + detail.streams;
                if (detail.sourceKept)
                    ++m_counts.sourcesKept;
                onItemFinished(item, status, output, source, note);
            });
    connect(job, &BatchJob::finished, this, [this] {
        if (!m_running)
            return;
        m_running = false;
        Q_EMIT runEnded();
    });
}

QString RunSummary::countsText(const RunCounts &c) {
    QString text = tr("完成 %1 个，失败 %2 个，已停止 %3 个").arg(c.made).arg(c.failed).arg(c.stopped);
    if (c.notStarted > 0)
        text += tr("，未开始 %1 个").arg(c.notStarted);
    if (c.sourcesKept > 0)
        text += tr("，原视频未删除 %1 个").arg(c.sourcesKept);
    return text;
}

QString RunSummary::outputFolder() const {
    if (!m_folder.isEmpty() || m_firstOutput.isEmpty())
        return m_folder;
    return parentFolder(m_firstOutput);
}

// A run begins when the job leaves Idle; the start announces it on this thread before any
// item of the run can end.
void RunSummary::onStateChanged() {
    if (m_running || m_job->state() == BatchJob::State::Idle)
        return;
    m_running = true;
    m_counts = {};
    m_firstOutput.clear();
    if (m_list)
        m_list->clearItemNotes();
    Q_EMIT runStarted();
}

void RunSummary::onItemStarted(int item, const QString &source) {
    if (m_list)
        m_list->setItemNote(rowOf(item, source), QString());
}

void RunSummary::onItemFinished(int item, const QString &status, const QString &output, const QString &source,
                                const QString &reason) {
    m_counts.add(status, output);
    if (m_firstOutput.isEmpty() && !output.isEmpty())
        m_firstOutput = output;
    if (m_list && !reason.isEmpty())
        m_list->setItemNote(rowOf(item, source), reason);
}

// The jobs number their items by the rows at the run's start; a row moved or removed since is
// found again by its path.
int RunSummary::rowOf(int item, const QString &source) const {
    if (!m_list || source.isEmpty())
        return -1;
    if (m_list->itemText(item, VideoList::PathColumn) == source)
        return item;
    for (int row = 0; row < m_list->itemCount(); ++row) {
        if (m_list->itemText(row, VideoList::PathColumn) == source)
            return row;
    }
    return -1;
}

} // namespace yz
