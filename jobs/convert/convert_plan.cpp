#include "jobs/convert/convert_plan.h"

#include "jobs/convert/convert_lines.h"
#include "tool/path_helpers.h"

#include <algorithm>

namespace yz {

namespace {

using Kind = StreamFacts::Kind;

const QStringList kTextSubtitles = {QStringLiteral("subrip"),   QStringLiteral("ass"),
                                    QStringLiteral("ssa"),      QStringLiteral("webvtt"),
                                    QStringLiteral("mov_text"), QStringLiteral("text")};

bool isAudioOnlyFormat(const QString &format) {
    return format.compare(QStringLiteral("mp3"), Qt::CaseInsensitive) == 0;
}

// Whether the container keeps this subtitle stream, and how: "copy", the codec it is turned
// into, or empty (not kept).
QString subtitleHandling(const ContainerRules &rules, const StreamFacts &s) {
    if (rules.subtitles.contains(s.codec))
        return QStringLiteral("copy");
    if (!rules.textSubtitles.isEmpty() && kTextSubtitles.contains(s.codec))
        return rules.textSubtitles;
    return {};
}

int keptAudio(const ContainerRules &rules, const MediaFacts &facts) {
    const int n = facts.count(Kind::Audio);
    return rules.manyAudio ? n : std::min(n, 1);
}

int keptSubtitles(const ContainerRules &rules, const MediaFacts &facts) {
    int n = 0;
    for (const StreamFacts &s : facts.streams) {
        if (s.kind == Kind::Subtitle && !subtitleHandling(rules, s).isEmpty())
            ++n;
    }
    return n;
}

// The picture filters of an encoded video: interlaced pictures are deinterlaced, and the sides
// are rounded down to even numbers, which 4:2:0 H.264 needs. The tool has already turned a
// rotated picture upright by then.
QString videoFilters(const StreamFacts &s) {
    QString chain;
    if (s.interlaced)
        chain = QStringLiteral("yadif,");
    return chain + QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2,setsar=1");
}

} // namespace

ContainerRules containerRules(const QString &format) {
    const QString f = format.toLower();
    ContainerRules r;
    if (f == QLatin1String("mp4") || f == QLatin1String("mov")) {
        r.video = {QStringLiteral("h264"), QStringLiteral("hevc"), QStringLiteral("mpeg4")};
        r.audio = {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("ac3"),
                   QStringLiteral("eac3"), QStringLiteral("alac")};
        // VP9, AV1 and Opus go into MP4 only (ffmpeg's QuickTime writer refuses them); QuickTime's
        // own file takes MJPEG and PCM from cameras.
        if (f == QLatin1String("mp4")) {
            r.video << QStringLiteral("av1") << QStringLiteral("vp9");
            r.audio << QStringLiteral("opus");
        }
        if (f == QLatin1String("mov")) {
            r.video << QStringLiteral("mjpeg") << QStringLiteral("prores");
            r.audio << QStringLiteral("pcm_s16le") << QStringLiteral("pcm_s16be")
                    << QStringLiteral("pcm_s24le") << QStringLiteral("pcm_f32le");
        }
        r.subtitles = {QStringLiteral("mov_text")};
        r.textSubtitles = QStringLiteral("mov_text");
        r.rotation = true;
    } else if (f == QLatin1String("mkv")) {
        r.video = {QStringLiteral("h264"),       QStringLiteral("hevc"),       QStringLiteral("av1"),
                   QStringLiteral("vp8"),        QStringLiteral("vp9"),        QStringLiteral("mpeg4"),
                   QStringLiteral("mpeg2video"), QStringLiteral("mpeg1video"), QStringLiteral("mjpeg"),
                   QStringLiteral("prores"),     QStringLiteral("theora"),     QStringLiteral("ffv1")};
        r.audio = {QStringLiteral("aac"),       QStringLiteral("mp3"),       QStringLiteral("mp2"),
                   QStringLiteral("ac3"),       QStringLiteral("eac3"),      QStringLiteral("dts"),
                   QStringLiteral("opus"),      QStringLiteral("vorbis"),    QStringLiteral("flac"),
                   QStringLiteral("alac"),      QStringLiteral("truehd"),    QStringLiteral("pcm_s16le"),
                   QStringLiteral("pcm_s24le"), QStringLiteral("pcm_s32le"), QStringLiteral("pcm_f32le")};
        r.subtitles = {QStringLiteral("subrip"),
                       QStringLiteral("ass"),
                       QStringLiteral("ssa"),
                       QStringLiteral("webvtt"),
                       QStringLiteral("hdmv_pgs_subtitle"),
                       QStringLiteral("dvd_subtitle"),
                       QStringLiteral("dvb_subtitle")};
        r.textSubtitles = QStringLiteral("srt");
        r.attachments = true;
    } else if (f == QLatin1String("flv")) {
        r.video = {QStringLiteral("h264")};
        r.audio = {QStringLiteral("aac"), QStringLiteral("mp3")};
        r.manyAudio = false;
    } else if (f == QLatin1String("ts")) {
        r.video = {QStringLiteral("h264"), QStringLiteral("hevc"), QStringLiteral("mpeg2video"),
                   QStringLiteral("mpeg1video")};
        r.audio = {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("mp2"), QStringLiteral("ac3"),
                   QStringLiteral("eac3")};
        r.subtitles = {QStringLiteral("dvb_subtitle")};
    } else if (f == QLatin1String("wmv")) {
        r.video = {QStringLiteral("h264"), QStringLiteral("wmv1"), QStringLiteral("wmv2"),
                   QStringLiteral("msmpeg4v3"), QStringLiteral("mpeg4")};
        r.audio = {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("wmav1"),
                   QStringLiteral("wmav2"), QStringLiteral("ac3")};
    } else if (isAudioOnlyFormat(f)) {
        r.audio = {QStringLiteral("mp3")};
        r.manyAudio = false;
        r.videoRequired = false;
    }
    return r;
}

bool classicTakesAll(const MediaFacts &facts, const QString &source, const QString &format) {
    if (!facts.opened)
        return false;
    const ContainerRules rules = containerRules(format);
    if (!rules.videoRequired)
        return facts.hasAudio();
    const StreamFacts *v = facts.video();
    if (!v || facts.isStillImage() || facts.count(Kind::Video) != 1)
        return false;
    if (v->rotation != 0 && !rules.rotation)
        return false;
    if (facts.count(Kind::Audio) > 1 && rules.manyAudio)
        return false;
    if (facts.count(Kind::Subtitle) > 0 || facts.count(Kind::Attachment) > 0)
        return false;
    const ConvertLineKind kind = convertLineKind(source, format);
    // Everything is encoded for the container by the tool's own choice of codecs.
    if (kind == ConvertLineKind::ForcedFormat)
        return true;
    // ASF takes H.264 in its start-code form only: the stream copy needs a filter the line lacks.
    if (kind == ConvertLineKind::StreamCopy &&
        format.compare(QStringLiteral("wmv"), Qt::CaseInsensitive) == 0)
        return false;
    // Both other lines copy the picture, which the container must take, and want AAC sound: the
    // video copy encodes the sound for the container the classic way for AAC only (any other
    // sound is copied where the container takes it), and the stream copy's AAC header filter
    // refuses any other sound.
    if (!rules.video.contains(v->codec))
        return false;
    return std::all_of(facts.streams.cbegin(), facts.streams.cend(), [](const StreamFacts &s) {
        return s.kind != Kind::Audio || s.codec == QLatin1String("aac");
    });
}

ConvertPlan planConversion(const MediaFacts &facts, const QString &source, const QString &format,
                           const QString &output) {
    ConvertPlan plan;
    const ContainerRules rules = containerRules(format);
    if (!facts.opened) {
        // Named "no video" only when the tool said so; any other failure to read stays a
        // failed conversion.
        plan.failure = facts.unreadable ? convertText::NotVideo : convertStatus::Failed;
        plan.reason = facts.unreadable ? notVideoReason(facts) : QStringLiteral("无法读取文件");
        return plan;
    }
    if (rules.videoRequired && !facts.isVideo()) {
        plan.failure = convertText::NotVideo;
        plan.reason = notVideoReason(facts);
        return plan;
    }
    if (!rules.videoRequired && !facts.hasAudio()) {
        plan.failure = facts.isVideo() ? convertText::NoSound : convertText::NotVideo;
        plan.reason = QStringLiteral("文件里没有声音，无法转为音频");
        return plan;
    }
    if (classicTakesAll(facts, source, format)) {
        plan.line = convertLine(source, format, output);
        return plan;
    }

    plan.classic = false;
    ArgLine line;
    line.opts(QStringLiteral("-threads 0 -i")).path(shortForm(source));
    QStringList codecs;
    int out = 0;
    bool audioTaken = false;
    for (const StreamFacts &s : facts.streams) {
        const QString map = QStringLiteral("-map 0:%1").arg(s.index);
        const QString k = QString::number(out);
        switch (s.kind) {
        case Kind::Video: {
            if (s.attachedPicture || !rules.videoRequired || s.index != facts.video()->index) {
                plan.dropped.append(QStringLiteral("视频 ") + s.codec);
                continue;
            }
            line.opts(map);
            const bool copy = rules.video.contains(s.codec) && (s.rotation == 0 || rules.rotation);
            if (copy) {
                codecs << QStringLiteral("-c:%1 copy").arg(k);
                if (s.codec == QLatin1String("hevc") && rules.rotation)
                    codecs << QStringLiteral("-tag:%1 hvc1").arg(k); // what players of MP4 and MOV look for
                if (s.codec == QLatin1String("h264") &&
                    format.compare(QStringLiteral("wmv"), Qt::CaseInsensitive) == 0)
                    codecs << QStringLiteral("-bsf:%1 h264_mp4toannexb").arg(k);
            } else {
                codecs << QStringLiteral("-c:%1 libx264 -pix_fmt:%1 yuv420p -filter:%1 %2")
                              .arg(k, videoFilters(s));
                plan.encoded.append(QStringLiteral("视频 %1→h264").arg(s.codec));
            }
            break;
        }
        case Kind::Audio: {
            if (audioTaken && !rules.manyAudio) {
                plan.dropped.append(QStringLiteral("音频 ") + s.codec);
                continue;
            }
            audioTaken = true;
            line.opts(map);
            if (rules.audio.contains(s.codec)) {
                codecs << QStringLiteral("-c:%1 copy").arg(k);
            } else {
                const QString encoder =
                    isAudioOnlyFormat(format) ? QStringLiteral("libmp3lame") : QStringLiteral("aac");
                codecs << QStringLiteral("-c:%1 %2").arg(k, encoder);
                plan.encoded.append(QStringLiteral("音频 %1→%2")
                                        .arg(s.codec, isAudioOnlyFormat(format) ? QStringLiteral("mp3")
                                                                                : QStringLiteral("aac")));
            }
            break;
        }
        case Kind::Subtitle: {
            const QString how = subtitleHandling(rules, s);
            if (how.isEmpty()) {
                plan.dropped.append(QStringLiteral("字幕 ") + s.codec);
                continue;
            }
            line.opts(map);
            codecs << QStringLiteral("-c:%1 %2").arg(k, how);
            if (how != QLatin1String("copy"))
                plan.encoded.append(QStringLiteral("字幕 %1→%2").arg(s.codec, how));
            break;
        }
        case Kind::Attachment:
            if (!rules.attachments) {
                plan.dropped.append(QStringLiteral("附件"));
                continue;
            }
            line.opts(map);
            codecs << QStringLiteral("-c:%1 copy").arg(k);
            break;
        case Kind::Data:
            continue;
        }
        ++out;
    }
    for (const QString &c : std::as_const(codecs))
        line.opts(c);
    plan.line = line.opts(QStringLiteral("-y")).path(shortForm(output));
    return plan;
}

bool outputComplete(const MediaFacts &source, const MediaFacts &written, const QString &format,
                    double tolerance) {
    if (!written.opened)
        return false;
    const ContainerRules rules = containerRules(format);
    if (rules.videoRequired) {
        if (!written.isVideo())
            return false;
        // Upright as the source is shown; an encoded picture may have lost one pixel per side.
        const QSize a = source.displaySize();
        const QSize b = written.displaySize();
        if (std::abs(a.width() - b.width()) > 1 || std::abs(a.height() - b.height()) > 1)
            return false;
    }
    if (written.count(Kind::Audio) < keptAudio(rules, source))
        return false;
    if (written.count(Kind::Subtitle) < keptSubtitles(rules, source))
        return false;
    if (rules.attachments && written.count(Kind::Attachment) < source.count(Kind::Attachment))
        return false;
    if (source.duration > 0 &&
        (written.duration < 0 || std::abs(source.duration - written.duration) > tolerance))
        return false;
    return true;
}

} // namespace yz
