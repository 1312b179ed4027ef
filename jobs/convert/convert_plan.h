#pragma once

#include "tool/stream_probe.h"
#include "tool/tool_runner.h"

#include <QString>
#include <QStringList>

// How a source's streams get into a target container: what the container takes is copied,
// what it does not is encoded (H.264 yuv420p for pictures, upright and with even sides; AAC
// for sound, MP3 for an MP3 file), and every audio and subtitle track it can hold is kept
// (into MKV with attachments and chapters too). The classic line stays whenever it alone
// gives all of that.
namespace yz {

/// What a container takes as it comes.
struct ContainerRules {
    QStringList video;     ///< video codecs copied; others are encoded
    QStringList audio;     ///< audio codecs copied; others are encoded
    QStringList subtitles; ///< subtitle codecs copied
    QString textSubtitles; ///< the codec text subtitles are turned into; empty: not kept
    bool manyAudio = true; ///< holds more than one audio track
    bool rotation = false; ///< carries a display matrix
    bool attachments = false;
    bool videoRequired = true; ///< a video container (false: the MP3 file)
};

ContainerRules containerRules(const QString &format);

/// A conversion's plan for one source.
struct ConvertPlan {
    /// Empty when the conversion can go ahead; otherwise the status that fails it.
    QString failure;
    /// Why, for the item's detail.
    QString reason;
    /// The classic line does it all (the ordinary case).
    bool classic = true;
    /// The line to run.
    ArgLine line;
    /// Streams the container cannot hold at all (a second audio track in FLV, subtitles in TS ...).
    QStringList dropped;
    /// Streams encoded, for the detail ("视频 vp9→h264").
    QStringList encoded;
};

/// Texts of the conversion's checks.
namespace convertText {
inline const QString NotVideo = mediaStatus::NotVideo;
inline const QString NoSound = QStringLiteral("没有声音");
} // namespace convertText

/// Whether the classic line alone takes every stream of the source the container can hold,
/// as the container takes it.
bool classicTakesAll(const MediaFacts &facts, const QString &source, const QString &format);

/// The plan for converting a source with these facts into format, written to output.
ConvertPlan planConversion(const MediaFacts &facts, const QString &source, const QString &format,
                           const QString &output);

/// Whether an output with `written` facts stands in for a source with `source` facts in
/// format: every stream the container can hold is there, the durations agree (within
/// `tolerance` seconds), and the picture is shown upright the same way.
bool outputComplete(const MediaFacts &source, const MediaFacts &written, const QString &format,
                    double tolerance = 0.25);

} // namespace yz
