#pragma once

#include <QList>
#include <QSize>
#include <QString>

// What the jobs know about a media file: its streams, its length, whether it is a video they
// can work on. One model, whichever reader filled it: ffprobe's JSON (stream_probe.h) or the
// tool's own description of its input (tool_description.h).
namespace yz {

/// Status texts of sources that are no videos.
namespace mediaStatus {
/// An audio-only file, an empty or cut-off file, a picture: nothing a video job can work on.
inline const QString NotVideo = QStringLiteral("不是视频文件");
} // namespace mediaStatus

/// One stream of a media file.
struct StreamFacts {
    enum class Kind { Video, Audio, Subtitle, Attachment, Data };
    Kind kind = Kind::Data;
    int index = -1;               ///< the stream's number in the file (the "0:<index>" of a -map)
    QString codec;                ///< e.g. "h264", "opus", "subrip"; empty when unknown
    QSize storedSize;             ///< video: the coded picture size, before any rotation
    QString pixelFormat;          ///< video: e.g. "yuv420p"
    int rotation = 0;             ///< video: the display matrix's turn, 0, 90, 180 or 270
    bool attachedPicture = false; ///< a cover picture, not a moving video
    bool interlaced = false;
    double fps = 0;         ///< video: frames per second (the average rate); 0 when not known
    int channels = 0;       ///< audio: 0 when not known
    int sampleRate = 0;     ///< audio: Hz; 0 when not known
    QSize sampleAspect;     ///< video: the pixels' shape, e.g. 64:45 for a 16:9 PAL DVD; 0:0 when unknown
    QString frameRate;      ///< video: the stream's base frame rate as the tool gives it ("25/1", "25")
    QString averageRate;    ///< video: the average frame rate as the tool gives it ("1000/33")
    QString fieldOrder;     ///< video: "progressive", "tt", "bb", "tb", "bt"; empty when unknown
    QString colorTransfer;  ///< video: e.g. "bt709", "smpte2084" (PQ), "arib-std-b67" (HLG)
    QString colorPrimaries; ///< video: e.g. "bt709", "bt2020"
    QString colorSpace;     ///< video: the matrix, e.g. "bt709", "bt2020nc"
    QString colorRange;     ///< video: "tv" or "pc"; empty when unknown
    bool alpha = false;     ///< video: a VP8/VP9 picture with an alpha channel (WebM's alpha_mode)
    QString channelLayout;  ///< audio: e.g. "stereo", "5.1(side)"; empty when unknown
    QString language;       ///< the stream's language tag, e.g. "eng"; empty when none

    /// Whether the picture holds HDR code values: PQ (SMPTE ST 2084) or HLG transfer.
    bool isHdr() const;
    /// Bits per colour sample of the picture's pixel format (8 for yuv420p, 10 for
    /// yuv420p10le); 8 when not known.
    int bitDepth() const;
    /// Whether the average rate differs from the base rate by more than 1 %, the mark a phone's
    /// variable frame rate leaves; false when either is unknown.
    bool variableRate() const;

    /// The picture as it is shown: the stored size with width and height swapped when the
    /// display matrix turns it by a quarter.
    QSize displaySize() const;
    /// The same with the sample aspect applied to the width (a 720x576 picture of 64:45 pixels
    /// is shown 1024x576), as a player shows it.
    QSize shownSize() const;
    /// Width over height of the picture as shown; 0 without a size.
    double shownAspect() const;
    /// The base frame rate as a number; 0 when unknown.
    double framesPerSecond() const;
};

/// The facts of one media file.
struct MediaFacts {
    /// Whether the tool could read the file as media (false: missing, empty, cut off, not media).
    bool opened = false;
    /// The tool said the file holds no media it can read (empty, cut off, anything else),
    /// as against a run that failed for another reason (a missing file, a broken tool).
    bool unreadable = false;
    QString formatName;   ///< e.g. "mov,mp4,m4a,3gp,3g2,mj2", "png_pipe"
    double duration = -1; ///< seconds; -1 when none is known
    int chapters = 0;
    QList<StreamFacts> streams;

    /// The first moving video stream (not a cover picture); nullptr when there is none.
    const StreamFacts *video() const;
    int count(StreamFacts::Kind kind) const;
    bool hasVideo() const { return video() != nullptr; }
    bool hasAudio() const { return count(StreamFacts::Kind::Audio) > 0; }
    /// The first video's displayed size (0 x 0 without video).
    QSize displaySize() const;
    /// The first video's size as a player shows it, the sample aspect applied (0 x 0 without video).
    QSize shownSize() const;
    /// An MP4 or MOV edit list hides frames at the start (the pre-roll a cut by stream copy
    /// keeps): containers without edit lists would show them. Set by whoever looked.
    bool hiddenStart = false;
    /// A single picture (PNG, JPEG ...) whatever its name says: an image format, or one frame
    /// with no duration.
    bool isStillImage() const;
    /// Whether the file holds moving pictures the video jobs can work on.
    bool isVideo() const { return opened && hasVideo() && !isStillImage(); }
};

/// Why a file with these facts is no video the jobs can work on, in a few words: unreadable
/// (empty, cut off, not media), a picture, or no picture at all. Empty for a video, and for a
/// file that could not be opened for another reason (the tool's own words tell that).
QString notVideoReason(const MediaFacts &facts);

/// The kind a stream's type word names ("Video", "audio", ...); Data for any other word.
StreamFacts::Kind streamKind(const QString &word);
/// A display matrix's turn in degrees as a quarter turn: 0, 90, 180 or 270.
int quarterTurn(double degrees);

/// Seconds with their fraction, as "h:mm:ss.ff" (hours not padded); empty for a negative value.
QString clockWithFraction(double seconds);

} // namespace yz
