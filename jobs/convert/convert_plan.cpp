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

int keptVideo(const ContainerRules &rules, const MediaFacts &facts) {
    const int n = facts.count(Kind::Video);
    return rules.manyVideo ? n : std::min(n, 1);
}

// Whether the container keeps this cover picture.
bool coverKept(const ContainerRules &rules, const StreamFacts &cover) {
    switch (rules.cover) {
    case ContainerRules::Cover::None:
        return false;
    case ContainerRules::Cover::Stream:
        return cover.codec == QLatin1String("mjpeg") || cover.codec == QLatin1String("png");
    case ContainerRules::Cover::Attachment:
        return !coverExtension(cover).isEmpty();
    }
    return false;
}

// An AVI stores a constant frame rate and marks dropped frames as empty chunks, which the tool
// reads as gaps: the encode fills them again at the file's rate, so that the output lasts as
// long as the source (the encoder would otherwise hold the last picture before a gap for the
// gap's length, and give the last one such a length too).
bool fillsDroppedFrames(const MediaFacts &facts, const StreamFacts &s) {
    const double fps = s.framesPerSecond();
    return facts.formatName == QLatin1String("avi") && fps > 0 && fps <= 120;
}

// The picture filters of an encoded video: dropped frames filled again, interlaced pictures
// deinterlaced, and the sides rounded down to even numbers, which 4:2:0 H.264 needs. The
// pixels keep their shape (a 16:9 DVD's 64:45, a DV camera's 16:15): the picture is shown as
// wide as the source. The tool has already turned a rotated picture upright by then.
QString videoFilters(const MediaFacts &facts, const StreamFacts &s) {
    QString chain;
    if (fillsDroppedFrames(facts, s))
        chain += QStringLiteral("fps=%1,").arg(s.frameRate);
    if (s.interlaced)
        chain += QStringLiteral("yadif,");
    const bool shaped = s.sampleAspect.width() > 0 && s.sampleAspect.height() > 0;
    return chain +
           QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2,setsar=%1")
               .arg(shaped ? QStringLiteral("%1/%2").arg(s.sampleAspect.width()).arg(s.sampleAspect.height())
                           : QStringLiteral("1"));
}

bool sameShape(const StreamFacts &a, const StreamFacts &b) {
    const double x = a.shownAspect();
    const double y = b.shownAspect();
    return x > 0 && y > 0 && std::abs(x - y) <= 0.01 * x;
}

} // namespace

QList<const StreamFacts *> coverPictures(const MediaFacts &facts) {
    QList<const StreamFacts *> covers;
    for (const StreamFacts &s : facts.streams) {
        if (s.kind == Kind::Video && s.attachedPicture)
            covers.append(&s);
    }
    return covers;
}

QString coverExtension(const StreamFacts &cover) {
    if (cover.codec == QLatin1String("mjpeg"))
        return QStringLiteral(".jpg");
    if (cover.codec == QLatin1String("png"))
        return QStringLiteral(".png");
    if (cover.codec == QLatin1String("bmp"))
        return QStringLiteral(".bmp");
    if (cover.codec == QLatin1String("gif"))
        return QStringLiteral(".gif");
    if (cover.codec == QLatin1String("webp"))
        return QStringLiteral(".webp");
    return {};
}

ArgLine coverExtractLine(const QString &source, int index, const QString &file) {
    return ArgLine()
        .opts(QStringLiteral("-i"))
        .path(shortForm(source))
        .opts(QStringLiteral("-map 0:%1 -c copy -frames:v 1 -f image2 -update 1 -y").arg(index))
        .path(shortForm(file));
}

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
        r.manyVideo = true;
        r.editLists = true;
        // The tool writes a cover only into MP4 (as iTunes does); its QuickTime writer drops it.
        if (f == QLatin1String("mp4"))
            r.cover = ContainerRules::Cover::Stream;
    } else if (f == QLatin1String("mkv")) {
        r.video = {QStringLiteral("h264"),       QStringLiteral("hevc"),       QStringLiteral("av1"),
                   QStringLiteral("vp8"),        QStringLiteral("vp9"),        QStringLiteral("mpeg4"),
                   QStringLiteral("mpeg2video"), QStringLiteral("mpeg1video"), QStringLiteral("mjpeg"),
                   QStringLiteral("prores"),     QStringLiteral("theora"),     QStringLiteral("ffv1"),
                   QStringLiteral("dvvideo")};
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
        r.manyVideo = true;
        r.cover = ContainerRules::Cover::Attachment;
    } else if (f == QLatin1String("flv")) {
        r.video = {QStringLiteral("h264")};
        r.audio = {QStringLiteral("aac"), QStringLiteral("mp3")};
        r.manyAudio = false;
        r.bFrames = false;
    } else if (f == QLatin1String("ts")) {
        r.video = {QStringLiteral("h264"), QStringLiteral("hevc"), QStringLiteral("mpeg2video"),
                   QStringLiteral("mpeg1video")};
        r.audio = {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("mp2"), QStringLiteral("ac3"),
                   QStringLiteral("eac3")};
        r.subtitles = {QStringLiteral("dvb_subtitle")};
        r.manyVideo = true;
    } else if (f == QLatin1String("wmv")) {
        r.video = {QStringLiteral("h264"), QStringLiteral("wmv1"), QStringLiteral("wmv2"),
                   QStringLiteral("msmpeg4v3"), QStringLiteral("mpeg4")};
        r.audio = {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("wmav1"),
                   QStringLiteral("wmav2"), QStringLiteral("ac3")};
        r.manyVideo = true;
        r.bFrames = false;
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
    // A cover the tool's own choice of streams would leave out.
    if (!coverPictures(facts).isEmpty())
        return false;
    if (!rules.videoRequired)
        return facts.hasAudio();
    const StreamFacts *v = facts.video();
    // A sound-only file goes into a video container as a sound-only file of it.
    const bool soundOnly = !v && facts.hasAudio() && !facts.isStillImage();
    if (!soundOnly && (!v || facts.isStillImage() || facts.count(Kind::Video) != 1))
        return false;
    if (v && v->rotation != 0 && !rules.rotation)
        return false;
    if (facts.hiddenStart && !rules.editLists)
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
    // refuses any other sound. A sound-only file has no picture to take.
    if (v && !rules.video.contains(v->codec))
        return false;
    return std::all_of(facts.streams.cbegin(), facts.streams.cend(), [](const StreamFacts &s) {
        return s.kind != Kind::Audio || s.codec == QLatin1String("aac");
    });
}

ConvertPlan planConversion(const MediaFacts &facts, const QString &source, const QString &format,
                           const QString &output,
                           const std::function<QString(int index, const QString &extension)> &coverFile) {
    ConvertPlan plan;
    const ContainerRules rules = containerRules(format);
    if (!facts.opened) {
        // Named "no video" only when the tool said so; any other failure to read stays a
        // failed conversion.
        plan.failure = facts.unreadable ? convertText::NotVideo : convertStatus::Failed;
        plan.reason = facts.unreadable ? notVideoReason(facts) : QStringLiteral("无法读取文件");
        return plan;
    }
    plan.soundOnly = !facts.hasVideo() && facts.hasAudio() && !facts.isStillImage();
    if (rules.videoRequired && !facts.isVideo() && !plan.soundOnly) {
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
    line.opts(QStringLiteral("-threads 0"));
    if (needsGeneratedTimestamps(format))
        line.opts(QStringLiteral("-fflags +genpts"));
    line.opts(QStringLiteral("-i")).path(shortForm(source));
    QStringList codecs;
    QStringList attach;
    int out = 0;
    int attachments = 0;
    bool audioTaken = false;
    // Frames an edit list hides would be shown where it is lost: those streams are decoded,
    // which drops them, and encoded again.
    const bool hiddenShown = facts.hiddenStart && !rules.editLists;
    for (const StreamFacts &s : facts.streams) {
        const QString map = QStringLiteral("-map 0:%1").arg(s.index);
        const QString k = QString::number(out);
        switch (s.kind) {
        case Kind::Video: {
            if (s.attachedPicture) {
                const QString file =
                    rules.cover == ContainerRules::Cover::Attachment && coverKept(rules, s) && coverFile
                        ? coverFile(s.index, coverExtension(s))
                        : QString();
                if (rules.cover == ContainerRules::Cover::Stream && coverKept(rules, s)) {
                    line.opts(map);
                    codecs << QStringLiteral("-c:%1 copy -disposition:%1 attached_pic").arg(k);
                    break;
                }
                if (!file.isEmpty()) {
                    plan.coverFiles.append({s.index, file});
                    continue;
                }
                plan.dropped.append(QStringLiteral("封面 ") + s.codec);
                continue;
            }
            if (!rules.videoRequired || (!rules.manyVideo && s.index != facts.video()->index)) {
                plan.dropped.append(QStringLiteral("视频 ") + s.codec);
                continue;
            }
            line.opts(map);
            const bool copy =
                rules.video.contains(s.codec) && (s.rotation == 0 || rules.rotation) && !hiddenShown;
            if (copy) {
                codecs << QStringLiteral("-c:%1 copy").arg(k);
                if (s.codec == QLatin1String("hevc") && rules.rotation)
                    codecs << QStringLiteral("-tag:%1 hvc1").arg(k); // what players of MP4 and MOV look for
                if (s.codec == QLatin1String("h264") &&
                    format.compare(QStringLiteral("wmv"), Qt::CaseInsensitive) == 0)
                    codecs << QStringLiteral("-bsf:%1 h264_mp4toannexb").arg(k);
            } else {
                // Containers without composition offsets in their timestamps (FLV, ASF) would
                // start the picture late by the B-frames' delay.
                codecs << QStringLiteral("-c:%1 libx264 -pix_fmt:%1 yuv420p%2 -filter:%1 %3")
                              .arg(k, rules.bFrames ? QString() : QStringLiteral(" -bf:%1 0").arg(k),
                                   videoFilters(facts, s));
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
            if (rules.audio.contains(s.codec) && !hiddenShown) {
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
            ++attachments;
            break;
        case Kind::Data:
            continue;
        }
        ++out;
    }
    for (const QString &c : std::as_const(codecs))
        line.opts(c);
    // Covers kept as attachments come after the streams; Matroska names an attachment's kind by
    // its type, and the file keeps a plain name.
    for (const ConvertPlan::CoverFile &cover : std::as_const(plan.coverFiles)) {
        const QString ext = fileExtension(cover.file).toLower();
        const QString type = ext == QLatin1String(".jpg") ? QStringLiteral("image/jpeg")
                                                          : QStringLiteral("image/") + ext.mid(1);
        line.opts(QStringLiteral("-attach"))
            .path(shortForm(cover.file))
            .opts(QStringLiteral("-metadata:s:t:%1").arg(attachments))
            .arg(QStringLiteral("mimetype=") + type)
            .opts(QStringLiteral("-metadata:s:t:%1").arg(attachments))
            .arg(QStringLiteral("filename=cover") + ext);
        ++attachments;
    }
    plan.line = line.opts(QStringLiteral("-y")).path(shortForm(output));
    return plan;
}

bool outputComplete(const MediaFacts &source, const MediaFacts &written, const QString &format,
                    double tolerance) {
    if (!written.opened)
        return false;
    const ContainerRules rules = containerRules(format);
    if (rules.videoRequired && source.hasVideo()) {
        if (!written.isVideo())
            return false;
        // Upright as the source is shown; an encoded picture may have lost one pixel per side.
        const QSize a = source.displaySize();
        const QSize b = written.displaySize();
        if (std::abs(a.width() - b.width()) > 1 || std::abs(a.height() - b.height()) > 1)
            return false;
        // And as wide: a picture whose pixels lost their shape is squeezed.
        if (!sameShape(*source.video(), *written.video()))
            return false;
        if (written.count(Kind::Video) < keptVideo(rules, source))
            return false;
    }
    int covers = 0;
    for (const StreamFacts *cover : coverPictures(source))
        covers += coverKept(rules, *cover) ? 1 : 0;
    if (int(coverPictures(written).size()) < covers)
        return false;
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
