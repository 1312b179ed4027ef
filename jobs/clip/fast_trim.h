#pragma once

#include "jobs/clip/trim_plan.h"
#include "tool/tool_runner.h"

#include <QList>
#include <QString>

#include <functional>

// A trim that encodes only what it must: the pictures from the cut to the next key frame (and
// from the last key frame to the end of a cut tail), with the frames between copied as they
// are. The copied frames come out of the segment muxer, which cuts exactly at key frames;
// every piece is an MPEG-TS file with its parameter sets before each key frame, so that the
// joined stream decodes although the encoded pieces carry parameters of their own. The sound
// is cut exactly from the source. Pure planning and lines; the clip job runs and checks them.
namespace yz {

/// One picture of the source as ffprobe lists its packets: its time from the file's start and
/// whether it is a key frame.
struct SourceFrame {
    double time = 0;
    bool key = false;
};

/// What the plan needs to know of a source: its pictures and what the encoded pieces must match.
struct FastTrimSource {
    bool read = false;
    QList<SourceFrame> frames; ///< by time
    QString codec;
    QString profile;     ///< ffprobe's words: "High", "Main", "Constrained Baseline" …
    int level = 0;       ///< 40 for 4.0
    QString pixelFormat; ///< "yuv420p" …
    bool interlaced = false;
    int rotation = 0;
};

/// ffprobe's arguments for what a fast trim needs of `path`: the first picture's parameters
/// and every packet's time and key flag.
ArgLine fastTrimProbeLine(const QString &path);
/// Reads ffprobe's JSON; packets the container marks as discarded are left out, the times are
/// counted from the file's start time.
FastTrimSource readFastTrimSource(const QString &output);

/// Where a fast trim encodes and where it copies; a problem (empty when none) says why it
/// cannot be made that way and the trim is encoded whole.
struct FastTrimPlan {
    QString problem;
    double first = 0;    ///< the first picture kept
    double copyFrom = 0; ///< the key frame the copy starts at
    double copyTo = -1;  ///< the key frame the copy ends before; -1: the copy runs to the end
    int headFrames = 0;  ///< encoded, from `first` up to copyFrom
    int copyFrames = 0;
    int tailFrames = 0; ///< encoded, from copyTo on
    double headSeconds = 0;
    double copySeconds = 0; ///< 0 when the copy runs to the end
    bool cutBefore = false; ///< the copy starts after the source's first picture
    int frames() const { return headFrames + copyFrames + tailFrames; }
};
/// The plan for the trim: the pictures from `trim.start` (the first at or after it) for
/// `trim.length` seconds.
FastTrimPlan planFastTrim(const FastTrimSource &source, const TrimPlan &trim);

/// The libx264 options that make an encoded piece fit the copied frames: the encoder part
/// (its speed and quality) followed by the source's pixel format, profile and level.
/// Empty when the source's parameters are none libx264 can match.
ArgLine matchingEncodeOptions(const FastTrimSource &source, const ArgLine &encoderPart);

/// The copy: the source's picture cut by the segment muxer at the plan's key frames into
/// "<prefix>%d.ts"; the copied piece is copyPiece() of them.
ArgLine fastTrimCopyLine(const QString &in, const FastTrimPlan &plan, const QString &piecePattern);
int copyPiece(const FastTrimPlan &plan);
/// An encoded piece: `frames` pictures from `from` on, encoded with `options`.
ArgLine fastTrimEncodeLine(const QString &in, double from, int frames, const ArgLine &options,
                           const QString &out);
/// The concat list joining the pieces (head, copy, tail; any may be missing), with the
/// durations the plan gives them.
QString fastTrimListText(const QString &head, const QString &copy, const QString &tail,
                         const FastTrimPlan &plan);
/// The join: the pieces' pictures copied, the source's first sound cut exactly from the first
/// kept picture to the trim's end (when `withSound`), subtitle tracks left out, into `out`.
ArgLine fastTrimJoinLine(const QString &list, const QString &in, const FastTrimPlan &plan,
                         const TrimPlan &trim, bool withSound, const QString &out);
/// The pictures the check compares with the source's, as SSIM: the first one (named "first")
/// and, after an encoded head, the first copied one (named "copy"), each against the source's
/// picture at the same place.
ArgLine firstPicturesLine(const QString &out, const QString &in, const FastTrimPlan &plan);
/// The "All:" value of the SSIM the filter named `name` printed; -1 when it printed none.
double readSsim(const QString &output, const QString &name);

/// The item's words for a trim made this way, and for one encoded whole and why.
QString fastTrimNote(const FastTrimPlan &plan);
QString fullTrimNote(const QString &why);

/// Runs a line of `program` (ffmpeg or ffprobe) and collects its output.
using ProgramRunner = std::function<ToolResult(const QString &program, const ArgLine &line,
                                               const OutputHandler &handler, QString *output)>;

/// What a fast trim works with.
struct FastTrimTask {
    QString tool;       ///< ffmpeg
    QString prober;     ///< ffprobe; empty when there is none (the trim is encoded whole)
    QString in;         ///< the video trimmed, as it stands in lines
    QString probed;     ///< the file whose key frames are read (`in`, unless a dry run has none)
    QString out;        ///< the result, as it stands in lines (its container's default sound codec)
    QString outFile;    ///< the result's path on disk
    QString workPrefix; ///< the pieces' names begin with this (a folder and a row's number)
    TrimPlan trim;
    bool withSound = true;
    ArgLine encoderPart; ///< the libx264 part: codec, speed, quality (softwareEncodeOptions)
    ProgramRunner runner;
    /// A dry run: the source is probed, every line that would write is reported here instead.
    std::function<void(const QString &program, const ArgLine &line)> planned;
    /// Progress of the join, the run that writes `out`.
    OutputHandler progress;
};

/// How it went: made (and checked), or why the trim must be encoded whole.
struct FastTrimOutcome {
    bool made = false;
    QString note;         ///< fastTrimNote() or fullTrimNote()
    bool stopped = false; ///< a run was ended by a stop: nothing more should run
};
/// Makes the trim the fast way and checks it: the frames the plan counts, a clean decode, the
/// first picture and the first copied one the source's. Every piece is removed afterwards; a
/// result that fails the check is removed too.
FastTrimOutcome runFastTrim(const FastTrimTask &task);

} // namespace yz
