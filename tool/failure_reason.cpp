/*
 * Turns ffmpeg's printed output into one short reason for a failed run, and tells from the same
 * output whether an input was read only in part or the output could not be written. failureReason
 * tries fixed texts in order of priority, from system errors through a refused codec, a missing
 * encoder or filter and unreadable input to a signal from outside; only when none matches does it
 * fall back on the tool's own last lines, filtered by isRoutine and isConsequence and cut by
 * shortened. The helpers keep no state beyond their static tables and patterns.
 */
#include "tool/failure_reason.h"

#include <QRegularExpression>
#include <QStringList>

namespace yz {

namespace failureReasons {

QString codecRefused(const QString &container, const QString &codec) {
    return QStringLiteral("%1 格式不支持 %2 编码").arg(container, codec);
}

QString toolLacks(const QString &name) {
    return QStringLiteral("ffmpeg 缺少 %1").arg(name);
}

QString toolSays(const QString &line) {
    return QStringLiteral("ffmpeg：") + line;
}

QString endedFromOutside(const QString &signal) {
    return QStringLiteral("ffmpeg 被外部结束（信号 %1）").arg(signal);
}

} // namespace failureReasons

namespace {

constexpr qsizetype kLongestLine = 120;

// The muxer names ffmpeg prints, as the format words the user chose.
QString containerWord(const QString &muxer) {
    static const QList<std::pair<QString, QString>> words = {
        {QStringLiteral("matroska"), QStringLiteral("MKV")},
        {QStringLiteral("mpegts"), QStringLiteral("TS")},
        {QStringLiteral("asf"), QStringLiteral("WMV")},
        {QStringLiteral("mp3"), QStringLiteral("MP3")},
    };
    // Unknown names are upper-cased, so "mp4" becomes "MP4".
    for (const auto &[name, word] : words)
        if (muxer == name)
            return word;
    return muxer.toUpper();
}

// "[mp4 @ 0x55d7…] " and "[out#0/mp4 @ 0x…] ": the context ffmpeg puts before a message.
const QRegularExpression &contextPrefix() {
    // Removes every leading bracket group in a row, so "[out#0/mp4 @ 0x1] [mp4 @ 0x2] msg" leaves
    // "msg".
    static const QRegularExpression prefix(QStringLiteral("^(?:\\[[^\\]]* @ [^\\]]*\\]\\s*)+"));
    return prefix;
}

QString withoutContext(const QString &line) {
    QString text = line;
    text.remove(contextPrefix());
    return text;
}

// The lines of the output, progress lines (ended by a bare CR) split off like any other.
QStringList outputLines(const QString &output) {
    static const QRegularExpression ends(QStringLiteral("[\\r\\n]+"));
    // Any run of CR and LF characters ends a line and empty pieces are dropped, so each progress
    // update becomes its own line.
    return output.split(ends, Qt::SkipEmptyParts);
}

// What every run prints on its way: banner, stream descriptions, progress, the final stats.
bool isRoutine(const QString &line) {
    // Indented lines are the details below an input or output heading, such as metadata, not
    // messages.
    if (line.isEmpty() || line.front().isSpace())
        return true;
    static const QStringList starts = {
        QStringLiteral("frame="),         QStringLiteral("size="),
        QStringLiteral("video:"),         QStringLiteral("Input #"),
        QStringLiteral("Output #"),       QStringLiteral("Stream mapping:"),
        QStringLiteral("Press [q]"),      QStringLiteral("Conversion failed!"),
        QStringLiteral("ffmpeg version"), QStringLiteral("built with"),
        QStringLiteral("configuration:"), QStringLiteral("Exiting normally"),
        QStringLiteral("[q] command"),    QStringLiteral("Guessed Channel Layout"),
    };
    for (const QString &start : starts)
        if (line.startsWith(start))
            return true;
    // Repeat notices, queue warnings and quality averages turn up on runs that succeed as well.
    if (line.contains(QLatin1String("Last message repeated")) ||
        line.contains(QLatin1String("frames left in the queue on closing")) ||
        line.contains(QLatin1String("Qavg: ")))
        return true;
    // The figures an encoder prints as it closes ("[libx264 @ 0x…] kb/s:121.12"): a run cut off
    // prints them too, and they say nothing of why.
    static const QRegularExpression encoderSummary(
        QStringLiteral("^\\[(?:libx264|libx265|libvpx[-\\w]*|libmp3lame|aac) @ [^\\]]*\\] "
                       "(?:frame [IPB]:|consecutive B-frames|mb [IPB] |8x8 transform|coded y|i16 |i8 |i4 |"
                       "i8c |Weighted P-Frames|ref [PB] L[01]|direct mvs|kb/s:)"));
    return encoderSummary.match(line).hasMatch();
}

// Lines ffmpeg prints after the error that caused them; the cause says more.
bool isConsequence(const QString &line) {
    static const QStringList texts = {
        QStringLiteral("Error while processing the decoded data"),
        QStringLiteral("Error reinitializing filters"),
        QStringLiteral("Failed to inject frame into filter network"),
        QStringLiteral("Failed to configure input pad"),
        QStringLiteral("Failed to configure output pad"),
        QStringLiteral("Error initializing output stream"),
        QStringLiteral("Error while filtering"),
        QStringLiteral("Task finished with error code"),
        QStringLiteral("Terminating thread with return code"),
        QStringLiteral("Error opening output files"),
        QStringLiteral("Error opening input files"),
    };
    // The text may stand anywhere in the line, so a context prefix before it does not matter.
    for (const QString &text : texts)
        if (line.contains(text))
            return true;
    return false;
}

bool soundsLikeError(const QString &line) {
    // Case is ignored and words match as substrings, so "Failed" and "failure" both count.
    static const QRegularExpression words(
        QStringLiteral("error|fail|invalid|cannot|can't|could not|unable|not supported|not found|no such|"
                       "denied|unknown|not compatible|incorrect|unrecogni[sz]ed|does not|not allowed|"
                       "not permitted|too (?:large|big|small|many)|out of range|outside"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(line).hasMatch();
}

QString shortened(QString line) {
    line = line.trimmed();
    // Trailing "--", dots and colons are stripped one at a time until none is left, so "Invalid
    // argument." ends bare.
    while (line.endsWith(QLatin1String("--")) || line.endsWith(u'.') || line.endsWith(u':'))
        line = line.chopped(1).trimmed();
    if (line.size() > kLongestLine)
        line = line.left(kLongestLine - 1) + u'…';
    return line;
}

// The codec and container a muxer refused, from its own line; empty when it named none.
QString codecReason(const QStringList &lines) {
    static const QRegularExpression notCompatible(
        QStringLiteral("(?:Video|Audio|Subtitle) codec (\\S+) not compatible with (\\S+)"));
    static const QRegularExpression noTag(QStringLiteral("Could not find tag for codec (\\S+) in stream"));
    static const QRegularExpression muxer(QStringLiteral("^\\[(?:out#\\d+/)?(\\w+) @ "));
    // The named forms are searched through all lines first, so they win over the generic phrases
    // below even when a generic line comes earlier.
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch m = notCompatible.match(line); m.hasMatch())
            return failureReasons::codecRefused(containerWord(m.captured(2)), m.captured(1));
        if (const QRegularExpressionMatch m = noTag.match(line); m.hasMatch()) {
            // The muxer comes from the line's context prefix: "[out#0/mp4 @ 0x1] Could not find
            // tag for codec pcm_alaw in stream #1" names MP4 and pcm_alaw; without a prefix only
            // the generic reason is left.
            const QRegularExpressionMatch named = muxer.match(line);
            return named.hasMatch()
                       ? failureReasons::codecRefused(containerWord(named.captured(1)), m.captured(1))
                       : failureReasons::CodecRefused;
        }
    }
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("codec not currently supported in container")) ||
            line.contains(QLatin1String("not supported Natively in")) ||
            line.contains(QLatin1String("incorrect codec parameters")))
            return failureReasons::CodecRefused;
    }
    return {};
}

QString missingPart(const QStringList &lines) {
    static const QRegularExpression encoder(QStringLiteral("Unknown encoder '([^']+)'"));
    static const QRegularExpression filter(QStringLiteral("No such filter: '([^']+)'"));
    // The first line naming either an encoder or a filter decides.
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch m = encoder.match(line); m.hasMatch())
            return failureReasons::toolLacks(m.captured(1));
        if (const QRegularExpressionMatch m = filter.match(line); m.hasMatch())
            return failureReasons::toolLacks(m.captured(1));
    }
    return {};
}

} // namespace

QString failureReason(const QString &output) {
    const QStringList lines = outputLines(output);
    // True when any of the texts stands anywhere in any line, ignoring case.
    const auto anyLine = [&lines](std::initializer_list<const char *> texts) {
        for (const QString &line : lines)
            for (const char *text : texts)
                if (line.contains(QLatin1String(text), Qt::CaseInsensitive))
                    return true;
        return false;
    };
    // The system's error texts first: a full disk also makes the header write "fail" with
    // "incorrect codec parameters ?", and the disk is what the user must see to.
    if (anyLine({"No space left on device", "Disk quota exceeded", "File too large"}))
        return failureReasons::NoSpace;
    if (anyLine({"Read-only file system"}))
        return failureReasons::ReadOnly;
    if (anyLine({"Permission denied", "Operation not permitted"}))
        return failureReasons::Permission;
    if (anyLine({"Cannot allocate memory", "Out of memory"}))
        return failureReasons::Memory;
    if (anyLine({"Input/output error", "I/O error"}))
        return failureReasons::IoError;
    // Reached only when no system error matched, so a codec reason never hides one.
    if (const QString codec = codecReason(lines); !codec.isEmpty())
        return codec;
    if (const QString part = missingPart(lines); !part.isEmpty())
        return part;
    if (anyLine({"Can't write packet with unknown timestamp"}))
        return failureReasons::NoTimestamps;
    if (anyLine({"No such file or directory"}))
        return failureReasons::Missing;
    if (anyLine({"Invalid data found when processing input", "moov atom not found",
                 "EBML header parsing failed"}))
        return failureReasons::NotMedia;
    // "Exiting normally, received signal 15.": ended by someone else, it says nothing else.
    static const QRegularExpression signal(QStringLiteral("received signal (\\d+)"));
    for (const QString &line : lines)
        if (const QRegularExpressionMatch m = signal.match(line); m.hasMatch())
            return failureReasons::endedFromOutside(m.captured(1));

    // The tool's own words: its last line that reads as an error, else its last line that
    // is not routine output.
    QString fallback;
    // Scanning from the end returns the last line that sounds like an error; the fallback keeps
    // the last remaining line, the first one met on the way back.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString &line = lines.at(i);
        if (isRoutine(line) || isConsequence(line))
            continue;
        const QString text = shortened(withoutContext(line));
        // A line made only of stripped punctuation or a context prefix becomes empty and is passed
        // over.
        if (text.isEmpty())
            continue;
        if (soundsLikeError(text))
            return failureReasons::toolSays(text);
        if (fallback.isEmpty())
            fallback = text;
    }
    // Empty when every line was routine or a consequence.
    return fallback.isEmpty() ? QString() : failureReasons::toolSays(fallback);
}

bool inputReadInPart(const QString &output, bool wholeLength) {
    // These texts mark a truncated input whether or not the whole length was asked for.
    if (output.contains(QLatin1String("partial file")) ||
        output.contains(QLatin1String("File ended prematurely")))
        return true;
    // A duration estimated from the bitrate is too rough to compare against.
    if (!wholeLength || output.contains(QLatin1String("Estimating duration from bitrate")))
        return false;
    static const QRegularExpression stated(QStringLiteral("Duration: (\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)"));
    static const QRegularExpression reached(QStringLiteral("time=(\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)"));
    const auto seconds = [](const QRegularExpressionMatch &m) {
        return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
    };
    // The first Duration in the output is the one compared, and the last time= value is how far
    // the run got.
    const QRegularExpressionMatch length = stated.match(output);
    if (!length.hasMatch())
        return false;
    // -1 stays when no progress line was printed, and then nothing counts as cut short.
    double last = -1;
    for (auto it = reached.globalMatch(output); it.hasNext();)
        last = seconds(it.next());
    const double whole = seconds(length);
    // Both a large share and more than two seconds must be missing: of 60 s, stopping at 40 counts
    // (40 < 45, 20 > 2) while 50 does not; of 2 s, stopping at 1 does not, as only 1 s is missing.
    return last >= 0 && last < whole * 0.75 && whole - last > 2;
}

// Any one of the three texts anywhere in the output counts.
bool outputWriteFailed(const QString &output) {
    return output.contains(QLatin1String("Error writing trailer")) ||
           output.contains(QLatin1String("Error closing file")) ||
           output.contains(QLatin1String("No space left on device"));
}

} // namespace yz
