#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace yz {

class BatchJob;
class VideoList;

/// How the items of one run ended.
struct RunCounts {
    int made = 0;        ///< an output stands
    int failed = 0;      ///< ended without an output
    int stopped = 0;     ///< "已停止": cut off by a stop
    int notStarted = 0;  ///< "未开始": a stop came before the item
    int sourcesKept = 0; ///< made, but the source to be deleted was kept
    /// Counts one item's end: an item with an output is made, whatever its status says.
    void add(const QString &status, const QString &output);
    friend bool operator==(const RunCounts &, const RunCounts &) = default;
};

/// The rows of a conversion or clip list that hold no made video: their status is not that
/// of a done or passed row (failed, stopped, not started, or added since the run).
QList<quint64> rowsNotMade(const VideoList *list);

/// Follows one job's runs for the window: counts how the items end, puts each item's reason
/// into the tooltip of its row (for the jobs that work on a list) and says when a run has
/// ended, with the folder its outputs went to.
class RunSummary final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunSummary)

public:
    /// `jobName` names the job in the summary ("视频转换" …); `list` may be null (merge).
    RunSummary(BatchJob *job, const QString &jobName, VideoList *list, QObject *parent = nullptr);

    /// The folder the run writes into; empty when the outputs go beside their sources (the
    /// folder of the first output is then taken). Set at each start.
    void setOutputFolder(const QString &folder) { m_folder = folder; }
    QString outputFolder() const;

    const QString &jobName() const { return m_jobName; }
    BatchJob *job() const { return m_job; }
    const RunCounts &counts() const { return m_counts; }
    /// "完成 N 个，失败 M 个，已停止 K 个", with "，未开始 L 个" when a stop left items untouched.
    QString text() const { return countsText(m_counts); }
    static QString countsText(const RunCounts &counts);

Q_SIGNALS:
    void runStarted();
    /// The run has ended; counts() and outputFolder() tell how.
    void runEnded();

private:
    void onStateChanged();
    void onItemStarted(int item, const QString &source);
    void onItemFinished(int item, const QString &status, const QString &output, const QString &source,
                        const QString &reason);
    int rowOf(int item, const QString &source) const;

    BatchJob *const m_job;
    const QString m_jobName;
    QPointer<VideoList> m_list;
    QString m_folder;
    QString m_firstOutput;
    RunCounts m_counts;
    bool m_running = false;
};

/// One page's line about its runs, beside its start button: the time left while a run goes on
/// ("剩余约 3 分 20 秒"), and once it has ended how it went ("完成 N 个，失败 M 个，已停止 K 个")
/// with a button that opens the output folder and, when items were not made, one that makes
/// just those again ("重试失败项"). It belongs to its page: another page's run does not show
/// here, and emptying the page's list takes the summary away.
class RunLine final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunLine)

public:
    /// Hands a folder to the desktop (default: openFolderOrShowPath).
    using FolderOpener = std::function<void(const QString &folder)>;

    /// Follows `summary`'s job: its time left while it runs, its summary once it has ended.
    explicit RunLine(RunSummary *summary, QWidget *parent = nullptr);

    /// The summary goes when one of these lists is emptied; the retry button follows its rows
    /// and their statuses.
    void followList(VideoList *list);
    /// How many items a retry would make now (0 hides the retry button) and how to start it
    /// (returns whether it started).
    void setRetry(std::function<int()> count, std::function<bool()> retry);
    /// Shows or hides the retry button as the count says now (the list has changed).
    void refreshRetry();

    void setFolderOpener(FolderOpener opener) { m_openFolder = std::move(opener); }

    bool isSummaryShown() const { return m_summaryShown; }
    QString summaryFolder() const { return m_summary->outputFolder(); }
    void hideSummary();

    QLabel *const label;            ///< runSummary: the time left, or how the last run ended
    QPushButton *const openButton;  ///< openOutputFolder: "打开输出文件夹"
    QPushButton *const retryButton; ///< retryFailed: "重试失败项"

private:
    void showTimeLeft(int seconds);
    void showSummary();

    RunSummary *const m_summary;
    bool m_summaryShown = false;
    bool m_running = false;
    std::function<int()> m_retryCount;
    std::function<bool()> m_retry;
    FolderOpener m_openFolder;
};

} // namespace yz
