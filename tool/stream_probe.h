#pragma once

#include "tool/media_facts.h"
#include "tool/tool_description.h"
#include "tool/tool_runner.h"

#include <QString>

class QJsonObject;

// Asking about a media file: ffprobe's JSON ("-show_format -show_streams -show_chapters -of
// json") where an ffprobe stands beside the tool, otherwise the tool's own description of its
// input ("ffmpeg -i"); both read into the one model (media_facts.h).
namespace yz {

/// Reads ffprobe's output: its JSON, after any error lines it printed first.
MediaFacts readProbeJson(const QString &output);
/// A value of ffprobe's JSON as text: strings as they stand, numbers written out; empty when
/// the key is absent.
QString probeText(const QJsonObject &object, const char *key);
/// A rate as ffprobe writes it ("30000/1001", "25") as a number; 0 for "0/0" and anything
/// unreadable.
double probeRate(const QString &fraction);
/// The quarter turn (0, 90, 180 or 270) a stream's display matrix in its side data asks for.
int probeRotation(const QJsonObject &stream);
/// The ffprobe that belongs with the tool: beside it, beside the file it links to, or on
/// the PATH; empty when there is none.
QString probeProgramFor(const QString &tool);
/// When no ffprobe stands beside the tool but one is on the PATH, links it there (copies it
/// where links are not possible). Returns whether one stands there afterwards.
bool linkProbeFromSystemPath(const QString &tool);

/// ffprobe's arguments for a file.
ArgLine streamProbeLine(const QString &path);
/// The tool's arguments for its description of a file, without its banner: " -hide_banner -i
/// "<path>"" (the path in its short form).
ArgLine descriptionLine(const QString &path);
/// The file's facts: from ffprobe where there is one, otherwise from the tool's description.
/// `group`: the job whose run this is (see ToolRunGroup), or none.
MediaFacts probeStreams(const QString &path, const QString &tool, ToolRunGroup *group = nullptr);

/// The duration the tool prints for a media file, as hh:mm:ss without the fraction;
/// empty when it printed none (missing or unreadable file, missing tool).
QString probeDuration(const QString &path);
QString probeDuration(const QString &path, const QString &program);
/// The tool's description of a media file (what "ffmpeg -i path" prints), from which
/// durationFromOutput(), describedSeconds(), readFrameSize() and readToolDescription() read.
QString probeOutput(const QString &path, const QString &program);

} // namespace yz
