#pragma once

#include "tool/stream_probe.h"
#include "tool/tool_runner.h"

#include <QString>
#include <QStringList>

#include <functional>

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
    bool manyVideo = false;    ///< holds more than one video track
    bool editLists = false;    ///< keeps an MP4 edit list (frames hidden at the start stay hidden)
    bool bFrames = true;       ///< shows an encoded picture with B-frames from its first timestamp
    /// How a cover picture (an attached picture, as music and podcast tools write it) is kept.
    enum class Cover {
        None,       ///< not at all
        Stream,     ///< as a JPEG or PNG picture stream marked as the cover (MP4)
        Attachment, ///< as a file attached to the container (MKV)
    };
    Cover cover = Cover::None;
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
    /// The source has sound and no picture: the output is a sound-only file.
    bool soundOnly = false;
    /// Cover pictures the line attaches from files (MKV): the stream of the source each file
    /// must first be copied out of, and the file.
    struct CoverFile {
        int index;
        QString file;
    };
    QList<CoverFile> coverFiles;
};

/// The cover pictures (attached pictures) of a source.
QList<const StreamFacts *> coverPictures(const MediaFacts &facts);

/// The extension a cover picture is copied out under (".jpg", ".png", ...); empty when it
/// cannot be.
QString coverExtension(const StreamFacts &cover);

/// The line that copies cover picture `index` of `source` out into `file`.
ArgLine coverExtractLine(const QString &source, int index, const QString &file);

/// Texts of the conversion's checks.
namespace convertText {
inline const QString NotVideo = mediaStatus::NotVideo;
inline const QString NoSound = QStringLiteral("没有声音");
} // namespace convertText

/// Whether the classic line alone takes every stream of the source the container can hold,
/// as the container takes it.
bool classicTakesAll(const MediaFacts &facts, const QString &source, const QString &format);

/// The plan for converting a source with these facts into format, written to output.
/// `coverFile` names the file each cover picture is to be copied into where the container
/// keeps covers as attachments (index: the cover's stream); a cover without one is left out.
ConvertPlan
planConversion(const MediaFacts &facts, const QString &source, const QString &format, const QString &output,
               const std::function<QString(int index, const QString &extension)> &coverFile = nullptr);

/// Whether an output with `written` facts stands in for a source with `source` facts in
/// format: every stream the container can hold is there (every video track, cover and sound
/// track it holds), the durations agree (within `tolerance` seconds), and the picture is shown
/// upright the same way and in the same shape (the sample aspect applied).
bool outputComplete(const MediaFacts &source, const MediaFacts &written, const QString &format,
                    double tolerance = 0.25);

} // namespace yz
