#include "jobs/frame/batch_job.h"

#include "jobs/frame/finished_output.h"
#include "lists/video_list.h"
#include "tool/failure_reason.h"
#include "tool/processors.h"
#include "tool/source_check.h"
#include "tool/stream_probe.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace yz {

namespace {
// When the item the calling worker thread is on began.
thread_local QElapsedTimer t_itemClock;
} // namespace

BatchJob::BatchJob(QObject *parent) : QObject(parent) {}

BatchJob::~BatchJob() {
    // Subclasses have joined the worker already; this only guards against one that forgot.
    finishWorker();
}

BatchJob::State BatchJob::state() const {
    QMutexLocker locker(&m_stateMutex);
    return m_state;
}

void BatchJob::setState(State state) {
    {
        QMutexLocker locker(&m_stateMutex);
        if (m_state == state)
            return;
        m_state = state;
    }
    Q_EMIT stateChanged(state);
}

int BatchJob::maxWorkers() {
    return usableProcessors();
}

bool BatchJob::launch(int items, int workers, const QList<double> &seconds) {
    {
        QMutexLocker locker(&m_stateMutex);
        if (m_state != State::Idle)
            return false;
        m_state = State::Running;
    }
    // The previous worker has said it is done; only its return is left to wait for.
    if (m_worker.joinable())
        m_worker.join();
    m_stopRequested = false;
    m_abortRequested = false;
    m_runs.reopen();
    // The window and the command line offer up to one per processor; the frame takes what it is
    // given within reason.
    m_workers = std::clamp(workers, 1, 64);
    {
        std::lock_guard<std::mutex> lock(m_itemsMutex);
        m_count = 0;
        m_next = 0;
        m_busy = 0;
        m_open = true;
        m_paused = false;
    }
    m_monitor.showFor(items, m_workers, seconds);
    Q_EMIT stateChanged(State::Running);
    m_worker = std::thread([this] { work(); });
    return true;
}

bool BatchJob::extendRun(int items, const QList<double> &seconds) {
    if (items <= 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_itemsMutex);
        if (!m_open || m_stopRequested)
            return false;
        m_count += items;
        // The monitor counts them under the same lock, so that no item of them can start (or
        // the run end) before it does; it tells of them once the lock is let go, as a slot it
        // calls may ask the job for its state.
        m_monitor.countItems(items, seconds);
    }
    m_monitor.announceItems();
    m_itemsChanged.notify_all();
    return true;
}

void BatchJob::dropItem() {
    m_monitor.dropItem();
}

int BatchJob::spread(int count, const std::function<void(int)> &work, int threads) {
    std::mutex mutex;
    int next = 0;
    // Each thread takes the next index until none is left or a stop was asked; a stop lets the
    // calls under way end.
    const auto take = [&] {
        for (;;) {
            int k;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (next >= count || m_stopRequested)
                    return;
                k = next++;
            }
            work(k);
        }
    };
    std::vector<std::thread> helpers;
    for (int w = 1; w < std::min(threads > 0 ? threads : m_workers, count); ++w)
        helpers.emplace_back(take);
    take();
    for (std::thread &helper : helpers)
        helper.join();
    return next;
}

int BatchJob::runItems() {
    // Each worker takes the next item. One that finds none waits while another is under way,
    // since items may still come (extendRun); the last to find none closes the run. A pause
    // holds every worker before its next item; a stop lets the items under way end.
    const auto take = [this] {
        std::unique_lock<std::mutex> lock(m_itemsMutex);
        for (;;) {
            m_itemsChanged.wait(lock, [this] { return !m_paused || m_stopRequested || !m_open; });
            if (m_stopRequested || !m_open)
                return;
            if (m_next < m_count) {
                const int item = m_next++;
                const int count = m_count;
                ++m_busy;
                lock.unlock();
                m_monitor.startItem(item + 1, count);
                t_itemClock.start();
                runItem(item, count);
                t_itemClock.invalidate();
                m_monitor.endItem();
                lock.lock();
                --m_busy;
                m_itemsChanged.notify_all();
                continue;
            }
            if (m_busy == 0) {
                m_open = false;
                m_itemsChanged.notify_all();
                return;
            }
            m_itemsChanged.wait(lock);
        }
    };
    std::vector<std::thread> helpers;
    for (int w = 1; w < m_workers; ++w)
        helpers.emplace_back(take);
    take();
    for (std::thread &helper : helpers)
        helper.join();
    std::lock_guard<std::mutex> lock(m_itemsMutex);
    m_open = false;
    return m_next;
}

void BatchJob::work() {
    const int first = beginRun();
    {
        // Items added while the run was being prepared come after the run's own.
        std::lock_guard<std::mutex> lock(m_itemsMutex);
        m_count += first;
    }
    int next = runItems();
    // Every item gets an end, also those a stop left out.
    const int count = [this] {
        std::lock_guard<std::mutex> lock(m_itemsMutex);
        return m_count;
    }();
    for (; next < count; ++next)
        reportNotStarted(next);
    endRun();
    resume();
    m_monitor.hide();
    setState(State::Idle);
    Q_EMIT finished();
}

void BatchJob::requestStop() {
    {
        QMutexLocker locker(&m_stateMutex);
        if (m_state != State::Running)
            return;
        m_stopRequested = true;
        m_state = State::Stopping;
    }
    {
        std::lock_guard<std::mutex> lock(m_itemsMutex);
        m_open = false;
    }
    m_itemsChanged.notify_all();
    // The items under way are let finish: a paused run goes on to do so.
    resume();
    Q_EMIT stateChanged(State::Stopping);
}

void BatchJob::abortNow() {
    requestStop();
    if (state() == State::Idle)
        return;
    m_abortRequested = true;
    m_runs.endRuns();
    // A run paused while winding down after a first stop goes on to end: requestStop() resumes
    // only a run it stops itself.
    resume();
    // The button offers "stop now" no more.
    Q_EMIT stateChanged(state());
}

bool BatchJob::canPause() {
    return ToolRunGroup::canPause();
}

void BatchJob::pause() {
    // A run winding down after a first stop may be paused too; one being ended may not.
    if (!canPause() || state() == State::Idle || m_abortRequested)
        return;
    {
        std::lock_guard<std::mutex> lock(m_itemsMutex);
        if (m_paused)
            return;
        m_paused = true;
    }
    m_runs.pause();
    m_monitor.pause();
    Q_EMIT pausedChanged(true);
}

void BatchJob::resume() {
    {
        std::lock_guard<std::mutex> lock(m_itemsMutex);
        if (!m_paused)
            return;
        m_paused = false;
    }
    m_runs.resume();
    m_monitor.resume();
    m_itemsChanged.notify_all();
    Q_EMIT pausedChanged(false);
}

bool BatchJob::paused() const {
    std::lock_guard<std::mutex> lock(m_itemsMutex);
    return m_paused;
}

void BatchJob::wait() {
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

void BatchJob::finishWorker() {
    requestStop();
    wait();
}

QStringList BatchJob::frameItemStatuses() {
    return {frameStatus::Stopped,     frameStatus::NotStarted,
            finishedStatus::Skipped,  checkStatus::NotVideo,
            checkStatus::NameTooLong, status::missingTool(QStringLiteral("<ffmpeg path>"))};
}

void BatchJob::reportNotStarted(int index) {
    finishItem(index, frameStatus::NotStarted, QString(), QString());
}

void BatchJob::finishItem(int item, const QString &status, const QString &output, const QString &source,
                          ItemDetail detail) {
    if (t_itemClock.isValid())
        detail.seconds = t_itemClock.elapsed() / 1000.0;
    Q_EMIT itemFinished(item, status, output, source, detail);
}

QString BatchJob::runFailureReason(const ToolResult &result, const QString &output) {
    switch (result.end) {
    case ToolResult::End::Missing:
    case ToolResult::End::Killed:
        return {};
    case ToolResult::End::FailedToStart:
        return QStringLiteral("ffmpeg 无法启动");
    case ToolResult::End::Stalled:
        return QStringLiteral("ffmpeg 长时间没有输出，已被结束");
    case ToolResult::End::Crashed: {
        const QString reason = failureReason(output);
        return reason.isEmpty() ? QStringLiteral("ffmpeg 异常退出") : reason;
    }
    case ToolResult::End::Exited:
        break;
    }
    if (result.exitCode == 0)
        return outputWriteFailed(output) ? failureReason(output) : QString();
    const QString reason = failureReason(output);
    return reason.isEmpty() ? QStringLiteral("ffmpeg 出错退出（退出码 %1）").arg(result.exitCode) : reason;
}

void BatchJob::finishItem(int item, const QString &status, const QString &output, const QString &source,
                          const QString &reason) {
    ItemDetail detail;
    detail.reason = reason;
    finishItem(item, status, output, source, detail);
}

ToolResult BatchJob::run(const QString &program, const ArgLine &args, const OutputHandler &handler,
                         QString *output) {
    return runToolJoined(program, args, handler, output, &m_runs);
}

MediaFacts BatchJob::probe(const QString &path, const QString &program) {
    return probeStreams(path, program, &m_runs);
}

// Status writes are posted rather than waited for, so the worker never blocks on the
// list's thread and wait() may be called there. Posted calls keep their order. Rows are
// addressed by identity, so a row removed or moved during the run gets no stray status.
void BatchJob::postStatus(VideoList *list, quint64 id, const QString &text) {
    if (!list)
        return;
    const int column = list->statusColumn();
    if (column < 0)
        return;
    if (QThread::currentThread() == list->thread())
        list->setItemTextById(id, column, text);
    else
        QMetaObject::invokeMethod(
            list, [list, id, column, text] { list->setItemTextById(id, column, text); },
            Qt::QueuedConnection);
}

void BatchJob::postEnsureVisible(VideoList *list, quint64 id) {
    if (!list)
        return;
    auto show = [list, id] {
        const int row = list->indexOfId(id);
        if (row >= 0)
            list->followRow(row);
    };
    if (QThread::currentThread() == list->thread())
        show();
    else
        QMetaObject::invokeMethod(list, show, Qt::QueuedConnection);
}

} // namespace yz
