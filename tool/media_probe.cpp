/*
 * Reads facts from the text the tool prints when it is given only an input: the duration clock,
 * the frame size, and the codec, pixel format, rate and channel figures of the first video and
 * audio streams. probeOutput() runs the tool and collects its joined output, while the readers are
 * plain text functions, so any captured output can be passed to them. readMediaInfo() first cuts
 * the text at "Output #" so that only the input's description is read. It then splits the first
 * line of each stream kind into top-level comma fields and picks values by position or by suffix.
 */
#include "tool/media_probe.h"

#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/tool_runner.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace yz {

QString durationFromOutput(const QString &output) {
    // Takes the text after "Duration: " up to the next dot, so "Duration: 00:01:05.32, start"
    // yields "00:01:05" and the fraction is dropped.
    QString piece = textBetween(output, QStringLiteral("Duration: "), QStringLiteral("."));
    piece.remove(QStringLiteral("\r\n"));
    // "Duration: N/A" and other texts are no duration.
    static const QRegularExpression clock(QStringLiteral("^\\d+:\\d\\d:\\d\\d$"));
    if (!clock.match(piece).hasMatch())
        return {};
    return piece;
}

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
    return probeDuration(path, toolPath());
}

QSize readFrameSize(const QString &output) {
    // The size in a stream description stands alone between commas or blanks; the
    // codec tag "(avc1 / 0x31637661)" and similar never end in one of those.
    static const QRegularExpression size(QStringLiteral("(?:^|[\\s,])(\\d+)x(\\d+)(?=$|[\\s,\\[])"));
    const QString text = QString(output).remove(QStringLiteral("\r\n"));
    qsizetype from = 0;
    // Each "Video: " description is tried in order, and the first with a positive width and height
    // wins. The search then resumes 7 characters on, past this marker.
    while (true) {
        const qsizetype video = text.indexOf(QStringLiteral("Video: "), from);
        if (video < 0)
            break;
        // One stream description: up to the next stream, a progress line, or a sane length.
        qsizetype end = qMin<qsizetype>(text.size(), video + 400);
        // The window, capped at 400 characters, is cut at the nearest following stream header or
        // line break, so a size from another stream or line is not picked up.
        for (const QString &stop : {QStringLiteral("Stream #"), QStringLiteral("\r"), QStringLiteral("\n")}) {
            const qsizetype at = text.indexOf(stop, video);
            if (at >= 0 && at < end)
                end = at;
        }
        const QString line = text.mid(video, end - video);
        const QRegularExpressionMatch m = size.match(line);
        if (m.hasMatch()) {
            const int w = m.captured(1).toInt();
            const int h = m.captured(2).toInt();
            if (w > 0 && h > 0)
                return QSize(w, h);
        }
        from = video + 7;
    }

    // Output without stream headers: the classic rules around "yuv420p".
    int width = static_cast<int>(
        leadingNumber(textBetween(output, QStringLiteral("yuv420p, "), QStringLiteral("x"))));
    // Fallback: the width is the number between "yuv420p, " and "x", and the height is read after
    // "yuv420p, <width>x" up to the next comma.
    int height = 0;
    if (width > 0)
        height = static_cast<int>(leadingNumber(textBetween(
            output, QStringLiteral("yuv420p, ") + QString::number(width) + u'x', QStringLiteral(","))));
    // Second fallback: spaces are dropped from the text between "yuv420p" and "[". The width is
    // then read after ")," and the height after the last "<width>x".
    if (width == 0 || height == 0) {
        QString u = textBetween(output, QStringLiteral("yuv420p"), QStringLiteral("["));
        u.remove(u' ');
        width = static_cast<int>(leadingNumber(textBetween(u, QStringLiteral("),"), QStringLiteral("x"))));
        height = static_cast<int>(leadingNumber(textAfterLast(u, QString::number(width) + u'x')));
    }
    // A missing dimension gives 0x0 rather than a half-known size.
    if (width <= 0 || height <= 0)
        return QSize(0, 0);
    return QSize(width, height);
}

namespace {

// The text of the first input only: a run's output also describes what it writes.
QString inputPart(const QString &output) {
    // Without an "Output #" section, the whole text is the input part.
    const qsizetype out = output.indexOf(QStringLiteral("Output #"));
    return out < 0 ? output : output.left(out);
}

// The comma-separated fields of a stream description, commas inside parentheses kept.
QStringList topLevelFields(const QString &description) {
    QStringList fields;
    // Depth counts both bracket kinds together and never goes below zero, so a stray closing
    // bracket is ignored. For example, "h264 (High), yuv420p(tv, bt709), 1920x1080" gives three
    // fields.
    int depth = 0;
    QString current;
    for (const QChar c : description) {
        if (c == u'(' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u']') && depth > 0)
            --depth;
        if (c == u',' && depth == 0) {
            fields.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    // A trailing empty field is dropped, but empty fields between commas are kept.
    if (!current.trimmed().isEmpty())
        fields.append(current.trimmed());
    return fields;
}

// The stream descriptions of one kind ("Video: " or "Audio: "), each up to its line end.
QStringList streamLines(const QString &text, const QString &marker) {
    QStringList lines;
    // Each occurrence of the marker gives one entry, searching from one past the last hit, so
    // every stream of that kind is listed in order.
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        qsizetype end = text.size();
        for (const QChar stop : {QChar(u'\r'), QChar(u'\n')}) {
            const qsizetype e = text.indexOf(stop, at);
            if (e >= 0 && e < end)
                end = e;
        }
        // The marker itself is cut off, so "Video: h264 (High), ..." yields "h264 (High), ...".
        lines.append(text.mid(at + marker.size(), end - at - marker.size()));
    }
    return lines;
}

QString firstWord(const QString &text) {
    qsizetype end = 0;
    // Keeps letters, digits and underscores only, so "h264 (High)" gives "h264" and "yuv420p(tv"
    // gives "yuv420p".
    while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == u'_'))
        ++end;
    return text.left(end);
}

int channelsOfLayout(const QString &layout) {
    // "N channels" layouts give their count directly. Other layouts are looked up by the word
    // before any "(", so "5.1(side)" gives 6 and an unknown word gives 0.
    static const QRegularExpression counted(QStringLiteral("^(\\d+) channels"));
    const QRegularExpressionMatch m = counted.match(layout);
    if (m.hasMatch())
        return m.captured(1).toInt();
    const QString word = layout.section(u'(', 0, 0).trimmed();
    static const QHash<QString, int> known = {
        {QStringLiteral("mono"), 1},      {QStringLiteral("stereo"), 2},   {QStringLiteral("2.1"), 3},
        {QStringLiteral("3.0"), 3},       {QStringLiteral("quad"), 4},     {QStringLiteral("4.0"), 4},
        {QStringLiteral("4.1"), 5},       {QStringLiteral("5.0"), 5},      {QStringLiteral("5.1"), 6},
        {QStringLiteral("6.1"), 7},       {QStringLiteral("7.1"), 8},      {QStringLiteral("downmix"), 2},
        {QStringLiteral("hexagonal"), 6}, {QStringLiteral("octagonal"), 8}};
    return known.value(word, 0);
}

} // namespace

MediaInfo readMediaInfo(const QString &output) {
    MediaInfo info;
    const QString text = inputPart(output);
    info.duration = durationFromOutput(text);
    info.frameSize = readFrameSize(text);

    const QStringList videos = streamLines(text, QStringLiteral("Video: "));
    if (!videos.isEmpty()) {
        info.hasVideo = true;
        const QStringList fields = topLevelFields(videos.first());
        // The codec and the pixel format are taken by position from the first and second fields; a
        // missing field gives an empty word.
        info.videoCodec = firstWord(fields.value(0));
        info.pixelFormat = firstWord(fields.value(1));
        // Matches a rate such as "29.97 fps" or "1k fps", where the k multiplies by 1000; without
        // a match, fps keeps its default.
        static const QRegularExpression fps(QStringLiteral("(?:^|\\s)(\\d+(?:\\.\\d+)?)(k?) fps"));
        const QRegularExpressionMatch m = fps.match(videos.first());
        if (m.hasMatch())
            info.fps = m.captured(1).toDouble() * (m.captured(2).isEmpty() ? 1 : 1000);
    }
    const QStringList audios = streamLines(text, QStringLiteral("Audio: "));
    if (!audios.isEmpty()) {
        info.hasAudio = true;
        const QStringList fields = topLevelFields(audios.first());
        info.audioCodec = firstWord(fields.value(0));
        for (const QString &field : fields) {
            // The last field ending in " Hz" sets the rate, read from the number before its first
            // space.
            if (field.endsWith(QLatin1String(" Hz")))
                info.sampleRate = field.section(u' ', 0, 0).toInt();
        }
        // The layout follows the rate: "44100 Hz, mono, fltp".
        for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
            // Only the field after the first " Hz" field sets channels; a " Hz" field in last
            // position leaves channels at 0.
            if (fields.at(i).endsWith(QLatin1String(" Hz"))) {
                info.channels = channelsOfLayout(fields.at(i + 1));
                break;
            }
        }
    }
    return info;
}

bool hasNonAacAudio(const QString &output) {
    // Scans the whole output, any "Output #" section included, unlike readMediaInfo(). A file
    // without audio gives false.
    for (const QString &line : streamLines(output, QStringLiteral("Audio: "))) {
        if (firstWord(line) != QLatin1String("aac"))
            return true;
    }
    return false;
}

} // namespace yz
