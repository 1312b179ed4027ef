#pragma once

#include "jobs/clip/clip_options.h"

#include <QString>

namespace yz {

/// The outcome of the checks made before a clip run starts.
struct ClipStartCheck {
    /// Where the window puts the input focus with the message.
    enum class Focus { None, SubtitleText };

    /// The message to show ("友情提示："); empty when the run may start.
    QString message;
    Focus focus = Focus::None;
    /// The font size was no number of at least 1 and now reads "35".
    bool fontSizeReset = false;

    bool passed() const { return message.isEmpty(); }
};

/// The start checks, in the order the page has always made them: the subtitle text, the font
/// size (set to "35" in `options` when it is no number of at least 1), a font to draw with,
/// the watermark image, the top and the bottom image; then the values of every chosen edit
/// (clipValueProblem()).
ClipStartCheck checkClipStart(ClipOptions &options);

/// The first value of a chosen edit that cannot go into its line (a box that must hold a
/// number and does not), as a sentence naming the box and the value; empty when all can.
QString clipValueProblem(const ClipOptions &options);

/// The problem of the font: none chosen, or its file missing; empty when it can be used.
QString clipFontProblem(const ClipOptions &options);

/// The checks before a clip run, after checkClipStart(): the output folder, the work folder
/// v_tempx, the tool's folder that takes the subtitle's font, then every file a chosen edit
/// names (the font, the watermark, the top and bottom images, the audio) and what it must be.
/// The checks that ask the tool about a file are made only when the tool is there.
QString clipStartProblem(const ClipOptions &options);

} // namespace yz
