/*
 * Reads and keeps what the lists show of a video. VideoFacts::from turns one probe's MediaFacts
 * and a size on disk into a row's facts, and durationText and summary turn those into the texts of
 * the duration column and the facts line. MediaCache stores the facts as small JSON files in one
 * folder, named by a hash of the file's absolute path, modification time, size and an entry
 * version, and thumbnailFile gives the PNG name beside the same entry. makeThumbnail runs the tool
 * to write that PNG under a partial name and renames it into place only once it is whole.
 */
#include "lists/media_cache.h"

#include "tool/path_helpers.h"
#include "tool/stream_probe.h"
#include "tool/tool_runner.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace yz {

namespace {

// A version in the key: facts kept by an older reading are read again.
constexpr int kEntryVersion = 1;

// A rate of zero or below counts as unknown and leaves the part out of the summary. The rate is
// rounded to two decimals and 'g' drops trailing zeros: 29.97003 gives "29.97 fps", 25.0 gives "25
// fps".
QString rateText(double rate) {
    if (rate <= 0)
        return {};
    return QString::number(std::round(rate * 100) / 100, 'g', 6) + QStringLiteral(" fps");
}

} // namespace

// The picture, rate and video codec are filled only when the probe found a video stream; read
// follows isVideo, so a file with sound alone keeps read false.
VideoFacts VideoFacts::from(const MediaFacts &facts, qint64 bytes) {
    VideoFacts v;
    v.bytes = bytes;
    v.duration = facts.duration;
    const StreamFacts *video = facts.video();
    v.read = facts.isVideo();
    if (video) {
        v.shown = video->displaySize();
        v.frameRate = video->fps;
        v.videoCodec = video->codec;
    }
    // Only the first audio stream in the probe's order names the audio codec; later ones are
    // ignored.
    for (const StreamFacts &s : facts.streams) {
        if (s.kind == StreamFacts::Kind::Audio) {
            v.audioCodec = s.codec;
            break;
        }
    }
    return v;
}

QString VideoFacts::durationText() const {
    if (duration < 0)
        return {};
    // The fraction is cut off, not rounded: 3725.9 s gives 01:02:05. The field width of 2 is a
    // minimum, so 100 hours shows as 100:00:00.
    const auto whole = static_cast<qint64>(duration);
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString VideoFacts::summary() const {
    QStringList parts;
    // Picture, rate and codecs appear only for a file read as a video; an invalid or empty size is
    // left out, and an audio codec alone shows without the slash, as "aac".
    if (read) {
        if (shown.isValid() && !shown.isEmpty())
            parts << QStringLiteral("%1×%2").arg(shown.width()).arg(shown.height());
        if (const QString rate = rateText(frameRate); !rate.isEmpty())
            parts << rate;
        QString codecs = videoCodec;
        if (!audioCodec.isEmpty())
            codecs += (codecs.isEmpty() ? QString() : QStringLiteral("/")) + audioCodec;
        if (!codecs.isEmpty())
            parts << codecs;
    }
    // bytes is -1 when the size is unknown, and then the line may end up empty.
    if (bytes >= 0)
        parts << diskSizeText(bytes);
    return parts.join(QStringLiteral(" · "));
}

QString diskSizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    const char *units[] = {"KB", "MB", "GB", "TB"};
    // The unit steps stop at TB, so anything of 1024 TB or more is still shown in TB. Example: 12
    // 900 000 bytes is 12597.7 KB, then 12.30 MB, and with one decimal "12.3 MB".
    double value = bytes / 1024.0;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Three significant digits: 812 KB, 12.3 MB, 1.42 GB.
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    return QString::number(value, 'f', decimals) + u' ' + QLatin1String(units[unit]);
}

// An empty folder takes the user's cache location, so tests can point the cache elsewhere.
MediaCache::MediaCache(const QString &folder) : m_folder(folder.isEmpty() ? defaultFolder() : folder) {}

QString MediaCache::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/media");
}

// Anything that is not a regular file, a missing path or a folder, gives an empty entry, which
// every caller treats as no entry.
QString MediaCache::entry(const QString &path) const {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    // Path, modification time in milliseconds, size and version are joined by newlines and hashed
    // with SHA-1 to 40 hex digits; a change in any of them gives another name, so an entry of a
    // changed file is simply never found again.
    const QString key = QStringLiteral("%1\n%2\n%3\n%4")
                            .arg(info.absoluteFilePath())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size())
                            .arg(kEntryVersion);
    return m_folder + u'/' +
           QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::optional<VideoFacts> MediaCache::facts(const QString &path) const {
    const QString base = entry(path);
    if (base.isEmpty())
        return std::nullopt;
    // A missing, unreadable or non-object file gives nothing, so the caller probes the file again
    // instead of showing half-known facts.
    QFile file(base + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    if (o.isEmpty())
        return std::nullopt;
    VideoFacts v;
    v.read = o.value(QStringLiteral("read")).toBool();
    // Missing values fall back to the unknown values of VideoFacts: duration and bytes -1; a
    // missing width or height gives a 0×0 size, which summary leaves out.
    v.duration = o.value(QStringLiteral("duration")).toDouble(-1);
    v.shown = QSize(o.value(QStringLiteral("width")).toInt(), o.value(QStringLiteral("height")).toInt());
    v.frameRate = o.value(QStringLiteral("fps")).toDouble();
    v.videoCodec = o.value(QStringLiteral("video")).toString();
    v.audioCodec = o.value(QStringLiteral("audio")).toString();
    // bytes travels as a JSON number, that is a double, which holds whole sizes exactly up to
    // 2^53.
    v.bytes = static_cast<qint64>(o.value(QStringLiteral("bytes")).toDouble(-1));
    return v;
}

bool MediaCache::storeFacts(const QString &path, const VideoFacts &v) const {
    const QString base = entry(path);
    // The folder is made on the first store; an empty entry or a folder that cannot be made gives
    // false and no file.
    if (base.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    // The path is written for whoever reads the folder; facts never reads it back, the hashed name
    // alone finds the entry.
    const QJsonObject o{
        {QStringLiteral("path"), QFileInfo(path).absoluteFilePath()},
        {QStringLiteral("read"), v.read},
        {QStringLiteral("duration"), v.duration},
        {QStringLiteral("width"), v.shown.width()},
        {QStringLiteral("height"), v.shown.height()},
        {QStringLiteral("fps"), v.frameRate},
        {QStringLiteral("video"), v.videoCodec},
        {QStringLiteral("audio"), v.audioCodec},
        {QStringLiteral("bytes"), static_cast<double>(v.bytes)},
    };
    // QSaveFile writes to a temporary file and commit renames it over the entry, so a reader on
    // another thread sees the old entry or the whole new one; on failure nothing replaces the
    // entry.
    QSaveFile file(base + QStringLiteral(".json"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return file.commit();
}

QString MediaCache::thumbnailFile(const QString &path) const {
    const QString base = entry(path);
    return base.isEmpty() ? QString() : base + QStringLiteral(".png");
}

// out is normally thumbnailFile's name; an empty out, or a parent folder that cannot be made,
// gives false without running the tool.
bool makeThumbnail(const QString &video, double duration, const QString &out, const QString &program) {
    if (out.isEmpty() || !QDir().mkpath(parentFolder(out)))
        return false;
    // The tool writes a name of its own beside the entry; the entry appears whole or not at all.
    const QString partial = out + QStringLiteral(".part.png");
    ArgLine line;
    // The seek goes before -i and takes milliseconds: a 120 s video gives -ss 12.000. Without a
    // known positive duration the first frame is taken.
    if (duration > 0)
        line.opts(QStringLiteral("-ss")).arg(QString::number(duration * 0.1, 'f', 3));
    // The filter first widens the width by the sample aspect ratio to an even number and sets
    // square pixels, then fits the picture inside 128×72: 720×576 with a ratio of 16/15 becomes
    // 768×576 and then 96×72.
    line.opts(QStringLiteral("-i"))
        .path(shortForm(video))
        .opts(QStringLiteral("-frames:v 1 -an -vf"))
        .arg(QStringLiteral("scale=w=trunc(iw*sar/2)*2:h=ih,setsar=1,scale=w=%1:h=%2:"
                            "force_original_aspect_ratio=decrease")
                 .arg(kThumbnailSize.width())
                 .arg(kThumbnailSize.height()))
        .opts(QStringLiteral("-vcodec png -f image2 -update 1 -y"))
        .path(shortForm(partial));
    const ToolResult result = runTool(program, line);
    // A failed run or an empty partial file leaves no partial behind and no entry, so the next
    // request tries again.
    if (!result.succeeded() || QFileInfo(partial).size() == 0) {
        QFile::remove(partial);
        return false;
    }
    // QFile::rename does not overwrite an existing file, so a stale entry of the same name is
    // removed first.
    QFile::remove(out);
    return QFile::rename(partial, out);
}

} // namespace yz
