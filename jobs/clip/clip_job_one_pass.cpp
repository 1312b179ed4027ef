#include "jobs/clip/clip_job.h"

#include "jobs/clip/clip_edits.h"
#include "jobs/clip/clip_row.h"
#include "jobs/clip/one_pass.h"
#include "tool/failure_reason.h"
#include "tool/output_safety.h"
#include "tool/path_helpers.h"
#include "tool/progress_monitor.h"
#include "tool/stream_probe.h"

#include <cmath>

namespace yz {

void ClipJob::runOnePass(Row &row, const QString &target) {
    const ClipOptions &o = m_options;
    // The tool's description of the source tells its length, frame size and streams. A tool
    // that hung over it, rather than the source, is what failed.
    ToolResult described;
    const QString description = describe(row.source, &described);
    if (described.end == ToolResult::End::Stalled) {
        failRow(row, failure(row, onePassStatus(static_cast<int>(chosenEdits(o).size()))),
                runFailureReason(described, description));
        return;
    }
    // A sound file, a picture or a file the tool cannot read as media has nothing the picture
    // edits could work on: it fails as the chain fails it, before any run (a picture would
    // otherwise come out as a one-frame "video"). A file that cannot be opened for another
    // reason (no permission) goes on to the run, whose words say why.
    const MediaFacts facts = readToolDescription(description);
    if (const QString why = notVideoReason(facts); !why.isEmpty() && (facts.opened || !o.dryRun)) {
        failRow(row, mediaStatus::NotVideo, why);
        return;
    }
    // The row as the preview takes it too: length, picture as shown (a phone's rotation
    // applied, as the filters see it), sound and trim.
    OnePassRow pass = onePassRow(o, shortForm(row.source), facts, row.listedSeconds, m_fontName);
    if (!pass.trim.problem.isEmpty()) {
        failRow(row, failedStatus(pass.trim.problem), trimProblemReason(pass.trim.problem));
        return;
    }
    row.duration = pass.duration;
    row.frame = pass.frame;
    row.hasVideo = facts.hasVideo() || o.dryRun;

    const QString working = onePassStatus(static_cast<int>(onePassEdits(o, pass).size()));
    setStatus(row.id, working);
    monitor()->setLastStatus(working);
    if (o.dryRun) {
        step(row, onePassLine(o, pass, shortForm(target)), target, false);
        finishItem(row.index, QString(), target, row.source);
        return;
    }

    // Progress against the length the output will have; the row shows it beside its status.
    const double length = pass.trim.runs ? pass.trim.length : row.duration;
    monitor()->setTotalDuration(clockFromSeconds(static_cast<int>(std::lround(length))));
    int shown = -1;
    const OutputHandler progress = [this, &row, &working, &shown](const ToolReport &report) {
        monitor()->reportProgress(report);
        const int percent = monitor()->percent();
        if (percent != shown) {
            shown = percent;
            setStatus(row.id, working + QStringLiteral(" %1%").arg(percent));
        }
    };
    const QString partial = temporaryOutput(target);
    QString output;
    ToolResult result = run(m_program, onePassLine(o, pass, shortForm(partial)), progress, &output);
    // A picture the animated placing wrote no video for is placed as a still image, as the
    // watermark edit does.
    if (o.watermark && isAnimatedWatermark(o.watermarkPath) && hasEmptyVideoMarker(output) &&
        !abortRequested()) {
        pass.animatedWatermark = false;
        removeFile(partial);
        output.clear();
        result = run(m_program, onePassLine(o, pass, shortForm(partial)), progress, &output);
    }
    // A source cut off reads in part with success, as the tool says (the run may end before a
    // longer track of the source it does not take, so its length tells nothing).
    if (result.succeeded() && inputReadInPart(output, false)) {
        removeFile(partial);
        failRow(row, mediaStatus::NotVideo, failureReasons::InputCut);
        return;
    }
    if (!putInPlace(row, result, output, partial, row.hasVideo, target)) {
        failRow(row, failure(row, working), row.stepReason);
        return;
    }
    setStatus(row.id, doneStatus());
    monitor()->setLastStatus(doneStatus());
    finishItem(row.index, doneStatus(), target, row.source);
}

} // namespace yz
