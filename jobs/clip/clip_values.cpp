#include "jobs/clip/clip_values.h"

#include <QRegularExpression>

#include <cmath>

namespace yz {

namespace {

QString twoDigits(int value) {
    return QString(QStringLiteral("00") + QString::number(value)).right(2);
}

// The leading number of a clock piece ("03.9" gives 3.9, "x" gives 0).
double leadingDecimal(const QString &piece) {
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(piece);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// Escapes every character of `specials` with a backslash.
QString backslashed(const QString &text, QStringView specials) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (specials.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

// The option reading of a filter skips blanks at both ends of a value unless they are escaped.
QString keepOuterBlanks(const QString &value) {
    static const QString blanks = QStringLiteral(" \t\r\n");
    qsizetype first = 0;
    while (first < value.size() && blanks.contains(value.at(first)))
        ++first;
    qsizetype last = value.size();
    while (last > first && blanks.contains(value.at(last - 1)))
        --last;
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // An escaping backslash right before a kept blank belongs to that blank.
        if (i < first || i >= last)
            out += u'\\';
        out += value.at(i);
    }
    return out;
}

// The option reading: backslash, quote and colon are special.
QString optionEscaped(const QString &value) {
    return keepOuterBlanks(backslashed(value, u"\\':"));
}

} // namespace

int secondsFromClock(const QString &text) {
    if (!text.contains(u':'))
        return 0;
    const QStringList pieces = text.split(u':');
    if (pieces.size() < 3)
        return 0;
    const auto whole = [&](int i) {
        return static_cast<long long>(std::trunc(leadingDecimal(pieces.at(i))));
    };
    return static_cast<int>(whole(0) * 3600 + whole(1) * 60 + whole(2));
}

QString clockFromSeconds(int seconds) {
    int h = 0;
    int m = 0;
    int s = seconds;
    if (s >= 60) {
        m = s / 60;
        s %= 60;
    }
    if (m >= 60) {
        h = m / 60;
        m %= 60;
    }
    return twoDigits(h) + u':' + twoDigits(m) + u':' + twoDigits(s);
}

bool readDecimal(const QString &text, double *value) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!decimal.match(text).hasMatch())
        return false;
    if (value)
        *value = text.toDouble();
    return true;
}

bool readInteger(const QString &text, long long *value) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d{1,15}$"));
    if (!integer.match(text).hasMatch())
        return false;
    if (value)
        *value = text.toLongLong();
    return true;
}

QString secondsText(double seconds) {
    return QString::number(std::round(seconds * 1000) / 1000, 'f', 3)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString decimalText(double value) {
    return QString::number(value, 'g', 13);
}

int writtenFrames(const QString &output) {
    const qsizetype at = output.lastIndexOf(QLatin1String("frame="));
    if (at < 0)
        return -1;
    static const QRegularExpression count(QStringLiteral("\\G\\s*(\\d+)"));
    const QRegularExpressionMatch m = count.match(output, at + 6);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool readPercent(const QString &text, double *percent) {
    QString digits = text;
    digits.remove(u'%');
    return readDecimal(digits, percent);
}

QString hexColour(quint32 colour) {
    return QStringLiteral("%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Three readings, innermost first: the text expansion (backslash and "%"), the option value
// (backslash, quote, colon, outer blanks), and the filter graph, where the text stands
// between single quotes and only a quote needs to leave them: ' becomes '\''.
QString drawtextText(const QString &text) {
    const QString expanded = backslashed(text, u"\\%");
    const QString option = optionEscaped(expanded);
    QString graph = option;
    graph.replace(u'\'', QStringLiteral("'\\''"));
    return graph;
}

// Unquoted in the graph, so the graph's own specials are escaped after the option's.
QString filterValue(const QString &value) {
    return backslashed(optionEscaped(value), u"\\'[],;");
}

} // namespace yz
