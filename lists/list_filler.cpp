/*
 * Fills a VideoList from files or folder scans on worker threads and reads each new row's facts,
 * and optionally its thumbnail, in the background. addFiles and addFolder append rows and open a
 * batch. queueProbes feeds a shared job queue that up to m_probeThreads probeLoop workers drain,
 * and each finished job lowers its batch's pending count. A batch ends, with batchFinished, once
 * it is marked complete and nothing is pending. Every signal is queued to the object's thread
 * through report, and shutDown stops and joins all workers.
 */
#include "lists/list_filler.h"

#include "lists/folder_scan.h"
#include "lists/video_list.h"
#include "tool/run_directory.h"
#include "tool/stream_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace yz {

QString duplicatesText(int count) {
    // A zero or negative count gives an empty text, so the caller can show the result as is.
    if (count <= 0)
        return {};
    return QCoreApplication::translate("yz::ListFiller", "已跳过 %1 个重复的视频").arg(count);
}

// Durations are probed only when the list has a duration column, and the probe threads are clamped
// to between 1 and 4.
ListFiller::ListFiller(VideoList *list, bool probeDurations, QObject *parent)
    : QObject(parent), m_list(list), m_listAlive(list),
      m_probeDurations(probeDurations && list->durationColumn() >= 0),
      m_probeThreads(std::clamp(QThread::idealThreadCount(), 1, 4)) {
    setCacheFolder(QString());
}

// Replaces the probe and thumbnailer set before, because both lambdas share the new cache; set a
// custom one with setProbe or setThumbnailer after this call.
void ListFiller::setCacheFolder(const QString &folder) {
    m_cache = std::make_shared<MediaCache>(folder);
    // One probe per file: what it read is kept under the file's path, time and size.
    m_probe = [cache = m_cache](const QString &path) {
        if (const std::optional<VideoFacts> kept = cache->facts(path))
            return *kept;
        const MediaFacts media = probeStreams(path, toolPath());
        const VideoFacts facts = VideoFacts::from(media, QFileInfo(path).size());
        // Only a verdict of the tool on the file is kept: it opened the file, or said it holds
        // no media. A run that could not start, or was ended (the window closing ends every
        // run), says nothing about the file, and the next listing asks again.
        if (media.opened || media.unreadable)
            cache->storeFacts(path, facts);
        return facts;
    };
    m_thumbnailer = [cache = m_cache](const QString &path, const VideoFacts &facts) {
        // An empty file name from the cache means there is nowhere to keep a picture, so none is
        // made.
        const QString file = cache->thumbnailFile(path);
        if (file.isEmpty())
            return QString();
        // A thumbnail already on disk is reused without running the tool again.
        if (QFileInfo::exists(file) || makeThumbnail(path, facts.duration, file, toolPath()))
            return file;
        return QString();
    };
}

void ListFiller::setThumbnailer(Thumbnailer thumbnailer) {
    m_thumbnailer = std::move(thumbnailer);
}

void ListFiller::setThumbnails(bool on) {
    std::lock_guard lock(m_mutex);
    m_thumbnails = on;
    if (!on)
        m_thumbnailQueue.clear();
}

int ListFiller::thumbnailsPending() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_thumbnailQueue.size());
}

ListFiller::~ListFiller() {
    shutDown();
}

void ListFiller::setProbe(Probe probe) {
    m_probe = std::move(probe);
}

void ListFiller::setProbeThreads(int count) {
    std::lock_guard lock(m_mutex);
    m_probeThreads = std::max(count, 1);
}

int ListFiller::pendingBatches() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_batches.size());
}

int ListFiller::rowsFound() const {
    std::lock_guard lock(m_mutex);
    return m_found;
}

int ListFiller::rowsRead() const {
    std::lock_guard lock(m_mutex);
    return m_read;
}

void ListFiller::rowsAdded(int count) {
    std::unique_lock lock(m_mutex);
    // After shutDown the counters stay as they are and nothing more is reported.
    if (m_stopping)
        return;
    m_found += count;
    // Without duration probes a row needs no further reading, so it counts as read as soon as it
    // is added.
    if (!m_probeDurations)
        m_read += count;
    reportProgress(lock);
}

// The lock parameter only shows that the caller holds m_mutex: the counts are copied now, under
// the lock, and emitted later.
void ListFiller::reportProgress(std::unique_lock<std::mutex> &lock) {
    Q_UNUSED(lock);
    report([this, read = m_read, found = m_found] { Q_EMIT progressed(read, found); });
}

void ListFiller::report(std::function<void()> emitSignal) {
    // Runs on this object's thread, and checks m_stopping again there, because shutDown may have
    // run after the call was queued.
    QMetaObject::invokeMethod(
        this,
        [this, emitSignal = std::move(emitSignal)] {
            {
                std::lock_guard guard(m_mutex);
                if (m_stopping)
                    return;
            }
            emitSignal();
        },
        Qt::QueuedConnection);
}

// Batch ids grow by one on each call and are never reused; 0 stands for "no batch" in queueProbes
// and probeLoop.
quint64 ListFiller::newBatch(bool complete) {
    std::lock_guard lock(m_mutex);
    const quint64 batch = m_nextBatch++;
    m_batches[batch].complete = complete;
    return batch;
}

void ListFiller::reportDuplicates(int count) {
    if (count > 0)
        report([this, count] { Q_EMIT duplicatesSkipped(count); });
}

quint64 ListFiller::addFiles(const QStringList &paths) {
    if (paths.isEmpty())
        return 0;
    int duplicates = 0;
    QStringList added;
    const QList<quint64> rows = m_list->appendNewVideosTracked(paths, &duplicates, &added);
    reportDuplicates(duplicates);
    if (rows.isEmpty())
        return 0;
    // Rows queued under batch 0 are not counted as pending, so their probes never hold back a
    // batchFinished.
    if (!m_probeDurations) {
        // Facts only: the rows are done now; the facts come when they come.
        queueProbes(0, rows, added);
        return 0;
    }
    // The batch stays incomplete until markComplete, so probes that finish while the rest are
    // still being queued cannot end it too early.
    const quint64 batch = newBatch(false);
    rowsAdded(static_cast<int>(rows.size()));
    queueProbes(batch, rows, added);
    markComplete(batch);
    return batch;
}

quint64 ListFiller::addFolder(const QString &folder) {
    const quint64 batch = newBatch(false);
    // The batch is made before the lock is taken because newBatch locks m_mutex itself; if a
    // shutdown began meanwhile, the batch is dropped and 0 is returned.
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        m_batches.erase(batch);
        return 0;
    }
    // startWorker is called with m_mutex held, which keeps m_workers from being changed by another
    // thread at the same time.
    startWorker([this, batch, folder] { scan(batch, folder); });
    return batch;
}

void ListFiller::scan(quint64 batch, const QString &folder) {
    // Rows go in in small groups: one cross-thread call per file would make a scan of a
    // big tree wait mostly on the window's thread.
    QStringList chunk;
    QElapsedTimer sinceFlush;
    sinceFlush.start();
    bool first = true;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        int duplicates = 0;
        QStringList added;
        const QList<quint64> rows = m_list->appendNewVideosTracked(chunk, &duplicates, &added);
        reportDuplicates(duplicates);
        if (!rows.isEmpty()) {
            // Scrolls to the newest row so the list follows the scan as it grows.
            m_list->ensureVisible(m_list->indexOfId(rows.last()));
            rowsAdded(static_cast<int>(rows.size()));
            queueProbes(m_probeDurations ? batch : 0, rows, added);
        }
        chunk.clear();
        sinceFlush.restart();
        first = false;
    };
    ScanTally tally;
    scanVideoFiles(
        folder,
        [&](const QString &path) {
            chunk.append(QDir::toNativeSeparators(path));
            // The first file is flushed at once so a row shows up right away. After that, a group
            // goes in at 500 files or after 100 ms, whichever comes first.
            if (first || chunk.size() >= 500 || sinceFlush.elapsed() >= 100)
                flush();
        },
        &m_stop, QString(), &tally);
    // Flushes the rest, also when the scan was stopped part way.
    flush();
    // Queued before the batch's end is, so the count is known when the end is reported.
    if (tally.skipped > 0)
        report([this, batch, skipped = tally.skipped] { Q_EMIT scanSkipped(batch, skipped); });
    markComplete(batch);
}

void ListFiller::queueProbes(quint64 batch, const QList<quint64> &rows, const QStringList &paths) {
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return;
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_queue.push_back(Job{batch, rows.at(i), paths.value(i)});
    if (batch != 0)
        m_batches[batch].pending += static_cast<int>(rows.size());
    // Starts only as many workers as there are jobs, within m_probeThreads. For example, with 4
    // allowed, none running and 2 jobs queued, 2 workers start.
    while (m_probers < m_probeThreads && m_probers < static_cast<int>(m_queue.size())) {
        ++m_probers;
        startWorker([this] { probeLoop(); });
    }
}

void ListFiller::probeLoop() {
    const int column = m_list->durationColumn();
    std::unique_lock lock(m_mutex);
    // Thumbnails are made only when the probe queue is empty, so every row's facts come before any
    // picture.
    while (!m_stopping && (!m_queue.empty() || !m_thumbnailQueue.empty())) {
        if (m_queue.empty()) {
            // Every row's facts are in: the pictures follow.
            const ThumbnailJob job = m_thumbnailQueue.front();
            m_thumbnailQueue.pop_front();
            lock.unlock();
            if (m_list->indexOfId(job.row) >= 0) {
                const QString file = m_thumbnailer(job.path, job.facts);
                // m_stop is checked again after the slow call so a shutdown in the meantime writes
                // nothing into the list.
                if (!m_stop && !file.isEmpty())
                    m_list->setItemThumbnailById(job.row, file);
            }
            lock.lock();
            continue;
        }
        const Job job = m_queue.front();
        m_queue.pop_front();
        // The probe and the list updates run without m_mutex held, so other threads can queue work
        // while the tool runs.
        lock.unlock();
        // A row removed while it waited is not probed at all (a cleared list of
        // thousands of rows must not keep the tool busy).
        if (m_list->indexOfId(job.row) >= 0) {
            const VideoFacts facts = m_probe(job.path);
            if (!m_stop) {
                if (column >= 0)
                    m_list->setItemTextById(job.row, column, facts.durationText());
                m_list->setItemFactsById(job.row, facts.summary());
                // The thumbnail queue and m_thumbnails are guarded by m_mutex, which is taken
                // again only for this short push.
                std::lock_guard guard(m_mutex);
                if (m_thumbnails && facts.read && m_thumbnailer)
                    m_thumbnailQueue.push_back({job.row, job.path, facts});
            }
        }
        lock.lock();
        if (job.batch == 0)
            continue; // facts of a row its batch does not wait for
        // The batch is missing when shutDown has cleared m_batches; then the job neither counts as
        // read nor finishes anything.
        auto it = m_batches.find(job.batch);
        if (it != m_batches.end()) {
            --it->second.pending;
            ++m_read;
            reportProgress(lock);
        }
        finishIfDone(lock, job.batch);
    }
    // The loop always ends with the lock held, so this count changes under m_mutex, where
    // queueProbes reads it to decide whether to start workers.
    --m_probers;
}

void ListFiller::markComplete(quint64 batch) {
    std::unique_lock lock(m_mutex);
    auto it = m_batches.find(batch);
    if (it == m_batches.end())
        return;
    it->second.complete = true;
    finishIfDone(lock, batch);
}

void ListFiller::finishIfDone(std::unique_lock<std::mutex> &lock, quint64 batch) {
    Q_UNUSED(lock);
    auto it = m_batches.find(batch);
    if (m_stopping || it == m_batches.end() || !it->second.complete || it->second.pending > 0)
        return;
    m_batches.erase(it);
    // With no batch left open, the progress counts start again from zero for the next addition.
    if (m_batches.empty()) {
        m_found = 0;
        m_read = 0;
    }
    // Always queued, so the caller of addFiles knows its batch before the report comes.
    report([this, batch] { Q_EMIT batchFinished(batch); });
}

void ListFiller::startWorker(std::function<void()> body) {
    // Joins finished threads first, so m_workers holds only threads that are running or have not
    // been joined yet.
    reapWorkers();
    Worker worker;
    // The done flag is captured by the thread, so the thread can mark itself finished without
    // touching m_workers.
    worker.thread = std::thread([body = std::move(body), done = worker.done] {
        body();
        done->store(true);
    });
    m_workers.push_back(std::move(worker));
}

void ListFiller::reapWorkers() {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void ListFiller::shutDown() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_stop = true;
        m_queue.clear();
        m_thumbnailQueue.clear();
        m_batches.clear();
        workers.swap(m_workers);
    }
    // The list is shut down only while m_listAlive still refers to it.
    if (!workers.empty() && m_listAlive)
        m_list->shutDown();
    // The threads are joined outside the lock, because running workers take m_mutex before they
    // end.
    for (Worker &worker : workers)
        worker.thread.join();
}

} // namespace yz
