#include "jobs/clip/clip_job.h"

#include "jobs/clip/clip_lines.h"
#include "jobs/clip/clip_row.h"
#include "jobs/clip/fast_trim.h"
#include "tool/path_helpers.h"
#include "tool/stream_probe.h"
#include "tool/video_encoder.h"

namespace yz {

FastTrimTask ClipJob::fastTrimTask(Row &row, const QString &in, const QString &out, const TrimPlan &trim,
                                   bool withSound) {
    FastTrimTask task;
    task.tool = m_program;
    task.prober = probeProgramFor(m_program);
    task.in = in;
    task.probed = in;
    task.out = out;
    task.outFile = out;
    task.workPrefix = m_workFolder + QStringLiteral("%1-trim-").arg(row.index + 1);
    task.trim = trim;
    task.withSound = withSound;
    // The encoded pieces join copied frames: libx264 whatever encoder was chosen, at its speed
    // and quality.
    task.encoderPart = softwareEncodeOptions(VideoEncoder::software(m_options.encoding));
    task.runner = [this](const QString &program, const ArgLine &line, const OutputHandler &handler,
                         QString *output) { return run(program, line, handler, output); };
    if (m_options.dryRun) {
        task.planned = [this, &row](const QString &program, const ArgLine &line) {
            Q_EMIT commandPlanned(row.index, program, line.text());
        };
    }
    return task;
}

bool ClipJob::runTrim(Row &row, const QString &in, const QString &out) {
    FastTrimTask task = fastTrimTask(row, in, out, row.trim, row.hasAudio);
    task.outFile = row.other;
    // A dry run has no work file: the source, which the work file copies, tells the key frames.
    if (m_options.dryRun)
        task.probed = shortForm(row.source);
    const FastTrimOutcome outcome = runFastTrim(task);
    row.addNote(outcome.note);
    if (outcome.made) {
        row.lastLength.clear(); // the save measures the work file itself
        return true;
    }
    if (outcome.stopped || abortRequested())
        return false;
    return step(row, trimLine(in, row.trim, out), row.other, row.hasVideo);
}

} // namespace yz
