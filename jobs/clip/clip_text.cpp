#include "jobs/clip/clip_text.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace yz {

namespace {

// Reverses user-perceived characters (grapheme clusters): an emoji with its modifiers, a
// letter with its accents, a flag stay as they are.
QString reverseClusters(const QString &text) {
    QList<QStringView> pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        pieces.append(QStringView(text).mid(start, end - start));
        start = end;
    }
    QString reversed;
    reversed.reserve(text.size());
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
        reversed += *it;
    return reversed;
}

// Reverses code points, keeping surrogate pairs together. Always undoes itself.
QString reverseCodePoints(const QString &text) {
    QString reversed;
    reversed.reserve(text.size());
    for (qsizetype i = text.size(); i > 0;) {
        qsizetype from = i - 1;
        if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
            --from;
        reversed += QStringView(text).mid(from, i - from);
        i = from;
    }
    return reversed;
}

// Whether reversing by clusters can be undone: true for all ordinary text. It fails where a
// cluster's reach depends on what stands before it, as a combining mark at the very start
// or an odd number of flag letters.
bool clustersReverse(const QString &text) {
    return reverseClusters(reverseClusters(text)) == text;
}

} // namespace

QString reverseText(const QString &text) {
    // Whole clusters where that can be undone. Otherwise code points, when their reversal
    // cannot be taken for cluster-reversible text (which would be reversed by clusters on
    // the second press and so not come back); otherwise the text stays as it is. Each case
    // maps back into itself, so a second press always restores the text.
    if (clustersReverse(text))
        return reverseClusters(text);
    const QString byCodePoints = reverseCodePoints(text);
    return clustersReverse(byCodePoints) ? text : byCodePoints;
}

} // namespace yz
