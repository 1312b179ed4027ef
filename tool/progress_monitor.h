#pragma once

#include "tool/tool_runner.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

namespace yz {

/// Turns the reports of monitored tool runs into a percentage and keeps the item
/// counter of a job. Each job owns one; the window's progress area shows the signals
/// of whichever job is running. Thread-safe: jobs call it from their worker threads and
/// the signals reach the window queued.
///
/// When a run works on several items at once, each worker thread has its own lane (its
/// item's duration, status and percentage), and the percentage shown is the whole run's:
/// the ended items and the running ones' shares.
class ProgressMonitor final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressMonitor)

public:
    explicit ProgressMonitor(QObject *parent = nullptr);

    /// Duration (hh:mm:ss) of the calling thread's item, against which progress is measured.
    void setTotalDuration(const QString &duration);
    QString totalDuration() const;

    /// Status of the last report received (a job may set it too).
    void setLastStatus(const QString &status);
    QString lastStatus() const;

    /// The calling thread's item's percentage (with one worker, the one shown).
    int percent() const;

    /// The handler for monitored runs: computes the percentage of the report's time
    /// against totalDuration() and records its status. After a completion or I/O error
    /// report it stays at 100 until the next item (setTotalDuration, startItem, showFor).
    void reportProgress(const ToolReport &report);
    OutputHandler handler();

    /// Progress area steps: shown for n items ("0 %", item 1 of n) of which `workers` run at
    /// once, item i of n (started on the calling thread), its end, hidden.
    void showFor(int items, int workers = 1);
    void startItem(int item, int items);
    void endItem();
    void hide();

Q_SIGNALS:
    void percentChanged(int percent);
    void itemChanged(int item, int items);
    void shown(int items);
    void hidden();

private:
    struct Lane {
        QString totalDuration;
        QString lastStatus;
        int percent = 0;
        bool complete = false; // the current run reported completion; set back by the next item
    };
    /// The calling thread's lane (the only one with one worker); m_mutex held.
    Lane &lane() const;
    /// The percentage to show; m_mutex held.
    int shownPercent() const;
    /// The percentage to signal when it differs from the last one signalled; m_mutex held.
    bool takeShownPercent(int *percent);

    mutable QMutex m_mutex;
    mutable QHash<Qt::HANDLE, Lane> m_lanes;
    int m_workers = 1;
    int m_items = 0;
    int m_ended = 0;    // items ended in this run (several workers)
    int m_shown = 0;    // the percentage last signalled
    int m_furthest = 0; // the furthest item started (several workers)
};

/// Seconds of an hh:mm:ss text (hours may have more than two digits); 0 for an empty text.
int toSeconds(const QString &clock);

/// Percentage of elapsed against total, rounded half up; 0 when total is 0.
int percentOf(int elapsedSeconds, int totalSeconds);

} // namespace yz
