#pragma once

#include "tool/arg_line.h"

#include <QList>
#include <QSize>
#include <QString>

// What decides whether pieces of video can be joined as they are, by copying their streams,
// and whether a joined file came out whole. Pure readers of ffprobe's and ffmpeg's output,
// and the lines that ask them.
namespace yz {

/// The stream parameters that must be the same in every part for a stream copy to give one
/// clean stream, read from ffprobe ("-show_data_hash md5", JSON).
struct JoinSignature {
    bool read = false;  ///< ffprobe described the file
    QString layout;     ///< the kinds of all streams in order, one letter each: "va", "vas"
    QString videoCodec; ///< the first moving picture's codec; empty without one
    QString video;      ///< every parameter of that picture that a decoder sets up from
    QString audioCodec; ///< the first sound's codec; empty without one
    QString audio;
    QSize size;           ///< the picture as stored
    double duration = -1; ///< seconds, the file's; -1 when unknown
    double frameRate = 0; ///< the picture's frames per second; 0 when unknown
    int rotation = 0;     ///< degrees the picture is turned when shown (its display matrix)
};

/// ffprobe's arguments for a file's signature.
ArgLine joinSignatureLine(const QString &path);
/// Reads ffprobe's JSON (after any error lines it printed first).
JoinSignature readJoinSignature(const QString &output);

/// Why parts with these signatures cannot be joined by copying, in a few words ("画面参数不同");
/// empty when they can: every part read, H.264 pictures, the same streams in the same order
/// and the same picture and sound parameters.
QString copyJoinProblem(const QList<JoinSignature> &parts);

/// What a decode of a file told (" -v warning -stats ... -f null -"): the frames it decoded,
/// the time it reached and the lines the decoder or the filters complained with.
struct DecodeCheck {
    int frames = -1;
    double seconds = -1;
    QStringList complaints;
};
DecodeCheck readDecodeCheck(const QString &output);
/// A decode of several windows of one file, each `length` seconds from one of `from`, read as
/// inputs of their own, a change of frame size reported rather than followed:
/// " -v warning -stats -reinit_filter 0 -ss <a> -t <length> -i "<path>" -ss <b> …
/// -map 0:v:0 -map 1:v:0 … -f null -".
ArgLine decodeWindowsLine(const QString &path, const QList<double> &from, double length);

/// One ffprobe run over a joined file: its length and start, and its picture decoded in windows
/// `length` seconds long from each of `from`, taken as times on the file's own clock:
/// " -v warning -read_intervals <a>%<a+length>,… -select_streams v:0 -show_entries
/// frame=width,height:format=start_time,duration -of compact=p=1 "<path>"".
ArgLine joinProbeLine(const QString &path, const QList<double> &from, double length);
/// What joinProbeLine's run told: the file's length and start (read is false without them), the
/// frames decoded, every frame size met, and any other line (a decoder's complaint).
struct JoinProbe {
    bool read = false;
    double start = 0;
    double duration = -1;
    int frames = 0;
    QList<QSize> sizes;
    QStringList complaints;
};
JoinProbe readJoinProbe(const QString &output);

} // namespace yz
