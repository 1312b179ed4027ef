#pragma once

#include "tool/progress_monitor.h"
#include "tool/tool_runner.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace yz {

class VideoList;
struct MediaFacts;

/// Status texts the frame gives, the same in every job.
namespace frameStatus {
/// An item a forced stop cut off.
inline const QString Stopped = QStringLiteral("已停止");
/// An item a stop never reached.
inline const QString NotStarted = QStringLiteral("未开始");
} // namespace frameStatus

/// What an item's end tells besides its status and output, for the row's tooltip, the
/// command line's fields and machine-readable results.
struct ItemDetail {
    /// Why the item failed, in a few words a user understands; empty on success.
    QString reason;
    /// What was done to the streams (copied, encoded), when the job says so.
    QString streams;
    /// Wall-clock seconds the item took (set by the frame).
    double seconds = 0;
    /// The source was to be deleted after success and was kept (the reason says why).
    bool sourceKept = false;
    /// The source was deleted after success: only the output is left.
    bool sourceDeleted = false;
};

/// What the three batch jobs share: a worker thread that walks a number of items, one after
/// another or several side by side, the states Idle / Running / Stopping, a stop request read
/// before each item starts, a "stop now" that ends only this job's tool runs, a pause that
/// suspends them, the job's own progress monitor and the signals the window and the command
/// line follow. A job writes only its item work: it decides how many items a run has
/// (beginRun), does one item (runItem) and tidies up (endRun); the frame does the rest.
///
/// A run hands out its items as they come: a job may add items to the run under way
/// (extendRun) until the run has handed out its last one and ended.
///
/// With more than one worker, runItem is called on several threads at once: whatever a job
/// keeps for the whole run must then be guarded, and what belongs to one item kept with it.
///
/// Knows nothing of the window: signals are emitted on the worker thread and reach the
/// receivers queued.
class BatchJob : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchJob)

public:
    enum class State { Idle, Running, Stopping };
    Q_ENUM(State)

    explicit BatchJob(QObject *parent = nullptr);
    /// Subclasses must call finishWorker() in their destructor, before their members go.
    ~BatchJob() override;

    /// The job's own monitor; the window's progress area shows its signals.
    ProgressMonitor *monitor() { return &m_monitor; }
    State state() const;

    /// Stops after the item being worked on; no further item starts. Other jobs are not
    /// affected.
    void requestStop();
    /// Stops at once: asks this job's running tool to finish (it closes its file), kills it
    /// after a short grace, and starts no further tool run. Other jobs' runs go on. Ends a pause.
    void abortNow();

    /// Suspends the run: the running tools stop where they are (with every process they
    /// started), and no further item or tool run starts until resume(). Neither the silence
    /// watchdog nor the time left counts paused time. A stop ends the pause: the first lets the
    /// items under way finish, the second ends them. No effect where tools cannot be suspended
    /// (see canPause) or when no run is under way.
    void pause();
    void resume();
    bool paused() const;
    /// Whether this system lets a run be paused.
    static bool canPause();
    /// Blocks until the worker has ended (returns at once when none runs). Safe on the
    /// lists' thread: the worker never waits for that thread.
    void wait();

    bool stopRequested() const { return m_stopRequested; }
    bool abortRequested() const { return m_abortRequested; }

    /// The most items the window and the command line let one run work on at once: the
    /// processors this process may use.
    static int maxWorkers();
    /// The number of items the latest run works (worked) on at once.
    int workers() const { return m_workers; }

    /// The statuses the frame and the checks before an item give in every job: stopped, not
    /// started, passed by (--skip-done), not a video, a name too long, and the missing tool
    /// (its path written "<ffmpeg path>").
    static QStringList frameItemStatuses();

Q_SIGNALS:
    void stateChanged(yz::BatchJob::State state);
    /// The run was paused (true) or goes on (false).
    void pausedChanged(bool paused);
    /// Item `item` (0-based; a list row for conversion and clipping, a pair for merging) is
    /// being made from `source` into `target`.
    void itemStarted(int item, const QString &source, const QString &target);
    /// Item `item` ended with `status`; `output` is the file written, empty on failure;
    /// `source` names what it was made from; `detail` says why it failed and what was done.
    void itemFinished(int item, const QString &status, const QString &output, const QString &source,
                      const yz::ItemDetail &detail);
    /// Dry run: the program and argument line that item `item` would run.
    void commandPlanned(int item, const QString &program, const QString &argumentLine);
    void finished();

protected:
    /// Starts a run on the worker: beginRun(), then runItem() for each item until the count
    /// is reached or a stop is asked, then endRun(). Returns false (doing nothing) while a
    /// run is under way. The monitor is shown for `items` (the count a run announces; the
    /// run's real count is beginRun's), each of which lasts `seconds` as far as known.
    /// `workers` items run side by side (at least one).
    bool launch(int items, int workers = 1, const QList<double> &seconds = {});

    /// Adds `items` items to the end of the run under way (any thread); they get the indices
    /// after the run's last. Returns false when no run takes them: none is under way, it has
    /// been asked to stop, or it has already handed out its last item.
    bool extendRun(int items, const QList<double> &seconds = {});
    /// On the worker, in runItem: the item needs no work after all (its row was removed before
    /// it was reached); the run counts it no more.
    void dropItem();

    /// Calls `work(k)` for k = 0..count-1 on up to `threads` threads (workers() when 0; the
    /// calling one among them), starting no further call once a stop was asked. Returns how many
    /// calls started; those have all ended. The job's own fan-out (merge's encodes and probes)
    /// uses it, and the frame's item loop.
    int spread(int count, const std::function<void(int)> &work, int threads = 0);

    /// On the worker: prepares the run and gives its number of items (0 ends it at once).
    virtual int beginRun() = 0;
    /// On the worker: does item `index` (0-based) of `count`. The monitor's item counter
    /// has already moved to it.
    virtual void runItem(int index, int count) = 0;
    /// On the worker, after a stop, for each item the stop never reached: says that it was not
    /// started (frameStatus::NotStarted) in the job's own terms (its row, its source) through
    /// finishItem. The default reports the item with no source.
    virtual void reportNotStarted(int index);
    /// On the worker, after the last item or a stop: clean-up.
    virtual void endRun() {}

    /// Runs the tool as a run of this job: abortNow() ends it, and once an abort was asked no
    /// further run starts (the result then reads Killed). The output is collected joined
    /// (runToolJoined), so a marker that a read boundary cut is whole again when it is read.
    ToolResult run(const QString &program, const ArgLine &args, const OutputHandler &handler = {},
                   QString *output = nullptr);
    /// The streams of a file, from one probe run of this job (see probeStreams()).
    MediaFacts probe(const QString &path, const QString &program);

    /// Writes a status into the list's status column of the row with identity `id`, posted
    /// to the list's thread, so the worker never blocks on it; nothing happens when the row
    /// is gone.
    static void postStatus(VideoList *list, quint64 id, const QString &text);
    /// Asks the views to follow the row with identity `id`, the job's current row (posted as
    /// postStatus()).
    static void postEnsureVisible(VideoList *list, quint64 id);

    /// Why a run failed, for ItemDetail::reason: what the tool's output names (failureReason),
    /// or how the tool ended. Empty for a success, a stop and a missing tool (whose status
    /// already says it).
    static QString runFailureReason(const ToolResult &result, const QString &output);

    /// Emits itemFinished for `item`, with the seconds since the frame started the item this
    /// thread works on.
    void finishItem(int item, const QString &status, const QString &output, const QString &source,
                    ItemDetail detail = {});
    /// The same with only a reason for the detail.
    void finishItem(int item, const QString &status, const QString &output, const QString &source,
                    const QString &reason);

    /// Joins the worker; every subclass destructor calls it, so that no item work runs on a
    /// half-destroyed object.
    void finishWorker();

private:
    void work();
    /// Hands out the run's items to the workers until none is left and none is under way, or a
    /// stop was asked; returns the index of the first item not handed out.
    int runItems();
    void setState(State state);

    ProgressMonitor m_monitor;
    ToolRunGroup m_runs;
    std::thread m_worker;
    std::atomic_bool m_stopRequested{false};
    std::atomic_bool m_abortRequested{false};
    int m_workers = 1;
    mutable QMutex m_stateMutex;
    State m_state = State::Idle;

    // The items of the run under way; guarded by m_itemsMutex.
    mutable std::mutex m_itemsMutex;
    std::condition_variable m_itemsChanged;
    int m_count = 0;     // items of the run so far
    int m_next = 0;      // the next item to hand out
    int m_busy = 0;      // items under way
    bool m_open = false; // the run still takes items
    bool m_paused = false;
};

} // namespace yz

Q_DECLARE_METATYPE(yz::ItemDetail)
