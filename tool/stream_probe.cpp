#include "tool/stream_probe.h"

#include "tool/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>

namespace yz {

namespace {

int quarterTurn(double degrees) {
    const long turns = std::lround(degrees / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4) * 90;
}

StreamFacts::Kind kindOf(const QString &word) {
    const QString w = word.toLower();
    if (w == QLatin1String("video"))
        return StreamFacts::Kind::Video;
    if (w == QLatin1String("audio"))
        return StreamFacts::Kind::Audio;
    if (w == QLatin1String("subtitle"))
        return StreamFacts::Kind::Subtitle;
    if (w == QLatin1String("attachment"))
        return StreamFacts::Kind::Attachment;
    return StreamFacts::Kind::Data;
}

QString kindName(StreamFacts::Kind kind) {
    switch (kind) {
    case StreamFacts::Kind::Video:
        return QStringLiteral("视频");
    case StreamFacts::Kind::Audio:
        return QStringLiteral("音频");
    case StreamFacts::Kind::Subtitle:
        return QStringLiteral("字幕");
    case StreamFacts::Kind::Attachment:
        return QStringLiteral("附件");
    case StreamFacts::Kind::Data:
        break;
    }
    return QStringLiteral("数据");
}

QString leadingWord(const QString &text) {
    qsizetype end = 0;
    while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == u'_'))
        ++end;
    return text.left(end);
}

// "01:02:03.45" as seconds; -1 for anything else ("N/A").
double clockSeconds(const QString &text) {
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)$"));
    const QRegularExpressionMatch m = clock.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

// The streams, duration and chapters of one section of a description ("Input #0" or
// "Output #0" up to the next section).
MediaFacts readSection(const QString &text, bool input) {
    MediaFacts facts;
    static const QRegularExpression header(
        QStringLiteral("^(?:Input|Output) #\\d+, ([^,]+(?:,[^, ]+)*), (?:from|to) "));
    static const QRegularExpression stream(
        QStringLiteral("^\\s*Stream #\\d+:(\\d+)(?:\\[[^\\]]*\\])?(?:\\([^)]*\\))?: "
                       "(Video|Audio|Subtitle|Attachment|Data): ?(.*)$"));
    static const QRegularExpression size(QStringLiteral("(?:^|[\\s,])(\\d+)x(\\d+)(?=$|[\\s,\\[])"));
    static const QRegularExpression aspect(QStringLiteral("SAR (\\d+):(\\d+) DAR"));
    static const QRegularExpression rate(QStringLiteral("(?:^|, )(\\d+(?:\\.\\d+)?k?) tbr"));
    static const QRegularExpression rotation(QStringLiteral("rotation of (-?\\d+(?:\\.\\d+)?) degrees"));
    static const QRegularExpression duration(QStringLiteral("^\\s*Duration: ([^,]+)"));
    static const QRegularExpression chapter(QStringLiteral("^\\s*Chapter #\\d+:\\d+"));
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = QString(raw).remove(u'\r');
        QRegularExpressionMatch m = header.match(line);
        if (m.hasMatch()) {
            facts.opened = input;
            facts.formatName = m.captured(1);
            continue;
        }
        m = duration.match(line);
        if (m.hasMatch()) {
            facts.duration = clockSeconds(m.captured(1));
            continue;
        }
        if (chapter.match(line).hasMatch()) {
            ++facts.chapters;
            continue;
        }
        m = stream.match(line);
        if (m.hasMatch()) {
            StreamFacts s;
            s.index = m.captured(1).toInt();
            s.kind = kindOf(m.captured(2));
            const QString rest = m.captured(3);
            s.codec = leadingWord(rest);
            if (s.kind == StreamFacts::Kind::Video) {
                const QString shown = rest.section(QStringLiteral(" (attached pic)"), 0, 0);
                s.attachedPicture = rest.contains(QLatin1String("(attached pic)"));
                // The pixel format follows the codec's own fields: "h264 (High) (avc1 / 0x..), yuv420p(...)".
                qsizetype depth = 0;
                qsizetype comma = -1;
                for (qsizetype i = 0; i < shown.size(); ++i) {
                    const QChar c = shown.at(i);
                    if (c == u'(')
                        ++depth;
                    else if (c == u')' && depth > 0)
                        --depth;
                    else if (c == u',' && depth == 0) {
                        comma = i;
                        break;
                    }
                }
                if (comma >= 0)
                    s.pixelFormat = leadingWord(shown.mid(comma + 1).trimmed());
                const QRegularExpressionMatch sm = size.match(shown);
                if (sm.hasMatch())
                    s.storedSize = QSize(sm.captured(1).toInt(), sm.captured(2).toInt());
                if (const QRegularExpressionMatch am = aspect.match(shown); am.hasMatch())
                    s.sampleAspect = QSize(am.captured(1).toInt(), am.captured(2).toInt());
                if (const QRegularExpressionMatch rm = rate.match(shown);
                    rm.hasMatch() && !rm.captured(1).endsWith(u'k'))
                    s.frameRate = rm.captured(1);
                s.interlaced = shown.contains(QLatin1String("top first")) ||
                               shown.contains(QLatin1String("bottom first")) ||
                               shown.contains(QLatin1String("top coded first")) ||
                               shown.contains(QLatin1String("bottom coded first"));
            } else if (s.kind == StreamFacts::Kind::Audio) {
                if (rest.contains(QLatin1String(" mono")))
                    s.channels = 1;
                else if (rest.contains(QLatin1String(" stereo")))
                    s.channels = 2;
            }
            facts.streams.append(s);
            continue;
        }
        m = rotation.match(line);
        if (m.hasMatch() && !facts.streams.isEmpty())
            facts.streams.last().rotation = quarterTurn(-m.captured(1).toDouble());
    }
    return facts;
}

// The part of the output from `start` to the next section header.
QString sectionFrom(const QString &output, qsizetype start) {
    if (start < 0)
        return {};
    static const QRegularExpression next(QStringLiteral("\\n(?:Input|Output) #\\d+, |\\nStream mapping:"));
    const QRegularExpressionMatch m = next.match(output, start + 1);
    return output.mid(start, m.hasMatch() ? m.capturedStart() - start : -1);
}

// Where the first section whose header starts with `header` ("Input #", "Output #0, ") begins.
qsizetype sectionStart(const QString &output, const QString &header) {
    if (output.startsWith(header))
        return 0;
    const qsizetype at = output.indexOf(u'\n' + header);
    return at < 0 ? -1 : at + 1;
}

// The tool's words for an input it opened but could not read as media.
bool saysUnreadable(const QString &text) {
    return text.contains(QLatin1String("Invalid data found when processing input")) ||
           text.contains(QLatin1String("moov atom not found")) || text.contains(QLatin1String("End of file"));
}

} // namespace

QSize StreamFacts::displaySize() const {
    if (rotation == 90 || rotation == 270)
        return storedSize.transposed();
    return storedSize;
}

QSize StreamFacts::shownSize() const {
    QSize size = storedSize;
    if (sampleAspect.width() > 0 && sampleAspect.height() > 0 &&
        sampleAspect.width() != sampleAspect.height())
        size.setWidth(static_cast<int>(
            std::lround(double(size.width()) * sampleAspect.width() / sampleAspect.height())));
    if (rotation == 90 || rotation == 270)
        return size.transposed();
    return size;
}

double StreamFacts::shownAspect() const {
    const QSize size = shownSize();
    return size.height() > 0 ? double(size.width()) / size.height() : 0;
}

double StreamFacts::framesPerSecond() const {
    const qsizetype slash = frameRate.indexOf(u'/');
    if (slash < 0)
        return frameRate.toDouble();
    const double den = frameRate.mid(slash + 1).toDouble();
    return den > 0 ? frameRate.left(slash).toDouble() / den : 0;
}

const StreamFacts *MediaFacts::video() const {
    for (const StreamFacts &s : streams) {
        if (s.kind == StreamFacts::Kind::Video && !s.attachedPicture)
            return &s;
    }
    return nullptr;
}

int MediaFacts::count(StreamFacts::Kind kind) const {
    int n = 0;
    for (const StreamFacts &s : streams) {
        if (s.kind == kind && !(kind == StreamFacts::Kind::Video && s.attachedPicture))
            ++n;
    }
    return n;
}

QSize MediaFacts::displaySize() const {
    const StreamFacts *v = video();
    return v ? v->displaySize() : QSize(0, 0);
}

QSize MediaFacts::shownSize() const {
    const StreamFacts *v = video();
    return v ? v->shownSize() : QSize(0, 0);
}

QString notVideoReason(const MediaFacts &facts) {
    if (!facts.opened)
        return facts.unreadable ? QStringLiteral("无法读取：文件为空、不完整或不是媒体文件") : QString();
    if (facts.isStillImage())
        return QStringLiteral("这是一张图片，不是视频");
    if (!facts.hasVideo())
        return QStringLiteral("文件里没有视频画面");
    return {};
}

bool MediaFacts::isStillImage() const {
    if (formatName.endsWith(QLatin1String("_pipe")) || formatName == QLatin1String("image2"))
        return true;
    const StreamFacts *v = video();
    if (!v)
        return false;
    static const QStringList pictures = {QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("webp"),
                                         QStringLiteral("tiff")};
    return pictures.contains(v->codec) && duration <= 0.05;
}

MediaFacts readProbeJson(const QString &output) {
    MediaFacts facts;
    // Only the JSON: the error lines printed before it are no part of it.
    const qsizetype brace = output.indexOf(u'{');
    const QJsonDocument doc = QJsonDocument::fromJson(brace < 0 ? QByteArray() : output.mid(brace).toUtf8());
    facts.unreadable = saysUnreadable(brace < 0 ? output : output.left(brace));
    if (!doc.isObject())
        return facts;
    const QJsonObject root = doc.object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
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
        s.index = o.value(QStringLiteral("index")).toInt(-1);
        s.kind = kindOf(o.value(QStringLiteral("codec_type")).toString());
        s.codec = o.value(QStringLiteral("codec_name")).toString();
        if (s.codec == QLatin1String("unknown"))
            s.codec.clear();
        s.storedSize =
            QSize(o.value(QStringLiteral("width")).toInt(), o.value(QStringLiteral("height")).toInt());
        s.pixelFormat = o.value(QStringLiteral("pix_fmt")).toString();
        const QStringList sar = o.value(QStringLiteral("sample_aspect_ratio")).toString().split(u':');
        if (sar.size() == 2)
            s.sampleAspect = QSize(sar.at(0).toInt(), sar.at(1).toInt());
        s.frameRate = o.value(QStringLiteral("r_frame_rate")).toString();
        if (s.frameRate == QLatin1String("0/0"))
            s.frameRate.clear();
        s.channels = o.value(QStringLiteral("channels")).toInt();
        s.attachedPicture =
            o.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() ==
            1;
        const QString field = o.value(QStringLiteral("field_order")).toString();
        s.interlaced = field == QLatin1String("tt") || field == QLatin1String("bb") ||
                       field == QLatin1String("tb") || field == QLatin1String("bt");
        for (const QJsonValue &side : o.value(QStringLiteral("side_data_list")).toArray()) {
            const QJsonValue r = side.toObject().value(QStringLiteral("rotation"));
            if (r.isDouble())
                s.rotation = quarterTurn(-r.toDouble());
        }
        const QString rotate =
            o.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate")).toString();
        if (!rotate.isEmpty() && s.rotation == 0)
            s.rotation = quarterTurn(rotate.toDouble());
        facts.streams.append(s);
    }
    return facts;
}

MediaFacts readToolDescription(const QString &output) {
    const QString text = QString(output).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    MediaFacts facts = readSection(sectionFrom(text, sectionStart(text, QStringLiteral("Input #"))), true);
    facts.unreadable = !facts.opened && saysUnreadable(text);
    return facts;
}

MediaFacts readWrittenStreams(const QString &output) {
    const QString text = QString(output).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return readSection(sectionFrom(text, sectionStart(text, QStringLiteral("Output #0, "))), false);
}

QString mappingSummary(const QString &output) {
    const QString text = QString(output).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const MediaFacts input = readToolDescription(text);
    static const QRegularExpression mapping(
        QStringLiteral("^\\s*Stream #0:(\\d+) -> #0:\\d+ \\((.*)\\)\\s*$"));
    QStringList copied;
    QStringList encoded;
    for (const QString &line : text.split(u'\n')) {
        const QRegularExpressionMatch m = mapping.match(line);
        if (!m.hasMatch())
            continue;
        const int index = m.captured(1).toInt();
        StreamFacts::Kind kind = StreamFacts::Kind::Data;
        QString codec;
        for (const StreamFacts &s : input.streams) {
            if (s.index == index) {
                kind = s.kind;
                codec = s.codec;
            }
        }
        const QString how = m.captured(2);
        if (how == QLatin1String("copy")) {
            copied.append(kindName(kind) + u' ' + codec);
        } else {
            const QString to = leadingWord(how.section(QStringLiteral("-> "), 1));
            encoded.append(kindName(kind) + u' ' + leadingWord(how) + QStringLiteral("→") + to);
        }
    }
    QStringList parts;
    if (!copied.isEmpty())
        parts.append(QStringLiteral("复制：") + copied.join(QStringLiteral("，")));
    if (!encoded.isEmpty())
        parts.append(QStringLiteral("重新编码：") + encoded.join(QStringLiteral("，")));
    return parts.join(QStringLiteral("；"));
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
    if (QFileInfo::exists(target))
        return true;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (found.isEmpty())
        return false;
    QFile::remove(target); // a dangling link
    const QString resolved = QFileInfo(found).canonicalFilePath();
    if (!QFile::link(resolved.isEmpty() ? found : resolved, target))
        QFile::copy(found, target);
    return QFileInfo::exists(target);
}

ArgLine streamProbeLine(const QString &path) {
    return ArgLine()
        .opts(QStringLiteral("-v error -show_format -show_streams -show_chapters -of json"))
        .path(shortForm(path));
}

MediaFacts probeStreams(const QString &path, const QString &tool, ToolRunGroup *group) {
    QString output;
    const QString probe = probeProgramFor(tool);
    if (!probe.isEmpty()) {
        runToolJoined(probe, streamProbeLine(path), {}, &output, group);
        return readProbeJson(output);
    }
    runToolJoined(tool, ArgLine().opts(QStringLiteral("-hide_banner -i")).path(shortForm(path)), {}, &output,
                  group);
    return readToolDescription(output);
}

QString clockWithFraction(double seconds) {
    if (seconds < 0)
        return {};
    const qint64 hundredths = std::llround(seconds * 100);
    const qint64 whole = hundredths / 100;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

} // namespace yz
