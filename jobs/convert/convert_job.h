#pragma once

#include "jobs/convert/convert_lines.h"
#include "jobs/convert/convert_options.h"
#include "jobs/convert/convert_plan.h"
#include "jobs/frame/batch_job.h"
#include "jobs/frame/list_run_rows.h"
#include "tool/output_safety.h"
#include "tool/stream_probe.h"

namespace yz {

class VideoList;

/// Converts every video of a list into one format, one tool run per row. It reads its
/// options from a ConvertOptions taken at start and writes the rows' status column through
/// the list.
///
/// A row ends with "任务完成" only when the tool exited with success and its output exists
/// and is not empty; the output is written under a temporary name and put in the target's
/// place only then, so a failed or stopped run never spoils an earlier output, and a source
/// is deleted (when asked) only after such a success.
class ConvertJob final : public BatchJob {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertJob)

public:
    /// The list must outlive every run of the job.
    explicit ConvertJob(VideoList *list, QObject *parent = nullptr);
    /// Asks the job to stop after the current row and waits for the worker.
    ~ConvertJob() override;

    VideoList *list() const { return m_list; }

    /// Every status a row of a conversion can end with.
    static QStringList itemStatuses() {
        return frameItemStatuses() << status::Done << status::NoSuchFile << status::IoError
                                   << convertText::NoSound << convertStatus::Failed;
    }

    /// Starts a run over the rows the list holds now, or over the rows with the identities
    /// `only` (a retry of some rows). Returns false (and does nothing) when a run is under way
    /// or no row is to be made. Shows the monitor for the row count. Rows added to the list
    /// while the run goes on join its end.
    bool start(const ConvertOptions &options, const QList<quint64> &only = {});

private:
    int beginRun() override;
    void runItem(int index, int count) override;
    void reportNotStarted(int index) override;

    /// Rows added to the list while a run goes on join it.
    void onRowsAdded(int first, int last);

    /// Whether an MP4 or MOV edit list hides the first video frames of the file (ffprobe marks
    /// them to be discarded); false where no ffprobe stands with the tool.
    bool startHidden(const QString &path, const QString &program);

    /// Adds the list's paths to m_taken (each distinct path looks at the disk once).
    void addRowPaths();
    /// The target of the row's source, kept from every later target of the run.
    QString takeTarget(const QString &source);

    VideoList *const m_list;
    // The run's state, owned by the worker while it runs.
    ConvertOptions m_options;
    ListRunRows m_rows;
    /// The list's paths and the outputs this run has planned so far; a target is never one of
    /// them. Rows side by side take their targets one at a time.
    QMutex m_takenMutex;
    PathSet m_taken;
    int m_pathsSeenAt = -1;
};

} // namespace yz
