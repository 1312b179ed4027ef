/*
 * Gathers a media file's facts by running an external program and parsing what it prints.
 * probeStreams prefers an ffprobe found by probeProgramFor, beside the tool or beside the file a
 * link to the tool points at, and parses its JSON with readProbeJson; without one it runs the tool
 * with descriptionLine and hands the text to readToolDescription. probeOutput and probeDuration
 * use the tool's plain -i description instead. linkProbeFromSystemPath puts an ffprobe from the
 * PATH beside the tool, so later probeProgramFor calls find it there.
 */
#include "tool/stream_probe.h"

#include "tool/path_helpers.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace yz {

// "30000/1001" as frames per second; 0 for "0/0" and anything else.
double probeRate(const QString &fraction) {
    // With no slash, left(-1) takes the whole text, so "25" gives 25 through the early return
    // below; "30000/1001" gives about 29.97, and a zero or unreadable denominator gives 0.
    const qsizetype slash = fraction.indexOf(u'/');
    bool ok = false;
    const double num = fraction.left(slash).toDouble(&ok);
    if (!ok)
        return 0;
    if (slash < 0)
        return num;
    const double den = fraction.mid(slash + 1).toDouble(&ok);
    return ok && den > 0 ? num / den : 0;
}

// Numbers are written with up to 12 significant digits, so 1234.5 stays "1234.5"; a JSON bool,
// null, array or object gives an empty text.
QString probeText(const QJsonObject &object, const char *key) {
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 12);
    return {};
}

// The display matrix turns the other way round from the picture's rotation.
int probeRotation(const QJsonObject &stream) {
    // Only the first side-data entry with a numeric rotation counts; its angle is negated before
    // quarterTurn, so a matrix of -90 passes 90.
    for (const QJsonValue &side : stream.value(QLatin1String("side_data_list")).toArray()) {
        const QJsonValue r = side.toObject().value(QLatin1String("rotation"));
        if (r.isDouble())
            return quarterTurn(-r.toDouble());
    }
    return 0;
}

MediaFacts readProbeJson(const QString &output) {
    MediaFacts facts;
    // Only the JSON: the error lines printed before it are no part of it.
    const qsizetype brace = output.indexOf(u'{');
    const QJsonDocument doc = QJsonDocument::fromJson(brace < 0 ? QByteArray() : output.mid(brace).toUtf8());
    // Only the text before the JSON is searched for the unreadable phrases, so a tag inside the
    // JSON holding one of them cannot set the flag; with no brace the whole output is searched.
    facts.unreadable = saysUnreadable(brace < 0 ? output : output.left(brace));
    if (!doc.isObject())
        return facts;
    const QJsonObject root = doc.object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    // Without a format object nothing was opened: opened stays false and the stream list stays
    // empty.
    if (format.isEmpty())
        return facts;
    facts.opened = true;
    facts.formatName = format.value(QStringLiteral("format_name")).toString();
    bool ok = false;
    const double d = format.value(QStringLiteral("duration")).toString().toDouble(&ok);
    facts.duration = ok ? d : -1;
    facts.chapters = static_cast<int>(root.value(QStringLiteral("chapters")).toArray().size());
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject o = value.toObject();
        StreamFacts s;
        // A stream without an index reads as -1; width, height, channels and sample rate below
        // read as 0 when absent, as for audio streams without a size.
        s.index = o.value(QStringLiteral("index")).toInt(-1);
        s.kind = streamKind(o.value(QStringLiteral("codec_type")).toString());
        s.codec = o.value(QStringLiteral("codec_name")).toString();
        if (s.codec == QLatin1String("unknown"))
            s.codec.clear();
        s.storedSize =
            QSize(o.value(QStringLiteral("width")).toInt(), o.value(QStringLiteral("height")).toInt());
        s.pixelFormat = o.value(QStringLiteral("pix_fmt")).toString();
        s.channels = o.value(QStringLiteral("channels")).toInt();
        s.sampleRate = o.value(QStringLiteral("sample_rate")).toString().toInt();
        s.fps = probeRate(o.value(QStringLiteral("avg_frame_rate")).toString());
        // A ratio like "64:45" splits into two parts; a missing value splits into one, which
        // leaves sampleAspect as it was.
        const QStringList sar = o.value(QStringLiteral("sample_aspect_ratio")).toString().split(u':');
        if (sar.size() == 2)
            s.sampleAspect = QSize(sar.at(0).toInt(), sar.at(1).toInt());
        // Both rates are kept as text as well; "0/0" is cleared, so an empty text means no rate.
        s.frameRate = o.value(QStringLiteral("r_frame_rate")).toString();
        if (s.frameRate == QLatin1String("0/0"))
            s.frameRate.clear();
        s.attachedPicture =
            o.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() ==
            1;
        // Only the four two-letter orders count as interlaced; "progressive", "unknown" or a
        // missing field do not, while fieldOrder keeps whatever text was given.
        const QString field = o.value(QStringLiteral("field_order")).toString();
        s.interlaced = field == QLatin1String("tt") || field == QLatin1String("bb") ||
                       field == QLatin1String("tb") || field == QLatin1String("bt");
        s.fieldOrder = field;
        s.averageRate = o.value(QStringLiteral("avg_frame_rate")).toString();
        if (s.averageRate == QLatin1String("0/0"))
            s.averageRate.clear();
        s.colorTransfer = o.value(QStringLiteral("color_transfer")).toString();
        s.colorPrimaries = o.value(QStringLiteral("color_primaries")).toString();
        s.colorSpace = o.value(QStringLiteral("color_space")).toString();
        s.colorRange = o.value(QStringLiteral("color_range")).toString();
        s.channelLayout = o.value(QStringLiteral("channel_layout")).toString();
        const QJsonObject tags = o.value(QStringLiteral("tags")).toObject();
        s.language = tags.value(QStringLiteral("language")).toString();
        // "und" is cleared, so an empty language means none was given.
        if (s.language == QLatin1String("und"))
            s.language.clear();
        // WebM marks a VP8/VP9 picture with alpha as a tag; the decoder ffprobe uses hides it.
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it.key().compare(QLatin1String("alpha_mode"), Qt::CaseInsensitive) == 0 &&
                it.value().toString() == QLatin1String("1"))
                s.alpha = true;
        // The display matrix wins; the rotate tag is used only when the side data gave 0, and it
        // is passed as it stands, so a tag of "90" passes 90, not negated.
        s.rotation = probeRotation(o);
        const QString rotate =
            o.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate")).toString();
        if (!rotate.isEmpty() && s.rotation == 0)
            s.rotation = quarterTurn(rotate.toDouble());
        facts.streams.append(s);
    }
    return facts;
}

// The tool runs with only -i and the path's short form, and everything it printed comes back as
// one text for the readers named in the header.
QString probeOutput(const QString &path, const QString &program) {
    QString output;
    // Joined: a "Duration: " cut by a read boundary would otherwise not be found.
    runToolJoined(program, ArgLine().opts(QStringLiteral("-i")).barePath(shortForm(path)), {}, &output);
    return output;
}

QString probeDuration(const QString &path, const QString &program) {
    return durationFromOutput(probeOutput(path, program));
}

QString probeDuration(const QString &path) {
    // The same reading, with toolPath() as the program.
    return probeDuration(path, toolPath());
}

namespace {

QString probeName() {
#ifdef Q_OS_WIN
    return QStringLiteral("ffprobe.exe");
#else
    return QStringLiteral("ffprobe");
#endif
}

} // namespace

// The first executable found wins: beside the tool as given, then beside the target of a link;
// canonicalFilePath is empty for a tool that does not exist, which skips the second look.
QString probeProgramFor(const QString &tool) {
    const QFileInfo info(tool);
    const QString beside = QDir(info.absolutePath()).filePath(probeName());
    if (QFileInfo(beside).isExecutable())
        return beside;
    // A tool linked from the system: its own ffprobe stands beside the file it links to.
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty()) {
        const QString there = QDir(QFileInfo(real).absolutePath()).filePath(probeName());
        if (QFileInfo(there).isExecutable())
            return there;
    }
    return {};
}

bool linkProbeFromSystemPath(const QString &tool) {
    const QString target = QDir(QFileInfo(tool).absolutePath()).filePath(probeName());
    // Any existing entry counts as done, without a check that it is executable.
    if (QFileInfo::exists(target))
        return true;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (found.isEmpty())
        return false;
    // QFileInfo::exists follows links, so a link whose target is gone failed the test above and is
    // removed here before the new link is made.
    QFile::remove(target); // a dangling link
    // The link points at the resolved file where possible, so it does not depend on a chain of
    // other links; if linking fails the program is copied, and the result is judged only by
    // whether the target exists now.
    const QString resolved = QFileInfo(found).canonicalFilePath();
    if (!QFile::link(resolved.isEmpty() ? found : resolved, target))
        QFile::copy(found, target);
    return QFileInfo::exists(target);
}

ArgLine descriptionLine(const QString &path) {
    return ArgLine().opts(QStringLiteral("-hide_banner -i")).path(shortForm(path));
}

ArgLine streamProbeLine(const QString &path) {
    return ArgLine()
        .opts(QStringLiteral("-v error -show_format -show_streams -show_chapters -of json"))
        .path(shortForm(path));
}

// Both branches run in `group` when one is given and end in the same MediaFacts; an empty
// probeProgramFor result selects the tool's own description.
MediaFacts probeStreams(const QString &path, const QString &tool, ToolRunGroup *group) {
    QString output;
    const QString probe = probeProgramFor(tool);
    if (!probe.isEmpty()) {
        runToolJoined(probe, streamProbeLine(path), {}, &output, group);
        return readProbeJson(output);
    }
    runToolJoined(tool, descriptionLine(path), {}, &output, group);
    return readToolDescription(output);
}

} // namespace yz
