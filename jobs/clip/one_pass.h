#pragma once

#include "jobs/clip/clip_lines.h"
#include "jobs/clip/clip_options.h"
#include "jobs/clip/subtitle_picture.h"
#include "tool/media_facts.h"
#include "tool/tool_runner.h"

#include <QSize>
#include <QString>

// All chosen edits of a row in one run of the tool: one filter graph holding the same filters
// with the same values as the edits' own lines, in the same order, encoded once into the
// target.
namespace yz {

/// What the one-pass line needs to know about a row besides the options.
struct OnePassRow {
    QString source; ///< as it stands in the line (short form)
    QSize frame;    ///< the source's frame size as shown; the blurred border needs it
    bool hasAudio = false;
    double duration = 0; ///< seconds; the length of a replacing sound when nothing is trimmed
    TrimPlan trim;
    QString fontName; ///< the subtitle font's file name in the tool's folder
    /// The subtitle drawn as a picture (its font cannot draw the whole text); laid over the
    /// picture in place of the subtitle filter when valid.
    SubtitlePicture subtitlePicture;
    QString pixelFormat; ///< the source picture's format, which the subtitle's overlay keeps
    QString audio;       ///< the audio file to merge (short form)
    QString topImage;    ///< short forms of the top and bottom images
    QString bottomImage;
    /// A GIF watermark is placed as an animation first; false places it as a still image.
    bool animatedWatermark = true;
};

/// The row as a one-pass run takes it from the source's facts: its length (`listedSeconds`
/// when the tool reads none), its picture as shown (a phone's rotation applied, as the filters
/// see it), its sound, and the trim the options make of that length (a trim that cannot be
/// made says why in trim.problem). `source` as it stands in the line; the audio, top and
/// bottom images are put in their short forms; `fontName` names the subtitle's font file.
OnePassRow onePassRow(const ClipOptions &options, const QString &source, const MediaFacts &facts,
                      double listedSeconds, const QString &fontName);

/// The edits that take part for this row, in their order (the trim only when it cuts, the
/// blurred border only when the frame size is known).
QList<ClipEdit> onePassEdits(const ClipOptions &options, const OnePassRow &row);

/// The row's status while its one run works: "正在剪辑（N 项）".
QString onePassStatus(int edits);

/// The one line: inputs (the source, seeked exactly when trimmed; the audio, watermark and
/// top and bottom images), one -filter_complex graph, the maps, the trimmed length, the frame
/// rate, the codecs (the picture copied when no edit touches it), the output.
ArgLine onePassLine(const ClipOptions &options, const OnePassRow &row, const QString &out);

/// A part of a row's output made before the run, to look at: one frame as a PNG picture, or a
/// few seconds as an MP4 video. It is made by the row's own line, with the same inputs and the
/// same graph, and only cut to the moment asked for.
struct OnePassExcerpt {
    double at = 0;     ///< seconds into the output (after the trim's head)
    double length = 0; ///< 0: one frame; otherwise seconds of video with its sound
    /// The picture fitted into this size with its shape as shown (a sample aspect ratio
    /// applied); empty: the frame as the run makes it.
    QSize bound;
};

/// Whether what the graph shows at a moment depends on the frames before it: the subtitle
/// moves by the frame count, the fade and the colour cycling go by the time, a GIF watermark
/// plays. An excerpt of such a row decodes its output from the start; others seek straight to
/// the moment, which gives the same picture far sooner.
bool onePassRunsUp(const ClipOptions &options, const OnePassRow &row);

/// The row's line cut to the excerpt, written to `out` (a .png for a frame, an .mp4 for a few
/// seconds). A frame carries no sound, so the graph's sound steps stay out of it.
ArgLine onePassExcerptLine(const ClipOptions &options, const OnePassRow &row, const OnePassExcerpt &excerpt,
                           const QString &out);

} // namespace yz
