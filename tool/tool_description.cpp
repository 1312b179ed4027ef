/*
 * Parses the text an ffmpeg-style tool prints when describing its inputs and outputs into
 * MediaFacts and short summaries. readToolDescription and readWrittenStreams turn CRLF into LF,
 * cut out the first Input or Output #0 section with sectionStart and sectionFrom, and hand it to
 * readSection, which matches header, duration, chapter, stream and rotation lines one at a time.
 * mappingSummary pairs the stream mapping lines with the input streams' kinds and codecs.
 * durationFromOutput, describedSeconds and readFrameSize search the whole output without cutting
 * out a section.
 */
#include "tool/tool_description.h"

#include "tool/path_helpers.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace yz {

namespace {

// Data breaks out to the shared return below, which also catches any value outside the named
// cases.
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

// Stops at the first character that is not a letter, digit or underscore, so "h264 (High)" gives
// "h264" and "yuv420p(tv, bt709)" gives "yuv420p"; text that starts with a blank gives an empty
// word.
QString leadingWord(const QString &text) {
    qsizetype end = 0;
    while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == u'_'))
        ++end;
    return text.left(end);
}

// "01:02:03.45" as seconds; -1 for anything else ("N/A").
double clockSeconds(const QString &text) {
    // Hours may have any number of digits and the seconds an optional fraction; "01:02:03.45"
    // gives 3600 + 120 + 3.45 = 3723.45.
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)$"));
    const QRegularExpressionMatch m = clock.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

// The comma-separated fields of a stream description, commas inside parentheses kept.
QStringList topLevelFields(const QString &description) {
    QStringList fields;
    int depth = 0;
    QString current;
    // Parentheses and brackets both raise the depth, and a closer at depth 0 is ignored, so
    // "yuv420p(tv, bt709), 1920x1080" gives two fields, not three.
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
    // A trailing comma adds no empty last field, but an empty field between two commas is kept.
    if (!current.trimmed().isEmpty())
        fields.append(current.trimmed());
    return fields;
}

int channelsOfLayout(const QString &layout) {
    // A layout printed as "N channels" gives N directly; any other is looked up by the word before
    // its first parenthesis, so "5.1(side)" gives 6 and an unknown layout gives 0.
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

// The streams, duration and chapters of one section of a description ("Input #0" or
// "Output #0" up to the next section).
MediaFacts readSection(const QString &text, bool input) {
    MediaFacts facts;
    // The format capture may hold further comma-joined names without blanks, so "Input #0,
    // mov,mp4,m4a,3gp,3g2,mj2, from" captures "mov,mp4,m4a,3gp,3g2,mj2".
    static const QRegularExpression header(
        QStringLiteral("^(?:Input|Output) #\\d+, ([^,]+(?:,[^, ]+)*), (?:from|to) "));
    // The number after the colon becomes the stream index; an optional [id] and (language) are
    // skipped, then the kind is split from the rest of the line.
    static const QRegularExpression stream(
        QStringLiteral("^\\s*Stream #\\d+:(\\d+)(?:\\[[^\\]]*\\])?(?:\\([^)]*\\))?: "
                       "(Video|Audio|Subtitle|Attachment|Data): ?(.*)$"));
    static const QRegularExpression size(QStringLiteral("(?:^|[\\s,])(\\d+)x(\\d+)(?=$|[\\s,\\[])"));
    static const QRegularExpression rotation(QStringLiteral("rotation of (-?\\d+(?:\\.\\d+)?) degrees"));
    static const QRegularExpression duration(QStringLiteral("^\\s*Duration: ([^,]+)"));
    static const QRegularExpression chapter(QStringLiteral("^\\s*Chapter #\\d+:\\d+"));
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = QString(raw).remove(u'\r');
        QRegularExpressionMatch m = header.match(line);
        if (m.hasMatch()) {
            // Only an input header marks the file as opened, so readWrittenStreams leaves opened
            // false even when it finds streams.
            facts.opened = input;
            facts.formatName = m.captured(1);
            continue;
        }
        m = duration.match(line);
        if (m.hasMatch()) {
            // A duration of "N/A" fails clockSeconds and gives -1.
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
            s.kind = streamKind(m.captured(2));
            const QString rest = m.captured(3);
            s.codec = leadingWord(rest);
            if (s.kind == StreamFacts::Kind::Video) {
                // Text from "(attached pic)" on is dropped before the format, size and rate
                // searches.
                const QString shown = rest.section(QStringLiteral(" (attached pic)"), 0, 0);
                s.attachedPicture = rest.contains(QLatin1String("(attached pic)"));
                // The pixel format follows the codec's own fields: "h264 (High) (avc1 / 0x..), yuv420p(...)".
                qsizetype depth = 0;
                qsizetype comma = -1;
                // The first comma outside parentheses ends the codec's own fields; the pixel
                // format is the word after it.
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
                // The size must stand alone between blanks or commas; a codec tag such as
                // "0x31637661)" fails the lookahead because ")" follows it.
                const QRegularExpressionMatch sm = size.match(shown);
                if (sm.hasMatch())
                    s.storedSize = QSize(sm.captured(1).toInt(), sm.captured(2).toInt());
                s.interlaced = shown.contains(QLatin1String("top first")) ||
                               shown.contains(QLatin1String("bottom first")) ||
                               shown.contains(QLatin1String("top coded first")) ||
                               shown.contains(QLatin1String("bottom coded first"));
                static const QRegularExpression fps(QStringLiteral("(?:^|\\s)(\\d+(?:\\.\\d+)?)(k?) fps"));
                // A "k" before "fps" multiplies by 1000, so "1k fps" gives 1000 and "29.97 fps"
                // gives 29.97.
                if (const QRegularExpressionMatch fm = fps.match(shown); fm.hasMatch())
                    s.fps = fm.captured(1).toDouble() * (fm.captured(2).isEmpty() ? 1 : 1000);
                // The pixels' shape ("[SAR 64:45 DAR 16:9]", or unbracketed) and the base rate.
                static const QRegularExpression aspect(QStringLiteral("SAR (\\d+):(\\d+) DAR"));
                if (const QRegularExpressionMatch am = aspect.match(shown); am.hasMatch())
                    s.sampleAspect = QSize(am.captured(1).toInt(), am.captured(2).toInt());
                static const QRegularExpression tbr(QStringLiteral("(?:^|, )(\\d+(?:\\.\\d+)?) tbr"));
                // The base rate is kept as text, as the JSON reader keeps r_frame_rate.
                if (const QRegularExpressionMatch rm = tbr.match(shown); rm.hasMatch())
                    s.frameRate = rm.captured(1);
            } else if (s.kind == StreamFacts::Kind::Audio) {
                // "aac (LC), 44100 Hz, mono, fltp": the layout follows the rate.
                const QStringList fields = topLevelFields(rest);
                // The layout is the field right after the one ending in " Hz", so "aac (LC), 44100
                // Hz, mono, fltp" gives 44100 and 1; with no rate field both stay at their
                // defaults, and a rate field that comes last gives 0 channels.
                for (qsizetype i = 0; i < fields.size(); ++i) {
                    if (fields.at(i).endsWith(QLatin1String(" Hz"))) {
                        s.sampleRate = fields.at(i).section(u' ', 0, 0).toInt();
                        s.channels = channelsOfLayout(fields.value(i + 1));
                        break;
                    }
                }
            }
            facts.streams.append(s);
            continue;
        }
        m = rotation.match(line);
        // A rotation line belongs to the stream described last and one before any stream is
        // ignored; the angle is negated, so -90 degrees passes 90 to quarterTurn.
        if (m.hasMatch() && !facts.streams.isEmpty())
            facts.streams.last().rotation = quarterTurn(-m.captured(1).toDouble());
    }
    return facts;
}

// The part of the output from `start` to the next section header.
QString sectionFrom(const QString &output, qsizetype start) {
    // A start of -1, no header found, gives an empty section, which readSection turns into default
    // facts.
    if (start < 0)
        return {};
    static const QRegularExpression next(QStringLiteral("\\n(?:Input|Output) #\\d+, |\\nStream mapping:"));
    const QRegularExpressionMatch m = next.match(output, start + 1);
    // The section ends just before the newline of the next Input, Output or Stream mapping header;
    // with none it runs to the end of the text.
    return output.mid(start, m.hasMatch() ? m.capturedStart() - start : -1);
}

// Where the first section whose header starts with `header` ("Input #", "Output #0, ") begins.
qsizetype sectionStart(const QString &output, const QString &header) {
    // A header counts only at the very start of the text or just after a newline; the position
    // returned is that of the header's first character.
    if (output.startsWith(header))
        return 0;
    const qsizetype at = output.indexOf(u'\n' + header);
    return at < 0 ? -1 : at + 1;
}

} // namespace

bool saysUnreadable(const QString &text) {
    // Any of the three phrases anywhere in the text counts.
    return text.contains(QLatin1String("Invalid data found when processing input")) ||
           text.contains(QLatin1String("moov atom not found")) || text.contains(QLatin1String("End of file"));
}

MediaFacts readToolDescription(const QString &output) {
    const QString text = QString(output).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    MediaFacts facts = readSection(sectionFrom(text, sectionStart(text, QStringLiteral("Input #"))), true);
    // The flag is set only when no input header was read, so a file that opened but printed one of
    // the phrases later is not marked unreadable.
    facts.unreadable = !facts.opened && saysUnreadable(text);
    return facts;
}

MediaFacts readWrittenStreams(const QString &output) {
    const QString text = QString(output).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return readSection(sectionFrom(text, sectionStart(text, QStringLiteral("Output #0, "))), false);
}

// A line "Stream #0:1 -> #0:0 (h264 (native) -> hevc (libx265))" becomes a re-encoded entry of the
// input stream's kind with "h264→hevc"; a "(copy)" line becomes a copied entry with the input
// codec. Only lines for input file 0 match.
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
        // An index missing from the input streams keeps the data kind and an empty codec; if two
        // streams share an index, the last one wins.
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
    // Empty when no mapping line matched; otherwise the copied part comes first, then the
    // re-encoded part.
    return parts.join(QStringLiteral("；"));
}

QString durationFromOutput(const QString &output) {
    QString piece = textBetween(output, QStringLiteral("Duration: "), QStringLiteral("."));
    // A line break caught in the piece is removed before the clock test.
    piece.remove(QStringLiteral("\r\n"));
    // "Duration: N/A" and other texts are no duration.
    static const QRegularExpression clock(QStringLiteral("^\\d+:\\d\\d:\\d\\d$"));
    if (!clock.match(piece).hasMatch())
        return {};
    return piece;
}

// Unlike durationFromOutput this keeps the fraction: "Duration: 00:01:02.50" gives 62.5, while a
// missing duration or "N/A" gives no value.
std::optional<double> describedSeconds(const QString &output) {
    static const QRegularExpression duration(
        QStringLiteral("Duration: (\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)"));
    const QRegularExpressionMatch m = duration.match(output);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

QSize readFrameSize(const QString &output) {
    // The size in a stream description stands alone between commas or blanks; the
    // codec tag "(avc1 / 0x31637661)" and similar never end in one of those.
    static const QRegularExpression size(QStringLiteral("(?:^|[\\s,])(\\d+)x(\\d+)(?=$|[\\s,\\[])"));
    // Removing each CRLF pair joins those lines, so below only a lone CR, as in progress updates,
    // or a lone LF ends a description.
    const QString text = QString(output).remove(QStringLiteral("\r\n"));
    qsizetype from = 0;
    while (true) {
        const qsizetype video = text.indexOf(QStringLiteral("Video: "), from);
        if (video < 0)
            break;
        // One stream description: up to the next stream, a progress line, or a sane length.
        qsizetype end = qMin<qsizetype>(text.size(), video + 400);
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
        // Seven is the length of "Video: ", so the next search starts past this one.
        from = video + 7;
    }

    // Output without stream headers: the classic rules around "yuv420p".
    int width = static_cast<int>(
        leadingNumber(textBetween(output, QStringLiteral("yuv420p, "), QStringLiteral("x"))));
    int height = 0;
    if (width > 0)
        height = static_cast<int>(leadingNumber(textBetween(
            output, QStringLiteral("yuv420p, ") + QString::number(width) + u'x', QStringLiteral(","))));
    if (width == 0 || height == 0) {
        // If that gave no size, the blanks are removed from the text between "yuv420p" and "[",
        // and the width is read after ")," instead, which covers a pixel format followed by a
        // parenthesised suffix.
        QString u = textBetween(output, QStringLiteral("yuv420p"), QStringLiteral("["));
        u.remove(u' ');
        width = static_cast<int>(leadingNumber(textBetween(u, QStringLiteral("),"), QStringLiteral("x"))));
        height = static_cast<int>(leadingNumber(textAfterLast(u, QString::number(width) + u'x')));
    }
    // A side of 0 or below from either rule comes back as 0x0.
    if (width <= 0 || height <= 0)
        return QSize(0, 0);
    return QSize(width, height);
}

} // namespace yz
