#pragma once

#include "jobs/convert/convert_options.h"
#include "tool/output_safety.h"
#include "tool/tool_runner.h"

#include <QString>
#include <QStringList>

// The conversion's argument lines (one function per form of line) and the naming of its
// outputs. Every line's text() is the classic command line the tool has always been given;
// the tokens keep a path with blanks or quotes one argument.
namespace yz {

/// Which of the three forms of line converts a source into a format.
enum class ConvertLineKind {
    VideoCopy,    ///< TS on either side: " -i "<source>" -vcodec copy -y "<output>""
    ForcedFormat, ///< MP3 target, or an MP3 or WMV source: " -i "<source>" -f <format> "<output>""
    StreamCopy,   ///< everything else: " -threads 0 -i "<source>" -c copy -y -bsf:a aac_adtstoasc "<output>""
};

ConvertLineKind convertLineKind(const QString &source, const QString &format);

/// Whether a stream copy into the format needs the tool to make up the timestamps the source
/// lacks ("-fflags +genpts" before the input). Matroska refuses a packet without one, and AVI
/// files with B-frames (XviD, DivX) and DVD VOBs carry none on many of theirs; a source that
/// has them all is copied exactly as without the flag.
bool needsGeneratedTimestamps(const QString &format);

ArgLine videoCopyLine(const QString &source, const QString &output, bool genpts = false);
ArgLine forcedFormatLine(const QString &source, const QString &format, const QString &output);
/// aacHeaderFilter: whether the line carries "-bsf:a aac_adtstoasc", which ffmpeg refuses
/// for any audio that is not AAC.
ArgLine streamCopyLine(const QString &source, const QString &output, bool aacHeaderFilter = true,
                       bool genpts = false);

/// The line that converts source into format, written to output (a path ending in "." + format);
/// a copy into MKV makes up missing timestamps (needsGeneratedTimestamps()).
ArgLine convertLine(const QString &source, const QString &format, const QString &output,
                    bool aacHeaderFilter = true);

/// The output path of a source: next to it as title + "_new", or in the chosen folder as
/// title, with "." + format appended. While that path names the source or any path in
/// `taken` (the rows of the list), "_new" is appended to the name again, so a conversion
/// can never delete or overwrite a video of the list.
QString convertTarget(const QString &source, const ConvertOptions &options, const PathSet &taken);
QString convertTarget(const QString &source, const ConvertOptions &options, const QStringList &taken = {});

} // namespace yz
