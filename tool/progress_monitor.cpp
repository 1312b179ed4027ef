#include "tool/progress_monitor.h"

#include "tool/path_helpers.h"

#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <algorithm>

namespace yz {

ProgressMonitor::ProgressMonitor(QObject *parent) : QObject(parent) {}

ProgressMonitor::Lane &ProgressMonitor::lane() const {
    return m_lanes[m_workers > 1 ? QThread::currentThreadId() : nullptr];
}

int ProgressMonitor::shownPercent() const {
    if (m_workers <= 1)
        return lane().percent;
    // Several items at once: the whole run's share, ended items counted whole.
    if (m_items <= 0)
        return 0;
    qint64 sum = 100LL * m_ended;
    for (const Lane &running : std::as_const(m_lanes))
        sum += running.percent;
    return static_cast<int>(std::min<qint64>(100, sum / m_items));
}

bool ProgressMonitor::takeShownPercent(int *percent) {
    // Decided under the lock that computed the value, so that the values taken follow the
    // order of the reports even when two workers report at once.
    const int value = shownPercent();
    if (value == m_shown)
        return false;
    m_shown = value;
    *percent = value;
    return true;
}

void ProgressMonitor::setTotalDuration(const QString &duration) {
    QMutexLocker locker(&m_mutex);
    Lane &own = lane();
    own.totalDuration = duration;
    own.complete = false; // a new run is about to start
}

QString ProgressMonitor::totalDuration() const {
    QMutexLocker locker(&m_mutex);
    return lane().totalDuration;
}

void ProgressMonitor::setLastStatus(const QString &status) {
    QMutexLocker locker(&m_mutex);
    lane().lastStatus = status;
}

QString ProgressMonitor::lastStatus() const {
    QMutexLocker locker(&m_mutex);
    return lane().lastStatus;
}

int ProgressMonitor::percent() const {
    QMutexLocker locker(&m_mutex);
    return lane().percent;
}

void ProgressMonitor::reportProgress(const ToolReport &report) {
    int shown;
    {
        QMutexLocker locker(&m_mutex);
        Lane &own = lane();
        own.lastStatus = report.status;
        // A finished run (or one the tool gave up on with an I/O error) is complete, also
        // through the output that follows the marker (ffmpeg writes the overhead figure
        // separately); while it runs the bar follows the elapsed time.
        if (report.status == status::Done || report.status == status::IoError)
            own.complete = true;
        own.percent = own.complete ? 100 : percentOf(toSeconds(report.time), toSeconds(own.totalDuration));
        if (!takeShownPercent(&shown))
            return;
    }
    Q_EMIT percentChanged(shown);
}

OutputHandler ProgressMonitor::handler() {
    return [this](const ToolReport &report) { reportProgress(report); };
}

void ProgressMonitor::showFor(int items, int workers) {
    {
        QMutexLocker locker(&m_mutex);
        m_lanes.clear();
        m_workers = std::max(1, workers);
        m_items = items;
        m_ended = 0;
        m_shown = 0;
        m_furthest = 0;
    }
    Q_EMIT shown(items);
    Q_EMIT percentChanged(0);
    Q_EMIT itemChanged(1, items);
}

void ProgressMonitor::startItem(int item, int items) {
    {
        QMutexLocker locker(&m_mutex);
        Lane &own = lane();
        own.complete = false;
        if (m_workers > 1) {
            own.percent = 0;
            // Workers that took their items close together may get here in either order: the
            // counter shows the furthest item started.
            if (item <= m_furthest)
                return;
            m_furthest = item;
        }
    }
    Q_EMIT itemChanged(item, items);
}

void ProgressMonitor::endItem() {
    int shown;
    {
        QMutexLocker locker(&m_mutex);
        if (m_workers <= 1)
            return;
        ++m_ended;
        m_lanes.remove(QThread::currentThreadId());
        if (!takeShownPercent(&shown))
            return;
    }
    Q_EMIT percentChanged(shown);
}

void ProgressMonitor::hide() {
    Q_EMIT hidden();
}

int toSeconds(const QString &clock) {
    const QStringList parts = clock.split(u':');
    if (parts.size() >= 3) {
        return static_cast<int>(leadingNumber(parts.at(0)) * 3600 + leadingNumber(parts.at(1)) * 60 +
                                leadingNumber(parts.at(2)));
    }
    // Not a clock text: read the fixed positions as the classic format would.
    return static_cast<int>(leadingNumber(clock.left(2)) * 3600 + leadingNumber(clock.mid(3, 2)) * 60 +
                            leadingNumber(clock.right(2)));
}

int percentOf(int elapsedSeconds, int totalSeconds) {
    if (totalSeconds <= 0)
        return 0;
    const long long e = elapsedSeconds;
    const long long t = totalSeconds;
    return static_cast<int>((200 * e + t) / (2 * t));
}

} // namespace yz
