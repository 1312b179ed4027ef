#pragma once

#include <QSize>
#include <QString>

#include <optional>

// What the lists show of a video beside its path (its length, picture, codecs and size on
// disk, and a small picture of it), and a cache that keeps both between runs, so that a
// folder listed again costs no run of the tool.
namespace yz {

struct MediaFacts;

/// What the lists show of a video, read by one probe of it.
struct VideoFacts {
    bool read = false;    ///< the probe gave facts of a video (false: no video, or the tool failed)
    double duration = -1; ///< seconds; -1 when unknown
    QSize shown;          ///< the picture as shown (a rotation applied)
    double frameRate = 0;
    QString videoCodec;
    QString audioCodec; ///< empty without sound
    qint64 bytes = -1;  ///< size on disk

    static VideoFacts from(const MediaFacts &facts, qint64 bytes);
    /// hh:mm:ss of the whole seconds, as the duration column shows it; empty when unknown.
    QString durationText() const;
    /// One line for the list: "1920×1080 · 25 fps · h264/aac · 12.3 MB"; the size on disk alone
    /// for a file that is no video.
    QString summary() const;
};

/// A size on disk as people read it: "812 KB", "12.3 MB", "1.42 GB".
QString diskSizeText(qint64 bytes);

/// The facts and thumbnails of files, kept in a folder (by default the user's cache folder)
/// under a key of the file's path, modification time and size: a file that changed is read
/// again. Safe to use from several threads; entries are small files written whole.
class MediaCache final {
public:
    /// An empty folder takes defaultFolder().
    explicit MediaCache(const QString &folder = QString());

    /// QStandardPaths' cache location + "/media".
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    /// The file's facts as kept for it as it stands now; none when not kept (or no such file).
    std::optional<VideoFacts> facts(const QString &path) const;
    /// Keeps the facts of the file as it stands now. Returns whether they were written.
    bool storeFacts(const QString &path, const VideoFacts &facts) const;

    /// Where the thumbnail of the file as it stands now is kept (whether or not it is there
    /// yet); empty when there is no such file.
    QString thumbnailFile(const QString &path) const;

private:
    QString entry(const QString &path) const; // folder + key, without an extension
    QString m_folder;
};

/// The largest size of a thumbnail; the picture keeps its shape inside it.
inline constexpr QSize kThumbnailSize{128, 72};

/// Makes the thumbnail of a video, a frame at 10 % of its length, as a PNG picture at `out`
/// (written under another name first, so a reader never sees half of it). Returns whether it
/// was made.
bool makeThumbnail(const QString &video, double duration, const QString &out, const QString &program);

} // namespace yz
