#pragma once

#include "tool/tool_runner.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

namespace yz {

/// Turns the reports of monitored tool runs into a percentage and keeps the item
/// counter of a job. Each job owns one; the window's progress area shows the signals
/// of whichever job is running. Thread-safe: jobs call it from their worker threads and
/// the signals reach the window queued.
///
/// Each worker thread has its own lane: its item's duration, status and percentage. An item
/// made in several tool runs (steps) gives each step its share of the item's work, so the
/// item's percentage covers the whole item. The run's progress counts the ended items whole
/// and the running ones by their percentages, never an item that has not ended.
///
/// The time left of the run comes from the items' lengths (as far as they are known before
/// they start: a list's probed durations) and the pace of the work: the speed the tool
/// reports until the run has measured its own, then the work done per second of the run.
/// Paused time does not count.
class ProgressMonitor final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressMonitor)

public:
    explicit ProgressMonitor(QObject *parent = nullptr);

    /// Duration (hh:mm:ss) of the calling thread's current run, against which progress is
    /// measured.
    void setTotalDuration(const QString &duration);
    QString totalDuration() const;

    /// Status of the last report received (a job may set it too).
    void setLastStatus(const QString &status);
    QString lastStatus() const;

    /// The calling thread's item's percentage (with one worker, the one shown).
    int percent() const;

    /// The handler for monitored runs: computes the percentage of the report's time
    /// against totalDuration() and records its status. After a completion or I/O error
    /// report the step stays complete until the next one (setTotalDuration, beginStep,
    /// startItem, showFor).
    void reportProgress(const ToolReport &report);
    OutputHandler handler();

    /// The calling thread's item goes on to its next step, which makes `share` (0 to 1) of the
    /// item's work; the steps before it count as done. An item starts with one step that
    /// makes all of it.
    void beginStep(double share);

    /// Progress area steps: shown for n items ("0 %", item 1 of n) of which `workers` run at
    /// once; `seconds` holds the length of each item as far as it is known (0: not known).
    void showFor(int items, int workers = 1, const QList<double> &seconds = {});
    /// The run takes more items, with their lengths as far as known.
    void addItems(int items, const QList<double> &seconds = {});
    /// addItems in two halves, for a caller that counts the items under a lock of its own and
    /// must not call out under it: countItems() records them and emits nothing; announceItems()
    /// then emits what changed.
    void countItems(int items, const QList<double> &seconds = {});
    void announceItems();
    /// Item `item` (1-based) of `items` starts on the calling thread. The counter shows how
    /// many items the run has started.
    void startItem(int item, int items);
    /// The calling thread's item has ended.
    void endItem();
    /// The calling thread's item needed no work after all (its row went before it was
    /// reached): the run counts it no more.
    void dropItem();
    /// The run is paused / goes on: paused time is not work time.
    void pause();
    void resume();
    void hide();

    /// Items of the run (dropped ones left out) and how many have ended.
    int itemCount() const;
    int endedCount() const;
    /// Seconds the run has left, -1 while it cannot tell.
    int timeLeft() const;

Q_SIGNALS:
    void percentChanged(int percent);
    void itemChanged(int item, int items);
    /// The run's progress: the ended items count 100 each, the running ones their percentage.
    void runProgressChanged(int hundredths, int items);
    /// Seconds the run has left (-1: cannot tell yet); 0 once it has ended.
    void timeLeftChanged(int seconds);
    void shown(int items);
    void hidden();

private:
    struct Lane {
        QString totalDuration;
        QString lastStatus;
        int percent = 0;
        bool complete = false; // the current step reported completion
        bool running = false;  // an item is under way on this lane
        int item = -1;         // its index
        bool stepped = false;  // the item's steps have been named (beginStep)
        double stepStart = 0;  // share of the item the steps before this one made
        double stepShare = 1;  // share of the item this step makes
        double stepDone = 0;   // how far this step is, 0 to 1
        double speed = 0;      // the tool's last speed in this step
    };
    enum class ItemState : char { Waiting, Running, Ended, Dropped };

    /// The calling thread's lane; m_mutex held.
    Lane &lane() const;
    /// The percentage to show; m_mutex held.
    int shownPercent() const;
    int runHundredths() const;
    /// The lane's item percentage from its step; m_mutex held.
    static void updatePercent(Lane &lane, int rawPercent);
    double itemSeconds(int item, const Lane *lane, double mean) const;
    double meanKnownSeconds() const;
    int computeTimeLeft() const;
    /// Collects what changed for the signals; m_mutex held.
    struct Changes {
        int percent = -1;
        int hundredths = -1;
        int timeLeft = -2;
        int items = 0;
    };
    Changes takeChanges();
    void emitChanges(const Changes &changes);

    mutable QMutex m_mutex;
    mutable QHash<Qt::HANDLE, Lane> m_lanes;
    int m_workers = 1;
    int m_items = 0;     // items of the run, dropped ones left out
    int m_ended = 0;     // items ended in this run
    int m_shownItem = 1; // the item number the counter shows
    int m_furthest = 0;  // the furthest item the counter has shown (several workers)
    int m_shown = 0;     // the percentage last signalled
    int m_shownHundredths = -1;
    int m_shownTimeLeft = -2;
    QList<double> m_seconds;     // by item: length when known, else 0
    QList<ItemState> m_states;   // by item
    QElapsedTimer m_clock;       // since showFor
    qint64 m_pausedMs = 0;       // paused time of the run
    QElapsedTimer m_pausedSince; // valid while paused
};

/// Seconds of an hh:mm:ss text (hours may have more than two digits); 0 for an empty text.
int toSeconds(const QString &clock);

/// Percentage of elapsed against total, rounded half up; 0 when total is 0.
int percentOf(int elapsedSeconds, int totalSeconds);

/// "剩余约 3 分 20 秒": the time left in a few words, coarser as it grows ("剩余约 1 小时 5 分");
/// empty when it is not known (negative).
QString timeLeftText(int seconds);

} // namespace yz
