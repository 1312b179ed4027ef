#pragma once

#include "jobs/clip/clip_lines.h"
#include "jobs/clip/clip_options.h"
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
    QString audio;    ///< the audio file to merge (short form)
    QString topImage; ///< short forms of the top and bottom images
    QString bottomImage;
    /// A GIF watermark is placed as an animation first; false places it as a still image.
    bool animatedWatermark = true;
};

/// The edits that take part for this row, in their order (the trim only when it cuts, the
/// blurred border only when the frame size is known).
QList<ClipEdit> onePassEdits(const ClipOptions &options, const OnePassRow &row);

/// The row's status while its one run works: "正在剪辑（N 项）".
QString onePassStatus(int edits);

/// The one line: inputs (the source, seeked exactly when trimmed; the audio, watermark and
/// top and bottom images), one -filter_complex graph, the maps, the trimmed length, the frame
/// rate, the codecs (the picture copied when no edit touches it), the output.
ArgLine onePassLine(const ClipOptions &options, const OnePassRow &row, const QString &out);

} // namespace yz
