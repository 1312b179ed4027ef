/*
 * Follows how each run of one batch job ends and shows it on its page. RunSummary takes the job's
 * signals: leaving Idle starts a run and resets counts, first output and row notes; each finished
 * item is counted through RunCounts::add and its reason becomes its row's note; the job's finished
 * signal ends the run once. RunLine shows the monitor's time left while a run goes on, then the
 * summary text with an open-folder button and a retry button whose count and action come from
 * setRetry.
 */
#include "app/run_summary.h"

#include "app/folder_opener.h"
#include "jobs/clip/clip_job.h"
#include "jobs/frame/batch_job.h"
#include "jobs/frame/finished_output.h"
#include "lists/video_list.h"
#include "tool/path_helpers.h"
#include "tool/progress_monitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace yz {

namespace {
const QString kStopped = QStringLiteral("已停止");
const QString kNotStarted = QStringLiteral("未开始");
} // namespace

void RunCounts::add(const QString &status, const QString &output) {
    // The output is checked first, so a stopped item with an output counts as made; any other
    // status without an output, an empty one included, counts as failed.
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
                // Streams are added only when they name one of these three markers, on a new line
                // after any reason; with no reason the note is the streams alone.
                if (detail.streams.contains(QStringLiteral("重新编码")) ||
                    detail.streams.contains(QStringLiteral("容器放不下")) ||
                    detail.streams.contains(QStringLiteral("没有视频画面")))
                    note += (note.isEmpty() ? QString() : QStringLiteral("\n")) + detail.streams;
                if (detail.sourceKept)
                    ++m_counts.sourcesKept;
                onItemFinished(item, status, output, source, note);
            });
    connect(job, &BatchJob::finished, this, [this] {
        // The flag makes runEnded come at most once per run, and never for a finish without a
        // recorded start.
        if (!m_running)
            return;
        m_running = false;
        Q_EMIT runEnded();
    });
}

QList<quint64> rowsNotMade(const VideoList *list) {
    QList<quint64> rows;
    // Returns item ids, not row numbers; a null list or one without a status column yields none.
    if (!list || list->statusColumn() < 0)
        return rows;
    for (int row = 0; row < list->itemCount(); ++row) {
        const QString status = list->itemText(row, list->statusColumn());
        if (status != status::Done && status != ClipJob::doneStatus() && status != finishedStatus::Skipped)
            rows.append(list->itemId(row));
    }
    return rows;
}

QString RunSummary::countsText(const RunCounts &c) {
    QString text = tr("完成 %1 个，失败 %2 个，已停止 %3 个").arg(c.made).arg(c.failed).arg(c.stopped);
    // The first three counts always appear; "未开始" and "原视频未删除" only when above zero.
    if (c.notStarted > 0)
        text += tr("，未开始 %1 个").arg(c.notStarted);
    if (c.sourcesKept > 0)
        text += tr("，原视频未删除 %1 个").arg(c.sourcesKept);
    return text;
}

QString RunSummary::outputFolder() const {
    // An explicit folder wins; otherwise the first output's folder; with neither, the empty
    // m_folder is returned.
    if (!m_folder.isEmpty() || m_firstOutput.isEmpty())
        return m_folder;
    return parentFolder(m_firstOutput);
}

// A run begins when the job leaves Idle; the start announces it on this thread before any
// item of the run can end.
void RunSummary::onStateChanged() {
    // Ignoring changes while running keeps a run's counts from being reset by a later state change
    // of the same run.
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
    // The item's own row is tried first; a full scan by path follows only when that row no longer
    // holds the source.
    if (m_list->itemText(item, VideoList::PathColumn) == source)
        return item;
    for (int row = 0; row < m_list->itemCount(); ++row) {
        if (m_list->itemText(row, VideoList::PathColumn) == source)
            return row;
    }
    return -1;
}

RunLine::RunLine(RunSummary *summary, QWidget *parent)
    : QWidget(parent), label(new QLabel(this)), openButton(new QPushButton(tr("打开输出文件夹"), this)),
      retryButton(new QPushButton(tr("重试失败项"), this)), m_summary(summary) {
    label->setObjectName(QStringLiteral("runSummary"));
    openButton->setObjectName(QStringLiteral("openOutputFolder"));
    retryButton->setObjectName(QStringLiteral("retryFailed"));
    retryButton->setToolTip(tr("只重新处理失败和未开始的视频，已完成的保持不变"));
    for (QPushButton *button : {openButton, retryButton})
        button->setAutoDefault(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label, 1);
    layout->addWidget(openButton);
    layout->addWidget(retryButton);
    openButton->hide();
    retryButton->hide();
    // Nothing to say before the first run: the line takes no room.
    hide();

    m_openFolder = [this](const QString &folder) { openFolderOrShowPath(window(), folder); };
    connect(openButton, &QPushButton::clicked, this, [this] {
        if (m_openFolder)
            m_openFolder(m_summary->outputFolder());
    });
    connect(retryButton, &QPushButton::clicked, this, [this] {
        if (m_retry)
            m_retry();
    });

    BatchJob *job = summary->job();
    connect(job->monitor(), &ProgressMonitor::timeLeftChanged, this, &RunLine::showTimeLeft);
    // hideSummary runs with m_running already set, so it neither clears the label nor hides the
    // line before the estimate text is shown.
    connect(summary, &RunSummary::runStarted, this, [this] {
        m_running = true;
        hideSummary();
        label->setText(tr("正在估算剩余时间"));
        show();
    });
    connect(summary, &RunSummary::runEnded, this, [this] {
        m_running = false;
        showSummary();
    });
}

void RunLine::followList(VideoList *list) {
    const auto emptied = [this, list] {
        // The summary is hidden only when the list is empty and no run is going on; the retry
        // count is refreshed either way.
        if (list->itemCount() == 0 && !m_running)
            hideSummary();
        refreshRetry();
    };
    connect(list, &QAbstractItemModel::modelReset, this, emptied);
    connect(list, &QAbstractItemModel::rowsRemoved, this, emptied);
    connect(list, &QAbstractItemModel::rowsInserted, this, [this] { refreshRetry(); });
    connect(list, &QAbstractItemModel::rowsMoved, this, [this] { refreshRetry(); });
    // Only a status decides what a retry would make: the durations, facts and pictures that
    // keep arriving for new rows leave the count as it is. Lists without a status column
    // (the merge lists) count by their rows alone.
    connect(list, &QAbstractItemModel::dataChanged, this,
            [this, list](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const int status = list->statusColumn();
                // Refreshes only when the changed range covers the status column; with no status
                // column (-1) this never fires.
                if (status >= 0 && topLeft.column() <= status && status <= bottomRight.column())
                    refreshRetry();
            });
}

void RunLine::setRetry(std::function<int()> count, std::function<bool()> retry) {
    m_retryCount = std::move(count);
    m_retry = std::move(retry);
    refreshRetry();
}

void RunLine::refreshRetry() {
    // The count callback is asked only while a summary is shown after a run; otherwise 0 hides the
    // button.
    const int count = m_summaryShown && !m_running && m_retryCount ? m_retryCount() : 0;
    retryButton->setVisible(count > 0);
    if (count > 0)
        retryButton->setText(tr("重试失败项（%1 个）").arg(count));
}

void RunLine::showTimeLeft(int seconds) {
    if (!m_running)
        return;
    label->setText(seconds < 0 ? tr("正在估算剩余时间") : timeLeftText(seconds));
}

void RunLine::showSummary() {
    const QString folder = m_summary->outputFolder();
    label->setText(m_summary->text());
    label->setToolTip(folder);
    openButton->setToolTip(folder);
    openButton->setVisible(!folder.isEmpty());
    m_summaryShown = true;
    show();
    refreshRetry();
}

void RunLine::hideSummary() {
    m_summaryShown = false;
    // During a run the label keeps its time-left text and the line stays visible.
    if (!m_running)
        label->clear();
    label->setToolTip(QString());
    openButton->hide();
    retryButton->hide();
    if (!m_running)
        hide();
}

} // namespace yz
