#include "tool/output_scanner.h"

#include <QRegularExpression>

#include <utility>

namespace yz {

QString status::missingTool(const QString &programPath) {
    return programPath + QStringLiteral(" 不存在");
}

namespace {

const QString kTimeMarker = QStringLiteral("time=");
const QString kDoneMarkers[] = {QStringLiteral("global headers:0kB"), QStringLiteral("global headers:0KiB")};
const QString kIoErrorMarker = QStringLiteral("Input/output error");
const QString kNoFileMarker = QStringLiteral("No such file or directory");
constexpr int kLongestMarker = 19; // "global headers:0KiB"

// Finds marker in window, ignoring occurrences that lie wholly within the first
// `carried` characters (those were seen with the previous chunk already).
bool containsNew(const QString &window, qsizetype carried, const QString &marker) {
    const qsizetype from = qMax<qsizetype>(0, carried - marker.size() + 1);
    return window.indexOf(marker, from) >= 0;
}

// The status of a chunk, tested in this order; `carried` leading characters of window
// belong to the previous chunk.
QString statusOf(const QString &window, qsizetype carried) {
    if (containsNew(window, carried, kDoneMarkers[0]) || containsNew(window, carried, kDoneMarkers[1]))
        return status::Done;
    if (containsNew(window, carried, kIoErrorMarker))
        return status::IoError;
    if (containsNew(window, carried, kNoFileMarker))
        return status::NoSuchFile;
    return status::Running;
}

} // namespace

bool hasCompletionMarker(const QString &text) {
    return text.contains(kDoneMarkers[0]) || text.contains(kDoneMarkers[1]);
}

bool hasEmptyVideoMarker(const QString &text) {
    return text.contains(QStringLiteral("video:0kB")) || text.contains(QStringLiteral("video:0KiB"));
}

bool OutputScanner::feed(const QByteArray &raw, QString *text, ToolReport *report) {
    // Line ends: LF becomes CR LF, then a blank before CR swallows the CR, so progress
    // lines that end in blanks and CR run together as the console shows them.
    QByteArray bytes = raw;
    bytes.replace("\n", "\r\n");
    bytes.replace(" \r", " ");
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    if (bytes.isEmpty())
        return false;

    // A multi-byte character cut by the read boundary is completed with the next read.
    QByteArray all = m_pending + bytes;
    qsizetype cut = all.size();
    {
        // Keep back an incomplete UTF-8 sequence at the end.
        qsizetype i = all.size() - 1;
        int back = 0;
        while (i >= 0 && back < 4 && (static_cast<unsigned char>(all.at(i)) & 0xC0) == 0x80) {
            --i;
            ++back;
        }
        if (i >= 0) {
            const unsigned char lead = static_cast<unsigned char>(all.at(i));
            const int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > 1 && need > back + 1)
                cut = i;
        }
    }
    m_pending = all.mid(cut);
    const QString chunk = QString::fromUtf8(all.left(cut));
    if (chunk.isEmpty())
        return false;

    // Elapsed time: the 8 characters after the first "time=" of the chunk.
    const QString timeWindow = m_tail + chunk;
    const qsizetype carried = m_tail.size();
    const qsizetype at =
        timeWindow.indexOf(kTimeMarker, m_timeCut ? 0 : qMax<qsizetype>(0, carried - kTimeMarker.size() + 1));
    bool timeCut = false;
    if (at >= 0) {
        const qsizetype valueStart = at + kTimeMarker.size();
        if (timeWindow.size() - valueStart < 8 && !timeWindow.mid(valueStart).contains(u'\r')) {
            timeCut = true; // the value continues in the next read
        } else {
            QString piece = timeWindow.mid(valueStart, 8).trimmed();
            // From 100 hours on the clock is longer than 8 characters; cutting it would
            // turn 100:00:05 into 100:00:0.
            static const QRegularExpression longClock(QStringLiteral("\\d{3,}:\\d\\d:\\d\\d"));
            const QRegularExpressionMatch m =
                longClock.match(timeWindow, valueStart, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch())
                piece = m.captured(0);
            if (!piece.contains(u'-'))
                m_time = piece;
        }
    }

    // The speed of the last progress line of the chunk ("speed=1.5x", "speed= 102x").
    static const QRegularExpression speedPattern(QStringLiteral("speed=\\s*([0-9]+(?:\\.[0-9]+)?)x"));
    for (QRegularExpressionMatchIterator it = speedPattern.globalMatch(chunk); it.hasNext();) {
        const double speed = it.next().captured(1).toDouble();
        if (speed > 0)
            m_speed = speed;
    }

    const QString statusText = statusOf(timeWindow, carried);

    // What the next chunk needs of this one: enough to complete any marker, and a
    // "time=" whose value was cut, which must then be searched again from its start.
    m_timeCut = timeCut;
    if (timeCut)
        m_tail = timeWindow.mid(at);
    else
        m_tail = timeWindow.right(kLongestMarker - 1);

    if (text)
        *text = chunk;
    if (report)
        *report = {statusText, m_time, m_speed};
    return true;
}

bool OutputScanner::finish(QString *text, ToolReport *report) {
    if (m_pending.isEmpty())
        return false;
    // The tool ended on bytes that looked like the start of a character; they are kept
    // as they are (decoded with replacement characters) rather than lost.
    const QByteArray rest = std::exchange(m_pending, QByteArray());
    const QString chunk = QString::fromUtf8(rest);
    if (text)
        *text = chunk;
    if (report)
        *report = {statusOf(m_tail + chunk, m_tail.size()), m_time, m_speed};
    m_tail = QString(m_tail + chunk).right(kLongestMarker - 1);
    m_timeCut = false;
    return true;
}

} // namespace yz
