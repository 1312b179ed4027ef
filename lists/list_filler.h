#pragma once

#include "lists/media_cache.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace yz {

class VideoList;

/// What a list says after an adding command about the files it already held:
/// "已跳过 3 个重复的视频". Empty for none.
QString duplicatesText(int count);

/// Fills one VideoList: chosen files at once, folder trees on a scan thread, and what the
/// rows show of each video (the duration column of the merge and clip lists, the facts line
/// and the thumbnail of every list) on probe threads, so that the window never waits for the
/// tool. Rows always appear in the order of the files; the facts follow as the probes finish,
/// the thumbnails after all facts waiting have been read. A probe writes into its row wherever
/// the row stands by then, and is skipped when the row was removed meanwhile. Facts and
/// thumbnails are kept in a MediaCache, so a file listed again is not probed again.
///
/// Work is grouped in batches (one per addFiles or addFolder call); batchFinished
/// reports on this object's thread when all rows of a batch are in and their facts read
/// (thumbnails may still follow).
class ListFiller final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListFiller)

public:
    /// Reads the facts of a file.
    using Probe = std::function<VideoFacts(const QString &path)>;
    /// Gives the thumbnail file of a video whose facts were read (made when needed); empty
    /// when there is none.
    using Thumbnailer = std::function<QString(const QString &path, const VideoFacts &facts)>;

    /// probeDurations: whether a batch waits for the rows' durations (lists with a duration
    /// column); without, rows are done once added and their facts follow on their own. The
    /// default probe and thumbnailer run the tool at toolPath(), taken when each starts, and
    /// keep what they read in the user's cache folder.
    explicit ListFiller(VideoList *list, bool probeDurations, QObject *parent = nullptr);
    ~ListFiller() override;

    /// Replaces the probe (tests); call before any work starts.
    void setProbe(Probe probe);
    /// Replaces the thumbnailer (tests); call before any work starts.
    void setThumbnailer(Thumbnailer thumbnailer);
    /// Keeps the facts and thumbnails of the default probe and thumbnailer in `folder`
    /// instead of the user's cache folder; call before any work starts.
    void setCacheFolder(const QString &folder);
    /// Whether rows get thumbnails (on by default).
    void setThumbnails(bool on);
    /// Number of probes run at the same time (at least 1).
    void setProbeThreads(int count);
    /// Thumbnails asked for and not yet made (or given up).
    int thumbnailsPending() const;

    /// Appends the paths as rows now, in order, and queues their probes. A path the list holds
    /// already (or that comes twice) is not added again (duplicatesSkipped). Returns the
    /// batch, or 0 when nothing is left to do (no paths, or no probing): then no
    /// batchFinished follows.
    quint64 addFiles(const QStringList &paths);
    /// Appends the video files of the folder tree in scan order from a new worker thread
    /// and probes them, leaving out those the list holds already. batchFinished always follows
    /// (also for an empty folder).
    quint64 addFolder(const QString &folder);

    /// Batches started and not finished yet.
    int pendingBatches() const;
    /// While batches are outstanding: the rows they have added so far and how many of those
    /// are read (probed; for a list without durations, added). Both 0 when nothing is pending.
    int rowsFound() const;
    int rowsRead() const;

    /// Stops the scans and probes (a probe in progress finishes) and joins every thread;
    /// no batchFinished is reported afterwards. For the window's destruction: it shuts the
    /// list down as well, since a worker may be waiting on the list's thread, which is
    /// the thread that joins it.
    void shutDown();

Q_SIGNALS:
    void batchFinished(quint64 batch);
    /// Rows were added or read (see rowsFound and rowsRead); reported on this object's thread,
    /// at most once per group of rows or probe.
    void progressed(int read, int found);
    /// `count` files were not added because the list held them already; reported on this
    /// object's thread before the batch's end.
    void duplicatesSkipped(int count);
    /// A folder scan of the batch passed over `count` files that are not videos (at least
    /// one); reported on this object's thread before the batch's batchFinished.
    void scanSkipped(quint64 batch, int count);

private:
    struct Job {
        quint64 batch;
        quint64 row;
        QString path;
    };
    struct ThumbnailJob {
        quint64 row;
        QString path;
        VideoFacts facts;
    };
    struct Batch {
        int pending = 0;       // probes queued or running
        bool complete = false; // every row of the batch has been appended
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic_bool> done = std::make_shared<std::atomic_bool>(false);
    };

    quint64 newBatch(bool complete);
    void queueProbes(quint64 batch, const QList<quint64> &rows, const QStringList &paths);
    void markComplete(quint64 batch);
    void finishIfDone(std::unique_lock<std::mutex> &lock, quint64 batch);
    void startWorker(std::function<void()> body);
    void reapWorkers(); // joins the threads that have ended; m_mutex held
    void probeLoop();
    void scan(quint64 batch, const QString &folder);
    void rowsAdded(int count); // takes m_mutex
    void reportDuplicates(int count);
    void reportProgress(std::unique_lock<std::mutex> &lock);
    // Queues emitSignal to this object's thread, where it runs unless shutDown came first.
    void report(std::function<void()> emitSignal);

    VideoList *const m_list;
    QPointer<VideoList> m_listAlive; // the list may go first when the window is torn down
    const bool m_probeDurations;
    std::shared_ptr<MediaCache> m_cache;
    Probe m_probe;
    Thumbnailer m_thumbnailer;
    int m_probeThreads = 2;

    mutable std::mutex m_mutex; // guards everything below
    std::deque<Job> m_queue;
    std::deque<ThumbnailJob> m_thumbnailQueue; // taken only while m_queue is empty
    bool m_thumbnails = true;
    std::map<quint64, Batch> m_batches;
    quint64 m_nextBatch = 1;
    int m_probers = 0;
    int m_found = 0; // rows of the outstanding batches; reset once none is left
    int m_read = 0;
    std::vector<Worker> m_workers;
    bool m_stopping = false;
    std::atomic_bool m_stop = false; // read by the scans without the lock
};

} // namespace yz
