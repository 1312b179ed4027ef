#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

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

} // namespace yz
