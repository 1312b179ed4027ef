/*
 * Builds ffprobe and ffmpeg argument lines and reads their printed output into plain structs.
 * These decide whether parts can be joined by copying their streams, and whether a joined file
 * decodes whole. The JSON from joinSignatureLine goes to readJoinSignature, and the signatures of
 * all parts go to copyJoinProblem. The output of decodeWindowsLine goes to readDecodeCheck, and
 * that of joinProbeLine to readJoinProbe. The readers share no state: each takes the whole
 * collected text and returns defaults (read false, -1 lengths) when it finds nothing usable.
 */
#include "tool/join_check.h"

#include "tool/stream_probe.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace yz {

namespace {

// Gives one letter of the layout string per codec_type; any type not listed here, an empty one
// included, becomes 'd', so video, audio, subtitle gives "vas".
QChar kindLetter(const QString &type) {
    if (type == QLatin1String("video"))
        return u'v';
    if (type == QLatin1String("audio"))
        return u'a';
    if (type == QLatin1String("subtitle"))
        return u's';
    if (type == QLatin1String("attachment"))
        return u't';
    return u'd';
}

} // namespace

// The md5 extradata_hash lets parts be compared by their decoder setup without carrying its bytes;
// the attached_pic disposition and rotation side data let the reader skip cover pictures and read
// the turn.
ArgLine joinSignatureLine(const QString &path) {
    return ArgLine()
        .opts(QStringLiteral("-v error -show_data_hash md5 -show_entries"))
        .arg(QStringLiteral("stream=index,codec_type,codec_name,profile,level,width,height,"
                            "sample_aspect_ratio,pix_fmt,field_order,r_frame_rate,time_base,"
                            "extradata_hash,sample_rate,channels,channel_layout:stream_disposition="
                            "attached_pic:stream_side_data=rotation:format=duration"))
        .opts(QStringLiteral("-of json"))
        .path(path);
}

JoinSignature readJoinSignature(const QString &output) {
    JoinSignature s;
    // ffprobe may print error lines before its JSON, so parsing starts at the first brace; with no
    // brace, or text that is not a JSON object, the default signature (read false) is returned.
    const qsizetype brace = output.indexOf(u'{');
    if (brace < 0)
        return s;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(output.mid(brace).toUtf8(), &error);
    if (!doc.isObject())
        return s;
    const QJsonObject root = doc.object();
    const QJsonArray streams = root.value(QLatin1String("streams")).toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = probeText(stream, "codec_type");
        // Every stream adds its letter, cover pictures included, so a part with a cover has a
        // different layout from one without.
        s.layout += kindLetter(type);
        const bool cover = stream.value(QLatin1String("disposition"))
                               .toObject()
                               .value(QLatin1String("attached_pic"))
                               .toInt() != 0;
        // Only the first video stream that is not an attached picture fills the video fields;
        // later video streams show only in layout.
        if (type == QLatin1String("video") && !cover && s.videoCodec.isEmpty()) {
            s.videoCodec = probeText(stream, "codec_name");
            s.size = QSize(stream.value(QLatin1String("width")).toInt(),
                           stream.value(QLatin1String("height")).toInt());
            s.frameRate = probeRate(probeText(stream, "r_frame_rate"));
            s.rotation = probeRotation(stream);
            // Joined with '|' so that one string comparison in copyJoinProblem covers every field,
            // e.g. "h264|High|40|1920x1080|1:1|yuv420p|progressive|30/1|1/15360|<hash>|0".
            s.video = QStringList{s.videoCodec,
                                  probeText(stream, "profile"),
                                  probeText(stream, "level"),
                                  QStringLiteral("%1x%2").arg(s.size.width()).arg(s.size.height()),
                                  probeText(stream, "sample_aspect_ratio"),
                                  probeText(stream, "pix_fmt"),
                                  probeText(stream, "field_order"),
                                  probeText(stream, "r_frame_rate"),
                                  probeText(stream, "time_base"),
                                  probeText(stream, "extradata_hash"),
                                  QString::number(probeRotation(stream))}
                          .join(u'|');
        } else if (type == QLatin1String("audio") && s.audioCodec.isEmpty()) {
            // Only the first audio stream fills the audio fields, as with video.
            s.audioCodec = probeText(stream, "codec_name");
            s.audio = QStringList{s.audioCodec,
                                  probeText(stream, "profile"),
                                  probeText(stream, "sample_rate"),
                                  probeText(stream, "channels"),
                                  probeText(stream, "channel_layout"),
                                  probeText(stream, "time_base"),
                                  probeText(stream, "extradata_hash")}
                          .join(u'|');
        }
    }
    const QString duration = probeText(root.value(QLatin1String("format")).toObject(), "duration");
    bool ok = false;
    const double seconds = duration.toDouble(&ok);
    // A missing or non-numeric duration leaves -1.
    s.duration = ok ? seconds : -1;
    // read needs at least one listed stream; a file that yields a format section but no streams
    // stays unread.
    s.read = !streams.isEmpty();
    return s;
}

QString copyJoinProblem(const QList<JoinSignature> &parts) {
    if (parts.isEmpty())
        return QStringLiteral("没有可连接的片段");
    // This first pass runs over all parts before any comparison, so an unreadable or non-H.264
    // part anywhere is reported ahead of a parameter mismatch.
    for (const JoinSignature &part : parts) {
        if (!part.read)
            return QStringLiteral("无法读取视频参数");
        if (part.videoCodec != QLatin1String("h264"))
            return QStringLiteral("不是 H.264 视频");
    }
    const JoinSignature &first = parts.first();
    // Each part is compared with the first one, in the order layout, video, audio; the first
    // difference found is the reason returned.
    for (const JoinSignature &part : parts) {
        if (part.layout != first.layout)
            return QStringLiteral("音视频轨道不同");
        if (part.video != first.video)
            return QStringLiteral("画面参数不同");
        if (part.audio != first.audio)
            return QStringLiteral("声音参数不同");
    }
    return {};
}

ArgLine decodeWindowsLine(const QString &path, const QList<double> &from, double length) {
    ArgLine line;
    line.opts(QStringLiteral("-v warning -stats -reinit_filter 0"));
    // Each window becomes an input of its own, with -ss and -t placed before -i; from {10, 60}
    // with length 5 gives inputs "-ss 10.000 -t 5.000" and "-ss 60.000 -t 5.000".
    for (const double at : from) {
        line.opts(QStringLiteral("-ss"))
            .arg(QString::number(at, 'f', 3))
            .opts(QStringLiteral("-t"))
            .arg(QString::number(length, 'f', 3))
            .opts(QStringLiteral("-i"))
            .path(path);
    }
    // Maps the first video stream of every input k, so each window is decoded.
    for (qsizetype k = 0; k < from.size(); ++k)
        line.opts(QStringLiteral("-map %1:v:0").arg(k));
    return line.opts(QStringLiteral("-f null -"));
}

ArgLine joinProbeLine(const QString &path, const QList<double> &from, double length) {
    QStringList windows;
    for (const double at : from)
        windows.append(QStringLiteral("%1%%2").arg(at, 0, 'f', 3).arg(at + length, 0, 'f', 3));
    return ArgLine()
        .opts(QStringLiteral("-v warning -read_intervals"))
        .arg(windows.join(u','))
        .opts(QStringLiteral(
            "-select_streams v:0 -show_entries frame=width,height:format=start_time,duration -of "
            "compact=p=1"))
        .path(path);
}

JoinProbe readJoinProbe(const QString &output) {
    JoinProbe probe;
    QString text = output;
    // Carriage returns become line ends, so records that share a line with progress output split
    // apart.
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("Last message repeated")))
            continue;
        // "section|key=value|…": a frame's or the file's; anything else, or a record another
        // line broke into, is a complaint.
        const QStringList fields = line.split(u'|');
        QHash<QString, QString> values;
        // The first field is the section name; fields with no '=', or with '=' first, are dropped.
        for (const QString &field : fields.mid(1)) {
            const qsizetype equals = field.indexOf(u'=');
            if (equals > 0)
                values.insert(field.left(equals), field.mid(equals + 1));
        }
        bool whole = false;
        // A frame counts only when both width and height parse. sizes keeps first-seen order
        // without repeats, so a single entry means the picture never changed size.
        if (fields.first() == QLatin1String("frame")) {
            bool w = false;
            bool h = false;
            const QSize size(values.value(QStringLiteral("width")).toInt(&w),
                             values.value(QStringLiteral("height")).toInt(&h));
            whole = w && h;
            if (whole) {
                ++probe.frames;
                if (!probe.sizes.contains(size))
                    probe.sizes.append(size);
            }
        } else if (fields.first() == QLatin1String("format")) {
            bool s = false;
            bool d = false;
            const double start = values.value(QStringLiteral("start_time")).toDouble(&s);
            const double duration = values.value(QStringLiteral("duration")).toDouble(&d);
            whole = s && d;
            if (whole) {
                probe.read = true;
                probe.start = start;
                probe.duration = duration;
            }
        }
        // Any line that is not a whole frame or format record is kept as a complaint, including a
        // record broken by another line.
        if (!whole)
            probe.complaints.append(line);
    }
    return probe;
}

DecodeCheck readDecodeCheck(const QString &output) {
    // A progress record, however the reads joined it with what came before and after.
    static const QRegularExpression progress(
        QStringLiteral("frame=\\s*(\\d+)[^\\n\\r]*?time=\\s*(-?)(\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)"
                       "[^\\n\\r]*?speed=\\s*\\S+[ \\t]*"));
    DecodeCheck check;
    QString rest = output;
    QRegularExpressionMatchIterator it = progress.globalMatch(output);
    while (it.hasNext()) {
        // Every match overwrites the last, so the final progress record decides. A negative time
        // sets seconds to -1; "time=00:01:02.50" gives 62.5.
        const QRegularExpressionMatch m = it.next();
        check.frames = m.captured(1).toInt();
        check.seconds = m.captured(2).isEmpty() ? m.captured(3).toDouble() * 3600 +
                                                      m.captured(4).toDouble() * 60 + m.captured(5).toDouble()
                                                : -1;
    }
    // Progress records are cut out before splitting, so they never count as complaints even when
    // they are glued to other text without a line break.
    rest.remove(progress);
    rest.replace(u'\r', u'\n');
    const QStringList lines = rest.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // The tool repeats a complaint as "Last message repeated N times": still the same one.
        if (line.isEmpty() || line.startsWith(QLatin1String("Last message repeated")))
            continue;
        check.complaints.append(line);
    }
    return check;
}

} // namespace yz
