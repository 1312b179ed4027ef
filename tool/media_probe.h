#pragma once

#include <QSize>
#include <QString>

// What the jobs learn about a media file from the tool's description of it ("ffmpeg -i
// path", or any run's collected output): duration, frame size and the streams. Every
// reader is a pure function of the text, so a table of printed outputs tests it.
namespace yz {

/// The streams of the first input, as the tool described them.
struct MediaInfo {
    QString duration; ///< hh:mm:ss without the fraction; empty when none was printed
    QSize frameSize;  ///< of the first video stream; 0 x 0 when none
    bool hasVideo = false;
    bool hasAudio = false;
    QString videoCodec;  ///< e.g. "h264"
    QString pixelFormat; ///< e.g. "yuv420p", "yuvj422p"
    double fps = 0;      ///< frames per second of the first video stream; 0 when not printed
    QString audioCodec;  ///< e.g. "aac", "opus"
    int sampleRate = 0;  ///< Hz
    int channels = 0;
};

/// Reads the first input's description out of collected tool output (the part before any
/// "Output #" section).
MediaInfo readMediaInfo(const QString &output);

/// The duration the tool prints for a media file, as hh:mm:ss without the fraction;
/// empty when it printed none (missing or unreadable file, missing tool).
QString probeDuration(const QString &path);
QString probeDuration(const QString &path, const QString &program);
/// The tool's description of a media file (what "ffmpeg -i path" prints), from which
/// durationFromOutput(), readFrameSize() and readMediaInfo() read.
QString probeOutput(const QString &path, const QString &program);
/// The same, read from collected output.
QString durationFromOutput(const QString &output);

/// Frame size of the first video stream described in collected tool output, whatever its
/// pixel format; 0 x 0 when none is found.
QSize readFrameSize(const QString &output);

/// Whether the output shows audio in a codec other than AAC (AAC-LATM counts as other: the
/// AAC header filter refuses it).
bool hasNonAacAudio(const QString &output);

} // namespace yz
