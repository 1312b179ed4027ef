/*
 * Runs one chosen edit of a clip row. Each edit builds a tool line from the row's current work
 * file to its other one and hands it to step, which runs it and checks the output. The trim goes
 * to runTrim and the subtitle line comes from subtitleEditLine. A merge of audio takes two runs:
 * the first shapes the audio into its own work file, and the second combines that file with the
 * video.
 */
#include "jobs/clip/clip_job.h"

#include "jobs/clip/clip_lines.h"
#include "jobs/clip/clip_row.h"
#include "tool/output_scanner.h"
#include "tool/path_helpers.h"

namespace yz {

// The number is cast to ClipEdit, and any edit without its own case runs its fixed line.
bool ClipJob::runEdit(Row &row, int editNumber) {
    const auto edit = static_cast<ClipEdit>(editNumber);
    const ClipOptions &o = m_options;
    const QString in = shortForm(row.current);
    const QString out = shortForm(row.other);
    const bool video = row.hasVideo;
    switch (edit) {
    case ClipEdit::Trim:
        return runTrim(row, in, out);
    case ClipEdit::FrameRate:
        return step(row, frameRateLine(in, o.fps.trimmed(), out), row.other, video);
    case ClipEdit::RemoveSound:
        // Set before the run so that later edits of the chain, such as the blurred border, build
        // their lines for a video without sound.
        row.hasAudio = false;
        return step(row, fixedEditLine(edit, in, out), row.other, video);
    case ClipEdit::Subtitle:
        return step(row, subtitleEditLine(row, in, out), row.other, video);
    case ClipEdit::MergeAudio: {
        // Rows side by side each lower their own copy of the audio.
        const QString audio = audioWorkFile(m_workFolder, o.audioPath, workers() > 1 ? row.index + 1 : 0);
        bool ok = false;
        if (o.removeSound) {
            // The video has no sound left: the audio, cut to the video's length, becomes its sound.
            const double length = row.trim.runs ? row.trim.length : row.duration;
            // The audio step expects no picture, and the combining step runs only when it
            // succeeded.
            ok = step(row, audioCutLine(shortForm(o.audioPath), secondsText(length), shortForm(audio)), audio,
                      false, nullptr, false) &&
                 step(row, audioReplaceLine(in, shortForm(audio), out), row.other, video);
        } else if (!row.hasAudio) {
            // Nothing to mix with: the lowered audio goes over silence.
            ok = step(row, audioLowerLine(shortForm(o.audioPath), shortForm(audio)), audio, false, nullptr,
                      false) &&
                 step(row, audioOverSilenceLine(in, shortForm(audio), out), row.other, video);
        } else {
            ok = step(row, audioLowerLine(shortForm(o.audioPath), shortForm(audio)), audio, false, nullptr,
                      false) &&
                 step(row, audioMixLine(in, shortForm(audio), out), row.other, video);
        }
        // Whichever branch ran, the row is treated as having sound from here on.
        row.hasAudio = true;
        return ok;
    }
    case ClipEdit::Delogo:
        return step(row,
                    delogoLine(in, o.delogoX.trimmed(), o.delogoY.trimmed(), o.delogoWidth.trimmed(),
                               o.delogoHeight.trimmed(), out),
                    row.other, video);
    case ClipEdit::Watermark: {
        const QString x = o.watermarkX.trimmed();
        const QString y = o.watermarkY.trimmed();
        // An animated picture is tried first, and its output is kept unless the tool's output
        // shows the empty-video marker.
        if (isAnimatedWatermark(o.watermarkPath)) {
            QString collected;
            const bool ok = step(row, animatedWatermarkLine(in, o.watermarkPath, x, y, out), row.other, video,
                                 &collected);
            // A picture the animated placing wrote no video for is placed as a still image.
            if (!hasEmptyVideoMarker(collected))
                return ok;
        }
        return step(row, stillWatermarkLine(in, o.watermarkPath, x, y, out), row.other, video);
    }
    case ClipEdit::TopBottom:
        return step(row, topBottomLine(in, shortForm(o.topImage), shortForm(o.bottomImage), out), row.other,
                    video);
    case ClipEdit::Resize:
        return step(row, resizeLine(in, o.width.trimmed(), o.height.trimmed(), o.ratio.trimmed(), out),
                    row.other, video);
    case ClipEdit::BlurBorder: {
        // If readPercent does not write a value, percent stays at 0.
        double percent = 0;
        readPercent(o.blurPercent.trimmed(), &percent);
        // The border is computed from the row's frame size.
        return step(row,
                    blurBorderLine(in, row.frame.width(), row.frame.height(), percent, row.hasAudio, out),
                    row.other, video);
    }
    default:
        return step(row, fixedEditLine(edit, in, out), row.other, video);
    }
}

} // namespace yz
