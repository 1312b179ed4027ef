#pragma once

#include "jobs/clip/clip_options.h"

#include <QList>
#include <QString>

// The edits a clip row can go through, in their fixed order, and the status texts a row shows
// while each runs.
namespace yz {

/// The twenty edits in the order a row goes through them.
enum class ClipEdit {
    Trim,
    FrameRate,
    Sharpen,
    RemoveColour,
    RemoveSound,
    FlickerHalo,
    HFlip,
    VFlip,
    RotateCw,
    RotateCcw,
    FadeIn,
    ColourCycle,
    Halo,
    Subtitle,
    MergeAudio,
    Delogo,
    Watermark,
    TopBottom,
    Resize,
    BlurBorder,
};

/// The row's status texts before and after an edit ("添加图片水印" / "已加图片水印").
struct ClipEditTexts {
    QString before;
    QString after;
};
ClipEditTexts clipEditTexts(ClipEdit edit);

/// The edits the options choose, in the order they run. The trim and the blurred border
/// have conditions of their own that only a row can tell (its duration, its frame size).
QList<ClipEdit> chosenEdits(const ClipOptions &options);

} // namespace yz
