#pragma once

#include "jobs/clip/clip_options.h"
#include "tool/tool_runner.h"

#include <QList>
#include <QString>

// The clip job's argument lines, one builder per form of line, and the numbers they carry.
// Paths are given as they should stand in the line (already in their short form); every
// value is one argument of its own, so a blank or a quote in it can never add arguments.
// Each line's text() is the classic command line the tool has always been given.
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

/// Whole seconds of an "h:m:s" text (each piece cut to an integer); 0 without two colons.
/// "00:01:23" gives 83, "1:02:03.9" 3723, "83" 0.
int secondsFromClock(const QString &text);
/// "hh:mm:ss" of whole seconds; hours above 99 keep their last two digits. 83 gives "00:01:23".
QString clockFromSeconds(int seconds);

/// A strict decimal number ("3", "-2", "2.9", ".5"); no blanks, exponents, "inf" or "nan".
bool readDecimal(const QString &text, double *value = nullptr);
/// A strict whole number ("1280", "-2").
bool readInteger(const QString &text, long long *value = nullptr);

/// Why a chosen trim cannot be made; the row fails with "失败：" + the text.
namespace clipTrimStatus {
inline QString noDuration() {
    return QStringLiteral("无法修减片断：视频时长未知");
}
inline QString negative() {
    return QStringLiteral("无法修减片断：减去的秒数不能是负数");
}
QString tooLong(double cut, double duration);
} // namespace clipTrimStatus

/// Where the trim cuts a row: from `start` seconds on, `length` seconds. It runs when a trim
/// option is on and something is cut; a chosen trim that cannot be made (the video's length
/// unknown, a negative cut, or head and tail together as long as the video) says why in
/// `problem`, and the row fails with it rather than going on untrimmed.
struct TrimPlan {
    double start = 0;
    double length = 0;
    bool runs = false;
    QString problem;
};
/// head and tail in seconds (used only when their option is on); `duration` the video's
/// length in seconds, 0 when unknown.
TrimPlan planTrim(bool headOn, double head, bool tailOn, double tail, double duration);

/// The length the tool prints for the first input ("Duration: 00:01:02.50" gives 62.5);
/// 0 when it printed none.
double durationSeconds(const QString &output);

/// Seconds as the lines write a time: whole milliseconds, no trailing zeros (3, 2.9, 115.04).
QString secondsText(double seconds);

/// A number the way the lines write computed values: integers plainly, fractions with at most
/// 13 significant digits and no trailing zeros (48, 21.5).
QString decimalText(double value);

/// The blurred border's numbers for a W x H frame shrunk to p percent: the inner picture's
/// size (cut to integers) and its offset (fractional).
struct BlurGeometry {
    int innerWidth = 0;
    int innerHeight = 0;
    double x = 0;
    double y = 0;
};
BlurGeometry blurGeometry(int width, int height, double percent);
/// The number of video frames a run reports having written (its last "frame=" count); -1 when
/// the output shows none (no video in the output).
int writtenFrames(const QString &output);

/// The percentage of a "90%" or "90" text (every "%" removed); false when it is no number.
bool readPercent(const QString &text, double *percent);

/// Six upper-case hexadecimal digits red, green, blue of a colour value with red in the
/// lowest byte: 65535 gives "FFFF00".
QString hexColour(quint32 colour);

/// The subtitle's x expression: moving left ("向左") it enters at the right edge, otherwise it
/// enters at the left.
QString subtitleXExpression(const QString &direction, const QString &speed);
/// The subtitle text as it goes between the quotes of "text='…'": escaped for the three
/// readings the tool gives it (filter graph, option value, text expansion), so that every
/// character is drawn as typed. Ordinary text comes out unchanged.
QString drawtextText(const QString &text);
/// A value that stands unquoted in a filter's option list (the font file's name), escaped for
/// the filter graph and the option reading; ordinary names come out unchanged.
QString filterValue(const QString &value);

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
