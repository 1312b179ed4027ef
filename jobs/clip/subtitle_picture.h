#pragma once

#include "jobs/clip/clip_lines.h"
#include "jobs/clip/clip_options.h"
#include "tool/arg_line.h"
#include "tool/tool_runner.h"

#include <QString>

#include <functional>
#include <optional>

// A subtitle the chosen font cannot draw alone (an emoji, a word of another script) is drawn
// by the text painter, a small program of this package, into a transparent picture: the
// chosen font where it has the characters, fonts of the system for the others, colour emoji
// in colour. The picture is laid over the video where the subtitle filter would draw the
// text, and moved by the same expression.
namespace yz {

/// A drawn subtitle as the painter reports it. Its numbers are the subtitle filter's for the
/// same text: tw and line_h, and where the filter's (x, y) falls in the picture.
struct SubtitlePicture {
    QString file;       ///< the PNG; empty when only measured
    int textWidth = 0;  ///< tw: the text's advance
    int lineHeight = 0; ///< line_h: from the top of the highest glyph to the bottom of the lowest
    int originX = 0;    ///< where the text's x lies in the picture, from its left edge
    int originY = 0;    ///< where the text's y (its line's top) lies, from the picture's top
    QString key;        ///< what it was drawn from (subtitlePictureKey())

    bool isValid() const { return !key.isEmpty(); }
    friend bool operator==(const SubtitlePicture &, const SubtitlePicture &) = default;
};

/// The text painter: set by setTextPainterPath(), else "yanzhou-draw-text" beside the
/// program, else in the installed package's helper folder (libexec/yanzhou beside bin).
QString textPainterPath();
/// Uses this program as the text painter from now on (empty: look for it again).
void setTextPainterPath(const QString &program);

/// The font size as the subtitle filter takes it: the whole pixels of the box's number.
int subtitlePixelSize(const QString &fontSize);

/// Everything the picture depends on: the text, the font file, the size, the colour and the
/// shadow (not the motion nor the place).
QString subtitlePictureKey(const SubtitleStyle &style, const QString &fontFile);

/// The painter's line: " --font "<file>" --size <px> --colour <RRGGBB> --shadow <n>
/// [--out "<png>"] -- <text>". Without `out` it measures only and writes nothing.
ArgLine textPictureLine(const SubtitleStyle &style, const QString &fontFile, const QString &out);

/// The painter's report ("text-picture text-width=… line-height=… origin-x=… origin-y=…")
/// read from its output; nothing when it printed none.
std::optional<SubtitlePicture> readTextPicture(const QString &output);

/// What came of a painter run.
struct SubtitlePictureResult {
    SubtitlePicture picture;
    QString problem; ///< why there is no picture, in the user's words; empty when made
};
/// Runs a tool as its caller's run (a job's run, so that its stop ends it).
using ToolRun = std::function<ToolResult(const QString &program, const ArgLine &line, QString *output)>;
/// Runs the painter for the style drawn with `fontFile` (its full path), writing `out` (empty:
/// measuring only), through `run`.
SubtitlePictureResult makeSubtitlePicture(const SubtitleStyle &style, const QString &fontFile,
                                          const QString &out, const ToolRun &run);
/// The same as a run of `group` (none: a run of its own).
SubtitlePictureResult makeSubtitlePicture(const SubtitleStyle &style, const QString &fontFile,
                                          const QString &out, ToolRunGroup *group = nullptr);

/// Whether the subtitle of the options is drawn as a picture: its font has no glyph for a
/// character of the text. A font that draws every character keeps the subtitle filter.
bool subtitleNeedsPicture(const ClipOptions &options);

/// The overlay's format that keeps a video of `pixelFormat` in its sampling and depth, as the
/// subtitle filter keeps it: "yuv420p10", "yuv422", "yuv422p10", "yuv444" or "rgb"; empty for
/// the overlay's own (8-bit 4:2:0), which also serves a format not known.
QString overlayFormat(const QString &pixelFormat);

/// The overlay that puts the picture where the subtitle filter puts the text, moved by the
/// same expression with the picture's tw, on a video of `pixelFormat`:
/// "overlay=x=(W-mod(<speed>*(n-1)\,W+<tw>))<-originX>:y=H-<line_h>-<bottom><-originY>[:format=<f>]".
/// The overlay counts a video frame one ahead of the subtitle filter (it has taken the next
/// one when it draws), hence n-1.
QString subtitleOverlayFilter(const SubtitleStyle &style, const SubtitlePicture &picture,
                              const QString &pixelFormat = QString());

} // namespace yz
