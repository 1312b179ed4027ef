#pragma once

#include "tool/tool_runner.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The merge job's argument lines, one function per form of line, and the concat lists that
// the tool's concat demuxer reads. With no piece format given, every line's text() is the
// classic command line of its step; a work folder is given with its trailing separator and
// the number and suffix follow it directly.
namespace yz {

/// What a normalised piece carries for audio.
enum class PieceAudio {
    Keep,   ///< the source's first audio track, re-encoded to the common layout
    Silent, ///< a silent track of the common layout (the source has none, another piece has)
    None,   ///< no audio (no piece of the run has any)
};

/// The one format every piece of a run is encoded to, so that the stream copies of the joins
/// give one clean stream: the same pixel format, colour range and frame rate (hence the same
/// H.264 headers) and the same PCM audio layout in every piece.
struct PieceFormat {
    QString pixelFormat = QStringLiteral("yuv420p");
    QString frameRate = QStringLiteral("25");
    int sampleRate = 48000;
    int channels = 2;
};

/// The filter that rounds a picture's sides down to even numbers.
QString evenSizeFilter();
/// A size with its sides rounded down to even numbers, as evenSizeFilter() makes it.
QSize evenSize(QSize size);
/// The filter that gives a picture square pixels at the width it is shown with (a 16:9 DVD's
/// 720x576 becomes 1024x576), sides rounded down to even numbers: every piece of a run is
/// joined with square pixels, so that the scale to the target size keeps each one's shape.
QString squarePixelsFilter();
/// The filter that fits a picture inside `size` keeping its shape, centred on black.
QString fitFilter(QSize size);

/// " -i "<src>" -vcodec h264 -y "<work><n>.mkv"". With a piece format, its options come
/// before the output (the tool ignores options after its last output), and a silent track
/// comes in as a second input right after the source.
ArgLine normaliseLine(const QString &source, const QString &work, int n,
                      const std::optional<PieceFormat> &format = std::nullopt,
                      PieceAudio audio = PieceAudio::Keep);

/// " -i "<work><n>.mkv" -vf scale=<width>:<height>,setsar=1:1 -y "<work><n>a.mkv"". With a
/// piece format, the picture is fitted inside the size keeping its shape (fitFilter(): a
/// portrait clip joined to a landscape one is not squeezed, it stands between black bars),
/// re-encoded to the format, and the audio copied untouched (the container's default audio
/// codec would break the common layout).
ArgLine scaleLine(const QString &work, int n, QSize size,
                  const std::optional<PieceFormat> &format = std::nullopt);
/// The same from the file `input` into the file `output`.
ArgLine scaleFileLine(const QString &input, QSize size, const std::optional<PieceFormat> &format,
                      const QString &output);

/// " -f concat -safe 0 -i "<work>filelist.txt" -c copy "<work>output.mkv"".
ArgLine joinListLine(const QString &work);
/// " -f concat -safe 0 -i "<secondWork>list.txt" -c copy "<joined>"".
ArgLine joinPairLine(const QString &secondWork, const QString &joined);
/// " -f concat -safe 0 -i "<list>" -c copy "<joined>"".
ArgLine joinFilesLine(const QString &list, const QString &joined);
/// " -i "<joined>" -vcodec copy -y "<out>""; for "wmv" the video is copied through the H.264
/// start-code filter ("-bsf:v h264_mp4toannexb" before "-y").
ArgLine finalLine(const QString &joined, const QString &output, const QString &format = QString());

/// The parts joined as they are: " -f concat -safe 0 -i "<list>" -map 0:v:0 -map 0:a:0? -c copy
/// -y "<joined>"" (the first picture and sound; other tracks stay out).
ArgLine copyJoinLine(const QString &list, const QString &joined);
/// The copied join packaged into the output container: every stream copied (" -c copy"), the
/// picture through the start-code filter for "wmv"; a sound the container does not take as it is
/// (anything but AAC and MP3, and any sound in WMV) is encoded by the container's default.
ArgLine copyFinalLine(const QString &joined, const QString &output, const QString &format,
                      const QString &audioCodec);
/// The parts joined as they are straight into the output container, in one run: the copied
/// join's maps with copyFinalLine's codecs.
ArgLine copyStraightLine(const QString &list, const QString &output, const QString &format,
                         const QString &audioCodec);
/// Whether a copied join is written straight into a "format" output (and checked there): "mp4",
/// "mov" and "mkv"; the other containers' copies go through a checked work file.
bool joinsStraight(const QString &format);
/// Whether a "format" output keeps the display matrix of a copied picture ("mp4" and "mov"):
/// elsewhere a turned phone video copied as it is would show on its side.
bool holdsRotation(const QString &format);

/// The work files of a folder: "<work><n>.mkv", "<work><n>a.mkv", "filelist.txt", "output.mkv",
/// "list.txt".
QString normalisedPath(const QString &work, int n);
QString scaledPath(const QString &work, int n);
QString fileListPath(const QString &work);
QString listOutputPath(const QString &work);
QString pairListPath(const QString &secondWork);

/// One concat line, "file '<path>'", with every "'" of the path written as "'\''" (end the
/// quote, an escaped quote, open it again), which is how the demuxer reads a quote.
QString concatEntry(const QString &path);
/// A list joining several parts: one line per path, each (the last included) ending in CR LF.
QString fileListText(const QStringList &paths);
/// The list joining one pair: two lines, first part then second part, separated by CR LF,
/// with no line end after the second.
QString pairListText(const QString &firstPart, const QString &secondPart);
/// Writes a list file as UTF-8 without byte-order mark (the demuxer's encoding of paths),
/// replacing an earlier file. Returns whether all of it was written.
bool writeListFile(const QString &path, const QString &text);

/// The output's path: folder + "/" + i + "_" + j + "_" + title + "." + format.
QString mergeOutputName(const QString &folder, int i, int j, const QString &title, const QString &format);

} // namespace yz
