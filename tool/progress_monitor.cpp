#include "tool/progress_monitor.h"

#include "tool/path_helpers.h"

#include <QRegularExpression>
#include <QStringList>

namespace yz {

ProgressMonitor::ProgressMonitor(QObject *parent) : QObject(parent) {}

void ProgressMonitor::setTotalDuration(const QString &duration) {
    QMutexLocker locker(&m_mutex);
    m_totalDuration = duration;
    m_complete = false; // a new run is about to start
}

QString ProgressMonitor::totalDuration() const {
    QMutexLocker locker(&m_mutex);
    return m_totalDuration;
}

void ProgressMonitor::setLastStatus(const QString &status) {
    QMutexLocker locker(&m_mutex);
    m_lastStatus = status;
}

QString ProgressMonitor::lastStatus() const {
    QMutexLocker locker(&m_mutex);
    return m_lastStatus;
}

int ProgressMonitor::percent() const {
    QMutexLocker locker(&m_mutex);
    return m_percent;
}

void ProgressMonitor::setPercent(int percent) {
    {
        QMutexLocker locker(&m_mutex);
        if (m_percent == percent)
            return;
        m_percent = percent;
    }
    Q_EMIT percentChanged(percent);
}

void ProgressMonitor::reportProgress(const ToolReport &report) {
    int value;
    {
        QMutexLocker locker(&m_mutex);
        m_lastStatus = report.status;
        // A finished run (or one the tool gave up on with an I/O error) is complete, also
        // through the output that follows the marker (ffmpeg writes the overhead figure
        // separately); while it runs the bar follows the elapsed time.
        if (report.status == status::Done || report.status == status::IoError)
            m_complete = true;
        value = m_complete ? 100 : percentOf(toSeconds(report.time), toSeconds(m_totalDuration));
    }
    setPercent(value);
}

OutputHandler ProgressMonitor::handler() {
    return [this](const ToolReport &report) { reportProgress(report); };
}

void ProgressMonitor::showFor(int items) {
    {
        QMutexLocker locker(&m_mutex);
        m_percent = 0;
        m_complete = false;
    }
    Q_EMIT shown(items);
    Q_EMIT percentChanged(0);
    Q_EMIT itemChanged(1, items);
}

void ProgressMonitor::startItem(int item, int items) {
    {
        QMutexLocker locker(&m_mutex);
        m_complete = false;
    }
    Q_EMIT itemChanged(item, items);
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
