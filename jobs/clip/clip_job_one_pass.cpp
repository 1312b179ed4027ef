#include "jobs/clip/clip_job.h"

#include "jobs/clip/clip_edits.h"
#include "jobs/clip/clip_row.h"
#include "jobs/clip/fast_trim.h"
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
    pass.subtitlePicture = m_subtitlePicture;
    if (!pass.trim.problem.isEmpty()) {
        failRow(row, failedStatus(pass.trim.problem), trimProblemReason(pass.trim.problem));
        return;
    }
    row.duration = pass.duration;
    row.frame = pass.frame;
    row.hasVideo = facts.hasVideo() || o.dryRun;

    const QList<ClipEdit> edits = onePassEdits(o, pass);
    const QString working = onePassStatus(static_cast<int>(edits.size()));
    setStatus(row.id, working);
    monitor()->setLastStatus(working);
    // A trim that is the only edit copies what it can, as the chain's trim does (taking the
    // sound away changes nothing of that); with other edits in the one run the picture goes
    // through that run's encode, and the note names what it came with.
    bool trimAlone = pass.trim.runs;
    bool withPicture = false;
    for (const ClipEdit edit : edits) {
        trimAlone = trimAlone && (edit == ClipEdit::Trim || edit == ClipEdit::RemoveSound);
        withPicture = withPicture || (edit != ClipEdit::Trim && edit != ClipEdit::RemoveSound &&
                                      edit != ClipEdit::MergeAudio);
    }
    if (pass.trim.runs && !trimAlone)
        row.addNote(fullTrimNote(withPicture ? QStringLiteral("与其他画面编辑一起编码")
                                             : QStringLiteral("与声音编辑一起编码")));
    const bool evenSides = pass.frame.width() % 2 == 0 && pass.frame.height() % 2 == 0;
    const auto fastTrim = [&](const QString &out, const OutputHandler &progress) {
        FastTrimTask task = fastTrimTask(row, pass.source, out, pass.trim, pass.hasAudio && !o.removeSound);
        task.progress = progress;
        FastTrimOutcome outcome;
        if (evenSides)
            outcome = runFastTrim(task);
        else
            outcome.note = fullTrimNote(QStringLiteral("画面参数无法匹配"));
        row.addNote(outcome.note);
        return outcome.made;
    };
    if (o.dryRun) {
        if (!trimAlone || !fastTrim(shortForm(target), {}))
            step(row, onePassLine(o, pass, shortForm(target)), target, false);
        finishItem(row.index, QString(), target, row.source, ItemDetail{{}, row.note, 0});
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
    const auto done = [&] {
        setStatus(row.id, doneStatus());
        monitor()->setLastStatus(doneStatus());
        finishItem(row.index, doneStatus(), target, row.source, ItemDetail{{}, row.note, 0});
    };
    // The fast trim checked its result already; it only has to take the target's place.
    if (trimAlone && fastTrim(shortForm(partial), progress)) {
        if (replaceFile(partial, target)) {
            done();
            return;
        }
        removeFile(partial);
        failRow(row, failure(row, working), QStringLiteral("无法用新文件替换“%1”").arg(target));
        return;
    }
    if (abortRequested()) {
        failRow(row, stoppedStatus());
        return;
    }
    QString output;
    ToolResult result;
    // A hardware encoder "auto" chose that fails leaves the row to libx264.
    const auto runPass = [&] {
        const ArgLine line = onePassLine(o, pass, shortForm(partial));
        do {
            removeFile(partial);
            output.clear();
            result = run(m_program, encoded(row, line), progress, &output);
        } while (!result.succeeded() && fallBack(row, line));
    };
    runPass();
    // A picture the animated placing wrote no video for is placed as a still image, as the
    // watermark edit does.
    if (o.watermark && isAnimatedWatermark(o.watermarkPath) && hasEmptyVideoMarker(output) &&
        !abortRequested()) {
        pass.animatedWatermark = false;
        runPass();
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
    done();
}

} // namespace yz
