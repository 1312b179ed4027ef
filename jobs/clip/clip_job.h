#pragma once

#include "tool/work_folder.h"

#include "jobs/clip/clip_options.h"
#include "jobs/clip/fast_trim.h"
#include "jobs/clip/subtitle_picture.h"
#include "jobs/frame/batch_job.h"
#include "jobs/frame/list_run_rows.h"
#include "tool/output_safety.h"

#include <QList>
#include <QString>

namespace yz {

class VideoList;

/// Sends every video of the clip list through the chosen edits, one tool run per edit, and
/// saves the result in the chosen container. Each row is remuxed into a work file of the
/// folder v_tempx; every edit reads the row's current work file and writes the other one;
/// the save copies the current one to the target.
///
/// With the one-pass option a row runs once instead: every chosen edit in one filter graph,
/// encoded straight into a temporary name beside the target, with the same check and rename.
///
/// The options are taken once, at start, and hold for the whole run. Every run is examined:
/// a row whose run failed stops there with "失败：" + the status text of that step, nothing is
/// saved for it, and the next row goes on. ">任务完成<" means the output exists and the tool
/// reads it. A target never replaces a source of the list nor another row's output (such a
/// name gets "_new"); it is written under a temporary name and put in place only after that
/// check, replacing a file an earlier run left there.
class ClipJob final : public BatchJob {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipJob)

public:
    /// The list must outlive every run of the job.
    explicit ClipJob(VideoList *list, QObject *parent = nullptr);
    ~ClipJob() override;

    VideoList *list() const { return m_list; }

    /// Starts a run over the rows the list holds now, or over the rows with the identities
    /// `only` (a retry of some rows). Returns false (doing nothing) while a run is under way or
    /// when no row is to be made. Rows added to the list while the run goes on join its end.
    bool start(const ClipOptions &options, const QList<quint64> &only = {});

    /// The work folder of the clip job (under the run directory).
    static QString workFolderPath();

    /// The status of a row whose step failed: "失败：" + the step's status text.
    static QString failedStatus(const QString &step);
    static QString doneStatus() { return QStringLiteral(">任务完成<"); }
    /// The status of a row whose tool was ended by a stop.
    static QString stoppedStatus() { return QStringLiteral("已停止"); }
    /// Every status a row of a clip run can end with (a failed step written "<step>").
    static QStringList itemStatuses() {
        return frameItemStatuses() << doneStatus() << failedStatus(QStringLiteral("<step>"));
    }

private:
    struct Row;

    /// Rows added to the list while a run goes on join it.
    void onRowsAdded(int first, int last);
    /// The seconds of work of each row, as the list's probed durations and the trim tell.
    QList<double> plannedSeconds(const QList<int> &rows) const;
    /// The row goes on to its next step, of the weight given among the steps still to come.
    void beginStep(Row &row, double weight);

    int beginRun() override;
    void runItem(int index, int count) override;
    void reportNotStarted(int index) override;
    void endRun() override;

    /// Runs one line of the row whose result is the file `output` (removed first, so that
    /// only this run can have written it). It succeeded when the tool said so, the file is not
    /// empty and, where a picture is expected, frames were written. In a dry run the line is
    /// reported instead.
    bool step(Row &row, const ArgLine &line, const QString &output, bool videoExpected,
              QString *collected = nullptr, bool measured = true);
    bool runEdit(Row &row, int edit);
    /// The line as the row's encoder makes it (chosen at the row's first encode).
    ArgLine encoded(Row &row, const ArgLine &line);
    /// After a failed run of `line`: whether the row goes on with libx264 instead of a
    /// hardware encoder "auto" chose (the caller runs the line again).
    bool fallBack(Row &row, const ArgLine &line);
    /// Readies the subtitle for the run's rows: its font copied where the tool finds it, or,
    /// when that font cannot draw the whole text, the text drawn once as a picture in the work
    /// folder (only measured in a dry run). Sets m_problem when neither can be done.
    void prepareSubtitle();
    /// The subtitle pass of a row: the subtitle filter, or the run's picture laid over the video
    /// in the current work file's pixel format (read from it first).
    ArgLine subtitleEditLine(Row &row, const QString &in, const QString &out);
    /// The chain's trim: fast where the source allows it, else encoded whole.
    bool runTrim(Row &row, const QString &in, const QString &out);
    FastTrimTask fastTrimTask(Row &row, const QString &in, const QString &out, const TrimPlan &trim,
                              bool withSound);
    /// The row's chosen edits in one run of the tool, straight into the target.
    void runOnePass(Row &row, const QString &target);
    void failRow(const Row &row, const QString &status, const QString &reason = QString());
    /// Puts a finished output in its target's place once verified: the run succeeded, the
    /// file is not empty, frames were written where a picture is expected and the tool reads
    /// it back. Otherwise the unfinished file is removed and the row's stepReason says why.
    bool putInPlace(Row &row, const ToolResult &result, const QString &output, const QString &partial,
                    bool video, const QString &target);
    /// The row's target: `wanted`, or with "_new" when a source or another row's output has
    /// that name; kept from every later row's target.
    QString takeTarget(const QString &wanted);
    /// The tool's description of a file, without its banner: short enough that no read of the
    /// tool's output cuts a marker in two.
    QString describe(const QString &path, ToolResult *result = nullptr);
    void setStatus(quint64 id, const QString &text);
    QString failure(const Row &row, const QString &step) const;

    VideoList *const m_list;
    ClipOptions m_options;
    QString m_program;
    QString m_workFolder;
    WorkFolderLease m_workLease; // the run's hold on its work folder
    ListRunRows m_rows;
    QMutex m_takenMutex; // rows side by side take their targets one at a time
    PathSet m_taken;
    QString m_problem;    // a reason no row can be made, shown as each row's status
    QString m_fontName;   // the font's name in the tool's folder
    QString m_copiedFont; // the font file this run put into the tool's folder, removed at the end
    SubtitlePicture m_subtitlePicture; // the subtitle drawn as a picture, when its font cannot draw it
};

} // namespace yz
