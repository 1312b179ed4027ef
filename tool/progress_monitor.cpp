#include "tool/progress_monitor.h"

#include "tool/path_helpers.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace yz {

namespace {

// Before the run has worked this long its own pace says little: the tool's speed stands in.
constexpr qint64 kMeasureAfterMs = 3000;

} // namespace

ProgressMonitor::ProgressMonitor(QObject *parent) : QObject(parent) {}

ProgressMonitor::Lane &ProgressMonitor::lane() const {
    return m_lanes[m_workers > 1 ? QThread::currentThreadId() : nullptr];
}

int ProgressMonitor::runHundredths() const {
    qint64 sum = 100LL * m_ended;
    for (const Lane &running : std::as_const(m_lanes)) {
        if (running.running)
            sum += std::clamp(running.percent, 0, 100);
    }
    return static_cast<int>(std::min<qint64>(sum, 100LL * m_items));
}

int ProgressMonitor::shownPercent() const {
    if (m_workers <= 1)
        return lane().percent;
    // Several items at once: the whole run's share.
    if (m_items <= 0)
        return 0;
    return std::min(100, runHundredths() / m_items);
}

void ProgressMonitor::updatePercent(Lane &own, int rawPercent) {
    if (own.stepStart <= 0 && own.stepShare >= 1) {
        // One step makes the whole item: the percentage as computed, also beyond 100.
        own.stepDone = std::clamp(rawPercent, 0, 100) / 100.0;
        own.percent = rawPercent;
        return;
    }
    own.stepDone = std::clamp(rawPercent, 0, 100) / 100.0;
    own.percent =
        static_cast<int>(std::lround(100 * std::min(1.0, own.stepStart + own.stepShare * own.stepDone)));
}

ProgressMonitor::Changes ProgressMonitor::takeChanges() {
    // Decided under the lock that computed the values, so that the values taken follow the
    // order of the reports even when two workers report at once.
    Changes changes;
    changes.items = m_items;
    if (const int value = shownPercent(); value != m_shown) {
        m_shown = value;
        changes.percent = value;
    }
    if (const int value = runHundredths(); value != m_shownHundredths) {
        m_shownHundredths = value;
        changes.hundredths = value;
    }
    if (const int value = computeTimeLeft(); value != m_shownTimeLeft) {
        m_shownTimeLeft = value;
        changes.timeLeft = value;
    }
    return changes;
}

void ProgressMonitor::emitChanges(const Changes &changes) {
    // The time left first: a reader that prints a line when the percentage moves prints the
    // time left of the same report, not the one before.
    if (changes.timeLeft >= -1)
        Q_EMIT timeLeftChanged(changes.timeLeft);
    if (changes.percent >= 0)
        Q_EMIT percentChanged(changes.percent);
    if (changes.hundredths >= 0)
        Q_EMIT runProgressChanged(changes.hundredths, changes.items);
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
    Changes changes;
    {
        QMutexLocker locker(&m_mutex);
        Lane &own = lane();
        own.lastStatus = report.status;
        own.speed = report.speed;
        // A finished run (or one the tool gave up on with an I/O error) is complete, also
        // through the output that follows the marker (ffmpeg writes the overhead figure
        // separately); while it runs the bar follows the elapsed time.
        if (report.status == status::Done || report.status == status::IoError)
            own.complete = true;
        updatePercent(own,
                      own.complete ? 100 : percentOf(toSeconds(report.time), toSeconds(own.totalDuration)));
        changes = takeChanges();
    }
    emitChanges(changes);
}

OutputHandler ProgressMonitor::handler() {
    return [this](const ToolReport &report) { reportProgress(report); };
}

void ProgressMonitor::beginStep(double share) {
    Changes changes;
    {
        QMutexLocker locker(&m_mutex);
        Lane &own = lane();
        if (own.stepped)
            own.stepStart = std::min(1.0, own.stepStart + own.stepShare);
        own.stepped = true;
        own.stepShare = std::clamp(share, 0.0, 1.0 - own.stepStart);
        own.stepDone = 0;
        own.speed = 0;
        own.complete = false;
        own.percent = static_cast<int>(std::lround(100 * own.stepStart));
        changes = takeChanges();
    }
    emitChanges(changes);
}

void ProgressMonitor::showFor(int items, int workers, const QList<double> &seconds) {
    int timeLeft = -1;
    {
        QMutexLocker locker(&m_mutex);
        m_lanes.clear();
        m_workers = std::max(1, workers);
        m_items = std::max(0, items);
        m_ended = 0;
        m_shownItem = 1;
        m_shown = 0;
        m_furthest = 0;
        m_shownHundredths = 0;
        m_seconds = seconds.mid(0, m_items);
        m_seconds.resize(m_items, 0.0);
        m_states = QList<ItemState>(m_items, ItemState::Waiting);
        m_clock.start();
        m_pausedMs = 0;
        m_pausedSince.invalidate();
        m_shownTimeLeft = timeLeft = computeTimeLeft();
    }
    Q_EMIT shown(items);
    Q_EMIT percentChanged(0);
    Q_EMIT itemChanged(1, items);
    Q_EMIT runProgressChanged(0, items);
    Q_EMIT timeLeftChanged(timeLeft);
}

void ProgressMonitor::addItems(int items, const QList<double> &seconds) {
    if (items <= 0)
        return;
    countItems(items, seconds);
    announceItems();
}

void ProgressMonitor::countItems(int items, const QList<double> &seconds) {
    if (items <= 0)
        return;
    QMutexLocker locker(&m_mutex);
    for (int k = 0; k < items; ++k) {
        m_seconds.append(k < seconds.size() ? seconds.at(k) : 0.0);
        m_states.append(ItemState::Waiting);
    }
    m_items += items;
}

void ProgressMonitor::announceItems() {
    Changes changes;
    int started = 0;
    {
        QMutexLocker locker(&m_mutex);
        started = std::max(1, m_shownItem);
        changes = takeChanges();
        changes.hundredths = runHundredths(); // the range has changed
    }
    Q_EMIT itemChanged(started, changes.items);
    emitChanges(changes);
}

void ProgressMonitor::startItem(int item, int items) {
    int shownItem = item;
    int count = items;
    {
        QMutexLocker locker(&m_mutex);
        Lane &own = lane();
        own.complete = false;
        own.running = true;
        own.item = item - 1;
        own.stepped = false;
        own.stepStart = 0;
        own.stepShare = 1;
        own.stepDone = 0;
        own.speed = 0;
        if (m_workers > 1)
            own.percent = 0;
        if (own.item >= 0 && own.item < m_states.size()) {
            m_states[own.item] = ItemState::Running;
            // Items dropped before this one are no longer counted.
            shownItem -= static_cast<int>(
                std::count(m_states.cbegin(), m_states.cbegin() + own.item, ItemState::Dropped));
            count = m_items;
        }
        // Workers that took their items close together may get here in either order: the
        // counter shows the furthest item started.
        if (m_workers > 1) {
            if (shownItem <= m_furthest)
                return;
            m_furthest = shownItem;
        }
        m_shownItem = shownItem;
    }
    Q_EMIT itemChanged(shownItem, count);
}

void ProgressMonitor::endItem() {
    Changes changes;
    {
        QMutexLocker locker(&m_mutex);
        Lane &own = lane();
        if (!own.running)
            return;
        own.running = false;
        if (own.item >= 0 && own.item < m_states.size())
            m_states[own.item] = ItemState::Ended;
        ++m_ended;
        if (m_workers > 1)
            m_lanes.remove(QThread::currentThreadId());
        changes = takeChanges();
    }
    emitChanges(changes);
}

void ProgressMonitor::dropItem() {
    Changes changes;
    int started = 0;
    {
        QMutexLocker locker(&m_mutex);
        Lane &own = lane();
        if (!own.running)
            return;
        own.running = false;
        own.percent = 0;
        if (own.item >= 0 && own.item < m_states.size())
            m_states[own.item] = ItemState::Dropped;
        m_items = std::max(0, m_items - 1);
        m_furthest = std::min(m_furthest, m_items);
        m_shownItem = started = std::max(1, std::min(m_shownItem, m_items));
        if (m_workers > 1)
            m_lanes.remove(QThread::currentThreadId());
        changes = takeChanges();
        changes.hundredths = runHundredths();
    }
    Q_EMIT itemChanged(started, changes.items);
    emitChanges(changes);
}

void ProgressMonitor::pause() {
    QMutexLocker locker(&m_mutex);
    if (!m_pausedSince.isValid())
        m_pausedSince.start();
}

void ProgressMonitor::resume() {
    QMutexLocker locker(&m_mutex);
    if (m_pausedSince.isValid()) {
        m_pausedMs += m_pausedSince.elapsed();
        m_pausedSince.invalidate();
    }
}

void ProgressMonitor::hide() {
    {
        QMutexLocker locker(&m_mutex);
        m_shownTimeLeft = 0;
    }
    Q_EMIT timeLeftChanged(0);
    Q_EMIT hidden();
}

int ProgressMonitor::itemCount() const {
    QMutexLocker locker(&m_mutex);
    return m_items;
}

int ProgressMonitor::endedCount() const {
    QMutexLocker locker(&m_mutex);
    return m_ended;
}

int ProgressMonitor::timeLeft() const {
    QMutexLocker locker(&m_mutex);
    return computeTimeLeft();
}

// The mean length of the items whose length is known; 0 when none is.
double ProgressMonitor::meanKnownSeconds() const {
    double sum = 0;
    int known = 0;
    for (const double s : m_seconds) {
        if (s > 0) {
            sum += s;
            ++known;
        }
    }
    for (const Lane &l : std::as_const(m_lanes)) {
        if (l.running && (l.item < 0 || l.item >= m_seconds.size() || m_seconds.at(l.item) <= 0)) {
            if (const int s = toSeconds(l.totalDuration); s > 0) {
                sum += s;
                ++known;
            }
        }
    }
    return known > 0 ? sum / known : 0;
}

// The work an item stands for, in seconds of media: its known length, what its run reads, or
// `mean`, the mean of the others.
double ProgressMonitor::itemSeconds(int item, const Lane *running, double mean) const {
    if (item >= 0 && item < m_seconds.size() && m_seconds.at(item) > 0)
        return m_seconds.at(item);
    if (running) {
        if (const int s = toSeconds(running->totalDuration); s > 0)
            return s;
    }
    return mean;
}

int ProgressMonitor::computeTimeLeft() const {
    if (!m_clock.isValid() || m_items <= 0)
        return -1;
    double left = 0;
    double done = 0;
    double toolPace = 0; // seconds of media per second, as the tools report it
    const double mean = meanKnownSeconds();
    for (int k = 0; k < m_states.size(); ++k) {
        if (m_states.at(k) == ItemState::Waiting)
            left += itemSeconds(k, nullptr, mean);
        else if (m_states.at(k) == ItemState::Ended)
            done += itemSeconds(k, nullptr, mean);
    }
    for (const Lane &l : std::as_const(m_lanes)) {
        if (!l.running)
            continue;
        const double seconds = itemSeconds(l.item, &l, mean);
        const double fraction = std::clamp(l.percent, 0, 100) / 100.0;
        left += seconds * (1 - fraction);
        done += seconds * fraction;
        // A step that reads `stepSeconds` of media at `speed` makes `stepShare` of the item.
        // A small step (a copy before the encodes, say) runs far faster than the rest of its
        // item: its speed would promise an end far too soon, so only a step that makes most
        // of its item stands for the item's pace.
        const int stepSeconds = toSeconds(l.totalDuration);
        if (l.speed > 0 && stepSeconds > 0 && !l.complete && l.stepShare >= 0.5)
            toolPace += l.speed * l.stepShare * seconds / stepSeconds;
    }
    if (left <= 0 && done <= 0)
        return -1; // no length known at all
    const qint64 pausedNow = m_pausedSince.isValid() ? m_pausedSince.elapsed() : 0;
    const qint64 workedMs = m_clock.elapsed() - m_pausedMs - pausedNow;
    double pace = 0;
    if (workedMs >= kMeasureAfterMs && done > 0)
        pace = done / (workedMs / 1000.0);
    else
        pace = toolPace;
    if (pace <= 0)
        return -1;
    return static_cast<int>(std::ceil(left / pace));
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

QString timeLeftText(int seconds) {
    if (seconds < 0)
        return {};
    // Whole figures a reader takes in at a glance: 5 s steps under a minute, 10 s steps under
    // ten minutes, whole minutes beyond.
    if (seconds < 60) {
        const int rounded = seconds == 0 ? 0 : std::max(5, (seconds + 4) / 5 * 5);
        if (rounded < 60)
            return QCoreApplication::translate("yz::ProgressMonitor", "剩余约 %1 秒").arg(rounded);
        seconds = 60;
    }
    if (seconds < 600) {
        const int rounded = (seconds + 9) / 10 * 10;
        const int minutes = rounded / 60;
        const int rest = rounded % 60;
        return rest == 0 ? QCoreApplication::translate("yz::ProgressMonitor", "剩余约 %1 分").arg(minutes)
                         : QCoreApplication::translate("yz::ProgressMonitor", "剩余约 %1 分 %2 秒")
                               .arg(minutes)
                               .arg(rest);
    }
    const int minutes = (seconds + 59) / 60;
    if (minutes < 60)
        return QCoreApplication::translate("yz::ProgressMonitor", "剩余约 %1 分").arg(minutes);
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    return rest == 0 ? QCoreApplication::translate("yz::ProgressMonitor", "剩余约 %1 小时").arg(hours)
                     : QCoreApplication::translate("yz::ProgressMonitor", "剩余约 %1 小时 %2 分")
                           .arg(hours)
                           .arg(rest);
}

} // namespace yz
