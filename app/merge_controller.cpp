#include "app/merge_controller.h"

#include "app/form_widgets.h"
#include "app/job_button.h"
#include "app/merge_page.h"
#include "app/output_row.h"
#include "app/progress_area.h"
#include "app/run_summary.h"
#include "jobs/merge/merge_checks.h"
#include "jobs/merge/merge_job.h"
#include "lists/video_list.h"
#include "tool/language.h"
#include "tool/run_directory.h"
#include "tool/settings_keys.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace yz {

namespace {

QStringList pathsOf(const VideoList *list) {
    QStringList paths;
    if (!list)
        return paths;
    for (int row = 0; row < list->itemCount(); ++row)
        paths.append(list->itemText(row, VideoList::PathColumn));
    return paths;
}

} // namespace

MergeController::MergeController(MergePage *page, ProgressArea *progress, QObject *parent)
    : QObject(parent), m_page(page), m_job(new MergeJob(this)),
      m_button(new JobButton(
          page->startButton, m_job, {tr("开始合并"), tr("停止合并")}, [this] { return start(); }, this)),
      m_summary(new RunSummary(m_job, tr("合并视频"), nullptr, this)),
      m_runLine(new RunLine(m_summary, page->startButton->parentWidget())) {
    if (progress)
        progress->attach(m_job->monitor());
    placeBeside(m_button->pauseButton(), m_runLine);
    m_runLine->followList(m_page->first.list);
    m_runLine->followList(m_page->second.list);
    m_runLine->setRetry([this] { return int(pairsNotMade().size()); }, [this] { return retryFailed(); });
    // The pairs a retry would make change with "merge all" as well as with the lists' rows.
    for (QCheckBox *box : {m_page->mergeAllFirstBox, m_page->mergeAllSecondBox})
        connect(box, &QCheckBox::toggled, m_runLine, &RunLine::refreshRetry);
    m_report = [this](const QString &text) {
        QMessageBox::information(m_page->window(), tr("友情提示："), text);
    };
    connect(m_job, &MergeJob::itemStarted, this,
            [this](int pair, const QString &, const QString &target) { m_targets.insert(pair, target); });
    connect(m_job, &MergeJob::itemFinished, this,
            [this](int pair, const QString &status, const QString &output, const QString &sources,
                   const ItemDetail &detail) {
                if (!output.isEmpty())
                    m_made.insert(sources);
                // Pairs a stop never reached are counted in the summary, not listed.
                if (!output.isEmpty() || status == QStringLiteral("未开始"))
                    return;
                const QString shownStatus = displayStatus(status);
                QString line = QFileInfo(m_targets.value(pair)).fileName() + tr("：");
                // A reason that says the status again ("不是视频文件或文件已损坏" after "不是视频文件")
                // stands alone; another follows the status.
                const QString reason = displayReason(detail.reason);
                if (reason.contains(shownStatus, Qt::CaseInsensitive))
                    line += reason;
                else if (!reason.isEmpty())
                    line += shownStatus + tr("（%1）").arg(reason);
                else
                    line += shownStatus;
                m_failures.append(line);
            });
    // How each pair was made (its streams copied or encoded, and why), in the tooltip of the
    // second part's row: the output is named after that part.
    connect(
        m_job, &MergeJob::itemFinished, this,
        [this](int pair, const QString &, const QString &output, const QString &, const ItemDetail &detail) {
            VideoList *list = m_page->second.list;
            if (!list || output.isEmpty() || detail.streams.isEmpty() || pair < 0 ||
                pair >= m_secondRows.size())
                return;
            const int row = list->indexOfId(m_secondRows.at(pair));
            if (row < 0)
                return;
            const QString line =
                QFileInfo(output).fileName() + QStringLiteral("：") + displayReason(detail.streams);
            const QString note = list->itemNote(row);
            list->setItemNote(row, note.isEmpty() ? line : note + u'\n' + line);
        });
    connect(m_job, &MergeJob::finished, this, &MergeController::onRunFinished);
    // Videos added to a list while its run goes on make their pairs in that run; a row removed
    // before its pairs are reached makes none.
    for (const bool first : {true, false}) {
        VideoList *list = first ? m_page->first.list : m_page->second.list;
        if (!list)
            continue;
        connect(list, &QAbstractItemModel::rowsInserted, this,
                [this, first](const QModelIndex &, int from, int to) { onRowsAdded(first, from, to); });
        connect(list, &QAbstractItemModel::rowsRemoved, this, [this, first] { onRowsGone(first); });
        connect(list, &QAbstractItemModel::modelReset, this, [this, first] { onRowsGone(first); });
    }
}

void MergeController::onRowsAdded(bool first, int from, int to) {
    VideoList *list = first ? m_page->first.list : m_page->second.list;
    if (m_job->state() != MergeJob::State::Running)
        return;
    QStringList paths;
    QList<quint64> ids;
    for (int row = from; row <= to; ++row) {
        paths.append(list->itemText(row, VideoList::PathColumn));
        ids.append(list->itemId(row));
    }
    // Taken when the list is not joined into one part; otherwise the retry makes them.
    const QList<int> named = m_job->addSources(first, paths);
    if (named.isEmpty())
        return;
    (first ? m_runFirst : m_runSecond) += ids;
    for (const int j : named)
        m_secondRows.append(m_runSecond.value(j));
}

void MergeController::onRowsGone(bool first) {
    const VideoList *list = first ? m_page->first.list : m_page->second.list;
    if (m_job->state() == MergeJob::State::Idle)
        return;
    QSet<quint64> listed;
    for (int row = 0; row < list->itemCount(); ++row)
        listed.insert(list->itemId(row));
    const QList<quint64> &sources = first ? m_runFirst : m_runSecond;
    for (int k = 0; k < sources.size(); ++k) {
        if (!listed.contains(sources.at(k)))
            m_job->dropSource(first, k);
    }
}

MergeController::~MergeController() {
    shutDown();
}

ProgressMonitor *MergeController::monitor() const {
    return m_job->monitor();
}

MergeOptions MergeController::pageOptions() const {
    MergeOptions options;
    options.format = m_page->targetFormat();
    options.folder = m_page->folderEdit->text().trimmed();
    if (options.folder.isEmpty())
        options.folder = defaultOutputFolder();
    options.joinFirst = m_page->mergeAllFirstBox->isChecked();
    options.joinSecond = m_page->mergeAllSecondBox->isChecked();
    options.copyWhenPossible = m_page->copyWhenPossibleBox->isChecked();
    options.firstSources = pathsOf(m_page->first.list);
    options.secondSources = pathsOf(m_page->second.list);
    return options;
}

QList<int> MergeController::pairsNotMade() const {
    const MergeOptions options = pageOptions();
    QList<int> pairs;
    for (int pair = 0; pair < mergePairCount(options); ++pair) {
        if (!m_made.contains(mergePairSources(options, pair)))
            pairs.append(pair);
    }
    return pairs;
}

bool MergeController::retryFailed() {
    const QList<int> pairs = pairsNotMade();
    return !pairs.isEmpty() && start(pairs);
}

bool MergeController::start(const QList<int> &only) {
    MergeOptions options = pageOptions();
    if (mergePairCount(options) == 0)
        return false;
    options.pairs = only;
    options.folder = m_page->outputRow->commit();
    if (const QString problem = mergeStartProblem(options); !problem.isEmpty()) {
        if (m_report)
            m_report(problem);
        return false;
    }
    m_targets.clear();
    m_failures.clear();
    // A retry keeps what the runs before it made, and the notes on how they were made; a whole
    // run starts afresh.
    if (only.isEmpty()) {
        m_made.clear();
        if (m_page->second.list)
            m_page->second.list->clearItemNotes();
    }
    // How each pair was made goes into the tooltip of its second part's row. Pairs go first
    // parts outer, second parts inner, and a joined second list is named after its last part;
    // a run of some pairs numbers them in the order it makes them.
    const auto idsOf = [](const VideoList *list) {
        QList<quint64> ids;
        for (int row = 0; list && row < list->itemCount(); ++row)
            ids.append(list->itemId(row));
        return ids;
    };
    m_runFirst = idsOf(m_page->first.list);
    m_runSecond = idsOf(m_page->second.list);
    QList<quint64> rowOfPair;
    const int firsts = options.joinFirst ? 1 : int(options.firstSources.size());
    const int seconds = options.joinSecond ? 1 : int(options.secondSources.size());
    for (int i = 0; i < firsts; ++i) {
        for (int j = 0; j < seconds; ++j)
            rowOfPair.append(
                m_runSecond.value(options.joinSecond ? int(options.secondSources.size()) - 1 : j));
    }
    m_secondRows.clear();
    if (only.isEmpty())
        m_secondRows = rowOfPair;
    for (const int pair : only)
        m_secondRows.append(rowOfPair.value(pair));
    m_summary->setOutputFolder(options.folder);
    options.workers = sideBySideSetting();
    options.encoding = encoderSettingsFromFile();
    return m_job->start(options);
}

void MergeController::onRunFinished() {
    if (m_failures.isEmpty() || !m_report)
        return;
    m_report(m_summary->text() + u'\n' + tr("以下新视频未能生成：\n") + m_failures.join(u'\n'));
}

void MergeController::shutDown() {
    m_button->shutDown();
}

} // namespace yz
