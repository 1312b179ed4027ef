#pragma once

#include "jobs/merge/merge_options.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

namespace yz {

class JobButton;
class MergeJob;
class MergePage;
class ProgressArea;
class ProgressMonitor;
class RunLine;
class RunSummary;

/// Wires the merge job to its page: 超级按钮26 starts the job and, while it runs, stops it
/// after the current pair ("开始合并" / "停止合并"), or at once ("立即停止"; "正在停止", disabled,
/// once asked), with a pause beside it. The page's run line shows the time left and how a run
/// ended, and retries the pairs that were not made. The
/// start takes the page's choices: the container, the output folder (made and stored), the two
/// merge-all boxes and the paths both lists hold. The window's progress area follows the job.
///
/// The merge lists have no status column; pairs that could not be made are listed once the run
/// is over, in one message that gives the run's counts and names each missing video with the
/// step that failed and why.
class MergeController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MergeController)

public:
    /// Shows the failures of a run (default: a message box titled "友情提示：").
    using FailureReport = std::function<void(const QString &text)>;

    /// `progress` may be null (no progress area).
    MergeController(MergePage *page, ProgressArea *progress, QObject *parent = nullptr);
    ~MergeController() override;

    MergeJob *job() const { return m_job; }
    ProgressMonitor *monitor() const;
    /// Counts the pairs of each run; the page's run line shows how a run ended.
    RunSummary *summary() const { return m_summary; }
    RunLine *runLine() const { return m_runLine; }

    /// The pairs the lists make now that the last run did not make (by their sources); all
    /// of them before any run.
    QList<int> pairsNotMade() const;
    /// Makes those pairs.
    bool retryFailed();

    /// The page's choices now, without making or storing anything: the container, the folder
    /// edit's text trimmed (the default output folder when empty), the boxes and both lists' paths.
    MergeOptions pageOptions() const;

    void setFailureReport(FailureReport report) { m_report = std::move(report); }
    /// The failures of the last run, one line each ("<output name>：<status>", then
    /// "（<reason>）" when the job said why); empty when every pair was made.
    QStringList lastFailures() const { return m_failures; }

    /// For the window's destruction: stops the job, ends its running tool and waits for it.
    void shutDown();

private:
    /// The idle button's click: takes the page's options and starts the job (only the pairs
    /// `only` when given).
    bool start(const QList<int> &only = {});
    void onRunFinished();
    /// Rows `from` to `to` were added to the first list (`first`) or the second one: while a run
    /// goes on, their pairs join it.
    void onRowsAdded(bool first, int from, int to);
    /// Rows left the first list (`first`) or the second one: the run makes no pair of theirs
    /// that it has not begun.
    void onRowsGone(bool first);

    MergePage *const m_page;
    MergeJob *m_job;
    JobButton *m_button;
    RunSummary *m_summary;
    RunLine *m_runLine;
    FailureReport m_report;
    QSet<QString> m_made; ///< the pairs made, by their sources ("<first>+<second>")
    QHash<int, QString> m_targets;
    QStringList m_failures;
    /// The second list's rows by pair (their identities), for the notes saying how each pair
    /// was made.
    QList<quint64> m_secondRows;
    /// The run's sources by their rows' identities, in the job's order (rows added during the
    /// run after those it started with).
    QList<quint64> m_runFirst;
    QList<quint64> m_runSecond;
};

} // namespace yz
