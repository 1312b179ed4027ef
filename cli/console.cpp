/*
 * Sends result lines to standard output and progress to standard error, choosing once, at
 * construction, between a bar redrawn in place (standard error is a terminal) and plain progress
 * lines. Each print first erases the bar, writes, then draws it again, so a line never lands
 * inside the bar. startItem resets the per-item state and must come before setPercent, which does
 * nothing while no item has started. Both forms show the time left that setTimeLeft keeps.
 */
#include "cli/console.h"

#include <QByteArray>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define YZ_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define YZ_ISATTY(f) ::isatty(fileno(f))
#endif

namespace yz::cli {

namespace {

constexpr int kBarWidth = 30;
constexpr int kNameWidth = 40;

// Flushes after every write, so standard output and standard error appear in the order of the
// calls.
void write(FILE *stream, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

Console::Console() : m_terminal(YZ_ISATTY(stderr)) {}

void Console::printLine(const QString &line) {
    eraseBar();
    write(stdout, line + u'\n');
    drawBar();
}

void Console::printMessage(const QString &message) {
    eraseBar();
    write(stderr, message + u'\n');
    drawBar();
}

void Console::startItem(int item, int items, const QString &name) {
    m_item = item;
    m_items = items;
    m_percent = 0;
    m_name = name;
    // With -1, the plain form prints the new item's 0% line even when the last item ended in the
    // same tenth.
    m_lastPlainTenth = -1;
    if (m_terminal) {
        m_barShown = true;
        drawBar();
    } else {
        setPercent(0);
    }
}

void Console::setPercent(int percent) {
    if (m_item == 0)
        return; // no video started yet
    m_percent = qBound(0, percent, 100);
    if (m_terminal) {
        drawBar();
        return;
    }
    // Plain lines come at most once per tenth: 37% and 39% both give 3, so only the first prints,
    // and an item prints at most 11 lines (0 to 100).
    const int tenth = m_percent / 10;
    if (tenth == m_lastPlainTenth)
        return;
    m_lastPlainTenth = tenth;
    const QString left = timeLeftWords(m_timeLeft);
    write(stderr, QStringLiteral("progress %1 / %2  %3 %%4  %5\n")
                      .arg(m_item)
                      .arg(m_items)
                      .arg(m_percent)
                      .arg(left.isEmpty() ? QString() : QStringLiteral("  ") + left)
                      .arg(m_name));
}

void Console::setTimeLeft(int seconds) {
    if (seconds == m_timeLeft)
        return;
    // In the plain form this shows only on the next tenth's line, since drawBar does nothing
    // there.
    m_timeLeft = seconds;
    drawBar();
}

QString timeLeftWords(int seconds) {
    if (seconds < 0)
        return {};
    const int h = seconds / 3600;
    // For example 3725 seconds gives h=1, m=2, s=5, "1:02:05 left"; 45 seconds gives "0:45 left".
    const int m = seconds / 60 % 60;
    const int s = seconds % 60;
    const QString clock = h > 0 ? QStringLiteral("%1:%2:%3")
                                      .arg(h)
                                      .arg(m, 2, 10, QLatin1Char('0'))
                                      .arg(s, 2, 10, QLatin1Char('0'))
                                : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return clock + QStringLiteral(" left");
}

void Console::clearProgress() {
    eraseBar();
    m_barShown = false;
}

void Console::drawBar() {
    if (!m_terminal || !m_barShown)
        return;
    // For example 57% gives 57*30/100 = 17 '#' and 13 '.'.
    const int filled = m_percent * kBarWidth / 100;
    QString name = m_name;
    // Keeps the end of the name: a 50-character name becomes the ellipsis and its last 39
    // characters, 40 in all.
    if (name.size() > kNameWidth)
        name = QStringLiteral("…") + name.right(kNameWidth - 1);
    const QString left = timeLeftWords(m_timeLeft);
    // Carriage return and erase-line with no line end, so the next draw overwrites this one.
    write(stderr, QStringLiteral("\r\x1b[K%1 / %2 [%3%4] %5 %%6  %7")
                      .arg(m_item)
                      .arg(m_items)
                      .arg(QString(filled, u'#'), QString(kBarWidth - filled, u'.'))
                      .arg(m_percent, 3)
                      .arg(left.isEmpty() ? QString() : QStringLiteral("  ") + left)
                      .arg(name));
}

void Console::eraseBar() {
    if (m_terminal && m_barShown)
        write(stderr, QStringLiteral("\r\x1b[K"));
}

} // namespace yz::cli
