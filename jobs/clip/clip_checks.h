#pragma once

#include "jobs/clip/clip_options.h"

#include <QString>
#include <QStringList>

namespace yz {

/// The outcome of the checks made before a clip run starts.
struct ClipStartCheck {
    /// Where the window puts the input focus with the message.
    enum class Focus { None, SubtitleText };

    /// The message to show ("友情提示："), every problem found a line; empty when the run may start.
    QString message;
    Focus focus = Focus::None;
    /// The font size was no number of at least 1 and now reads "35".
    bool fontSizeReset = false;
    /// What the run will not show but makes all the same (clipFontWarning()); empty when all
    /// is drawn.
    QString warning;

    bool passed() const { return message.isEmpty(); }
};

/// The start checks, in the order the page has always made them: the subtitle text, the font
/// size (set to "35" in `options` when it is no number of at least 1), a font to draw with,
/// the watermark image, the top and the bottom image; then the values of every chosen edit
/// (clipValueProblems()). Every problem is named, not only the first.
ClipStartCheck checkClipStart(ClipOptions &options);

/// Every value of a chosen edit that cannot go into its line (a box that must hold a number and
/// does not), each as a sentence naming the box and the value; empty when all can.
QStringList clipValueProblems(const ClipOptions &options);
/// The first of clipValueProblems(); empty when there is none.
QString clipValueProblem(const ClipOptions &options);

/// The problem of the font: none chosen, its file missing, or no font; empty when it can be
/// used. Characters the font lacks are no problem: other fonts of the system draw them.
QString clipFontProblem(const ClipOptions &options);

/// The subtitle's characters that no installed font can draw, named; empty when every one can
/// be drawn (or there is no subtitle, or no usable font).
QString clipFontWarning(const ClipOptions &options);

/// Every file a chosen edit names (the watermark, the top and bottom images, the audio) is
/// there and is what it must be, as a run's start checks them: every problem found, a line
/// each. The tool (`program`) is asked about a file only when it is there. `sound`: whether the
/// audio file is asked for its sound too (a preview's frame does not use it). A file not chosen
/// at all is checkClipStart()'s.
QStringList clipNamedFileProblems(const ClipOptions &options, const QString &program, bool sound = true);

/// The checks before a clip run, beside checkClipStart(): the output folder, the work folder
/// v_tempx, the tool's folder that takes the subtitle's font, then clipNamedFileProblems();
/// every problem found, a line each. The checks that ask the tool about a file are made only when
/// the tool is there.
QString clipStartProblem(const ClipOptions &options);

} // namespace yz
