#pragma once

#include "tool/media_facts.h"

#include <QSize>
#include <QString>

#include <optional>

// Reading the tool's console output: its description of the first input ("ffmpeg -i", or any
// run's collected output) into the media model, what a run wrote and how it mapped the
// streams, and the two values the progress monitor reads straight from the text. Every reader
// is a pure function of the text, so a table of printed outputs tests it.
namespace yz {

/// Reads the description of the first input out of collected tool output (from the first
/// "Input #<n>" header to the next input or output section).
MediaFacts readToolDescription(const QString &output);
/// Reads the streams the tool lists for its first output ("Output #0" section), which is what
/// a run wrote; empty facts when the output has no such section.
MediaFacts readWrittenStreams(const QString &output);

/// Whether the tool's words say that it opened an input but could not read it as media (empty,
/// cut off, anything else).
bool saysUnreadable(const QString &text);

/// The streams a run copied and encoded, read from its "Stream mapping:" lines, as a short
/// text for the item's detail ("复制：视频 h264，音频 aac；重新编码：音频 mp2→aac"); empty when
/// the run printed no mapping.
QString mappingSummary(const QString &output);

/// The duration the tool prints for its first input, as hh:mm:ss without the fraction; empty
/// when it printed none. A line end that a read boundary put inside it is passed over.
QString durationFromOutput(const QString &output);

/// Seconds of the first "Duration: HH:MM:SS.ff" in the tool's output; nothing when it
/// printed none (or "N/A").
std::optional<double> describedSeconds(const QString &output);

/// Frame size of the first video stream described in collected tool output, whatever its
/// pixel format; 0 x 0 when none is found.
QSize readFrameSize(const QString &output);

} // namespace yz
