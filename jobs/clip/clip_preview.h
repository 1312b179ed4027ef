#pragma once

#include "jobs/clip/clip_options.h"
#include "jobs/clip/subtitle_picture.h"
#include "tool/stream_probe.h"
#include "tool/tool_runner.h"

#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QTemporaryDir;

// A look at what the clip options will make of a video before the batch runs: one frame of
// the row's one-pass line (the very inputs and graph a one-pass run uses), and the source's
// frame at the same moment beside it; or a few seconds of it as a video to play.
namespace yz {

/// What to make.
struct ClipPreviewRequest {
    ClipOptions options;
    QString source;
    /// The moment, in seconds of the source; negative: one second after the trim's head.
    double at = -1;
    /// The pictures fitted into this size (with their shape as shown); empty: full size.
    QSize bound;
    /// More than 0: a video of that many seconds from the moment instead of a frame.
    double trialSeconds = 0;
    /// With a trial: also the trial as a looping animation fitted into this size, to be played
    /// in place where no video player can be started; empty: none.
    QSize loopBound;
    /// Also the source's own frame at that moment.
    bool sourceFrame = true;
    /// Where the edited picture (or trial) goes; empty: into the folder, named after the stem.
    QString editedFile;
    /// The caller has checked the options as makeClipPreview() would (checkClipStart(), then
    /// clipNamedFileProblems() without the sound), once for many previews: they are not checked
    /// again.
    bool checked = false;
    /// The subtitle's picture an earlier preview drew (ClipPreview::subtitlePicture): used again
    /// while it was drawn from the same text, font and look, so that only a new text is drawn.
    SubtitlePicture subtitlePicture;
};

/// What came of it.
struct ClipPreview {
    /// Why no picture of the edits could be made, in the words of the checks before a run
    /// (a missing watermark, a value out of range) or of the tool; empty when it was made.
    QString problem;
    /// The moment lies in a part the trim cuts away: there is no edited picture of it, only
    /// the source's (problem says so).
    bool cutAway = false;
    /// A newer request ended this one; nothing else in it counts.
    bool cancelled = false;
    QString edited;      ///< the edited frame (PNG) or the trial (MP4); empty when not made
    QString original;    ///< the source's frame at the same moment (PNG); empty when not made
    QString loop;        ///< the trial as a looping animation (GIF); empty when not made
    double at = 0;       ///< the moment shown, in seconds of the source
    double duration = 0; ///< the source's length; 0 when unknown
    /// The part of the source the trim keeps, in seconds (the whole video without a trim).
    double keptFrom = 0;
    double keptTo = 0;
    /// The line that made `edited`.
    QString line;
    /// What the edited picture does not show although the run goes on (characters of the
    /// subtitle no installed font has); empty when all is shown or the request was checked.
    QString warning;
    /// The subtitle's picture the preview used, when its font could not draw the whole text.
    SubtitlePicture subtitlePicture;
};

/// The moment a preview shows by default: one second after the trim's head, kept inside the
/// part the trim keeps (its middle when that part is shorter than two seconds).
double defaultPreviewMoment(double keptFrom, double keptTo);

/// Makes the preview now, blocking: checks the options as a run's start does (the values, the
/// subtitle text and font, the files the chosen edits name) unless the request says they were,
/// reads the source's facts (`known` when given, else one probe), and runs the row's line cut
/// to the frame or the seconds asked for. Files go into `folder` named after `stem`. `group`: the runs'
/// group, so that a newer request can end them.
ClipPreview makeClipPreview(const ClipPreviewRequest &request, const QString &folder, const QString &stem,
                            const QString &program, ToolRunGroup *group = nullptr,
                            const MediaFacts *known = nullptr);

/// Makes previews in the background, one at a time, for whoever shows them. A request made
/// while one is being made ends that one's tool at once (through its run group) and replaces
/// it; requests that pile up meanwhile collapse into the newest. Only the newest request's
/// preview is reported. The source's facts and its frame are kept between requests for the
/// same file, so a changed option costs one run of the tool; so is the subtitle's picture while
/// its text and look stay.
class ClipPreviewer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipPreviewer)

public:
    /// `program`: the tool; empty takes toolPath() at each request.
    explicit ClipPreviewer(const QString &program = QString(), QObject *parent = nullptr);
    /// Ends a preview under way and joins the worker.
    ~ClipPreviewer() override;

    /// Queues the request (replacing one not begun yet) and ends the one being made. Returns
    /// its number, which finished() carries.
    quint64 request(const ClipPreviewRequest &request);
    /// Ends the preview under way and drops the queued one; nothing more is reported for them.
    void cancel();
    /// Whether a request is queued or being made.
    bool busy() const;

    /// The folder the pictures are written to (removed with the previewer).
    QString folder() const { return m_folder; }

Q_SIGNALS:
    /// On this object's thread, for the newest request only. The files stay until the
    /// preview after the next one is reported.
    void finished(quint64 id, const yz::ClipPreview &preview);

private:
    struct Pending {
        quint64 id = 0;
        ClipPreviewRequest request;
    };
    void work();

    const QString m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Pending> m_pending;
    std::shared_ptr<ToolRunGroup> m_running; // the runs of the preview being made
    quint64 m_nextId = 1;
    quint64 m_latest = 0; // the id whose result counts
    bool m_working = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace yz

Q_DECLARE_METATYPE(yz::ClipPreview)
