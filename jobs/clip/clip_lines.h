#pragma once

#include "jobs/clip/clip_edits.h"
#include "jobs/clip/clip_options.h"
#include "jobs/clip/clip_values.h"
#include "jobs/clip/trim_plan.h"
#include "tool/tool_runner.h"

#include <QList>
#include <QString>

// The clip job's argument lines, one builder per form of line. Paths are given as they should
// stand in the line (already in their short form); every value is one argument of its own, so
// a blank or a quote in it can never add arguments. Each line's text() is the classic command
// line the tool has always been given.
namespace yz {

/// The blurred border's numbers for a W x H frame shrunk to p percent: the inner picture's
/// size (cut to integers) and its offset (fractional).
struct BlurGeometry {
    int innerWidth = 0;
    int innerHeight = 0;
    double x = 0;
    double y = 0;
};
BlurGeometry blurGeometry(int width, int height, double percent);

/// The subtitle's x expression: moving left ("向左") it enters at the right edge, otherwise it
/// enters at the left.
QString subtitleXExpression(const QString &direction, const QString &speed);

/// What the subtitle line needs besides its two paths.
struct SubtitleStyle {
    QString fontFile; ///< the font file's name in the tool's folder, without a folder
    QString text;
    QString fontSize = QStringLiteral("35");
    quint32 colour = 65535;
    QString direction = QStringLiteral("向左");
    QString shadow = QStringLiteral("0");
    QString bottom = QStringLiteral("30");
    QString speed = QStringLiteral("2");
};
QString drawtextFilter(const SubtitleStyle &style);

/// The subtitle's look as the options give it, drawn with the font file named `fontName` (the
/// name the tool finds it by in its own folder).
SubtitleStyle subtitleStyle(const ClipOptions &options, const QString &fontName);

// --- the lines ---

/// The first run of every row: " -fflags +genpts -i "<source>" -vcodec copy -y "<work>"".
ArgLine remuxLine(const QString &source, const QString &work);
/// The first run of a row whose picture carries a rotation, which the work file (Matroska)
/// cannot keep: the picture is encoded upright, so every edit sees it as the user does.
/// " -i "<source>" -vcodec h264 -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 -y "<work>"".
ArgLine uprightRemuxLine(const QString &source, const QString &work);
/// The last run of every row: " -i "<current>"[ -r <fps>] -vcodec copy -y "<target>"".
/// startCodes: the video is H.264 going into WMV, which ASF takes only in its start-code
/// form: " -bsf:v h264_mp4toannexb" follows "-vcodec copy".
ArgLine saveLine(const QString &current, const QString &fps, const QString &target, bool startCodes = false);

/// The trim, exact to a frame: the range is decoded from the frame at `start` on and encoded
/// again (" -ss <start> -i "<in>" -t <length> -sn -y "<out>""); subtitle tracks are left out.
ArgLine trimLine(const QString &in, const TrimPlan &trim, const QString &out);
/// " -i "<in>" -r <fps> -y "<out>"": the picture encoded again at the new rate.
ArgLine frameRateLine(const QString &in, const QString &fps, const QString &out);
/// The eleven edits of one fixed line each (sharpen to halo); an empty line for the others.
ArgLine fixedEditLine(ClipEdit edit, const QString &in, const QString &out);
ArgLine subtitleLine(const QString &in, const SubtitleStyle &style, const QString &out);
/// The subtitle as a drawn picture laid over the video by `overlay` (subtitleOverlayFilter()):
/// " -i "<in>" -i "<picture>" -filter_complex "[0:v][1:v]<overlay>" -y "<out>"".
ArgLine subtitlePictureLine(const QString &in, const QString &picture, const QString &overlay,
                            const QString &out);

/// The audio file's copy in the work folder: "audio" + the audio file's extension (".mka"
/// when it has none), a name no row's work file can have. Rows made side by side each have
/// their own: "audio-N" for row number `row` (from 1).
QString audioWorkFile(const QString &workFolder, const QString &audioPath, int row = 0);
/// With the video's sound removed: the audio cut to `length` (hh:mm:ss) …
ArgLine audioCutLine(const QString &audio, const QString &length, const QString &audioWork);
/// … and put under the video as its only sound.
ArgLine audioReplaceLine(const QString &in, const QString &audioWork, const QString &out);
/// Otherwise: the audio lowered by 10 dB …
ArgLine audioLowerLine(const QString &audio, const QString &audioWork);
/// … and mixed into the video's own sound.
/// The added audio as the only sound of a video that has none (mixed into silence): padded
/// with silence to the video's length, the picture copied.
ArgLine audioOverSilenceLine(const QString &in, const QString &audioWork, const QString &out);
ArgLine audioMixLine(const QString &in, const QString &audioWork, const QString &out);
QString audioMixFilter();

ArgLine delogoLine(const QString &in, const QString &x, const QString &y, const QString &width,
                   const QString &height, const QString &out);

/// Whether a watermark image is placed as an animation first (its extension is ".gif",
/// exactly so: "logo.GIF" is placed as a still image).
bool isAnimatedWatermark(const QString &image);
ArgLine animatedWatermarkLine(const QString &in, const QString &image, const QString &x, const QString &y,
                              const QString &out);
ArgLine stillWatermarkLine(const QString &in, const QString &image, const QString &x, const QString &y,
                           const QString &out);

ArgLine topBottomLine(const QString &in, const QString &top, const QString &bottom, const QString &out);
/// The sample aspect ratio as setsar takes it: "16:9" written "16/9".
QString sampleAspect(const QString &ratio);
/// A side of the resize as the encoder takes it: an odd number of pixels one less (H.264 in
/// 4:2:0 takes even sides only), -1 (keep the aspect) as -2 (keep it, with an even side);
/// anything else as it is.
QString evenSide(const QString &side);
ArgLine resizeLine(const QString &in, const QString &width, const QString &height, const QString &ratio,
                   const QString &out);
/// withAudio: whether the input has sound to carry over; without, the line maps the picture only.
ArgLine blurBorderLine(const QString &in, int width, int height, double percent, bool withAudio,
                       const QString &out);

} // namespace yz
