/*
 * Path helpers that work on text only and treat '/' and '\' alike. Besides these, the file offers
 * cutters for text taken from the tool's output, a bounded number reader, and small file
 * operations. Where a file operation reports success, it does so by checking the disk afterwards.
 */
#include "tool/path_helpers.h"

#include "tool/raw_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace yz {

namespace {

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

int lastSeparator(const QString &path) {
    for (int i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i)))
            return i;
    }
    return -1;
}

// Start of the file-name part: after the last separator or colon that is itself
// followed by something other than a separator.
int nameStart(const QString &path) {
    int start = 0;
    for (int i = 0; i + 1 < path.size(); ++i) {
        const QChar c = path.at(i);
        // Example: "C:/a/b.mp4" starts after the last '/', giving "b.mp4". In "dir/" the final '/'
        // has nothing after it, so the start stays at 0 and fileTitle sees a name ending in a
        // separator.
        if ((isSeparator(c) || c == u':') && !isSeparator(path.at(i + 1)))
            start = i + 1;
    }
    return start;
}

} // namespace

QString fileExtension(const QString &path) {
    const int dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    // "a.b/c" and "my file.x y" have no extension, because a separator or a blank follows the last
    // dot.
    for (int i = dot + 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (isSeparator(c) || c == u' ')
            return {};
    }
    return path.mid(dot);
}

QString fileTitle(const QString &path, bool withExtension) {
    const QString name = path.mid(nameStart(path));
    if (name.isEmpty() || isSeparator(name.back()))
        return {};
    if (withExtension)
        return name;
    return name.left(name.size() - fileExtension(name).size());
}

QString shortForm(const QString &path) {
    // A name that is not valid text reaches the tool through a link with a valid one.
    return openablePath(path);
}

QString parentFolder(const QString &path) {
    const int sep = lastSeparator(path);
    // Example: "a/b.mp4" gives "a/".
    return sep < 0 ? QString() : path.left(sep + 1);
}

QString joinPath(const QString &folder, const QString &name) {
    if (folder.isEmpty())
        return name;
    if (isSeparator(folder.back()))
        return folder + name;
    return folder + u'/' + name;
}

bool removeFile(const QString &path) {
    if (path.isEmpty())
        return false;
    // The result comes from the disk, not from QFile::remove, so a file that was already absent
    // counts as removed.
    QFile::remove(path);
    return !QFileInfo::exists(path);
}

bool ensureFolder(const QString &folder) {
    if (folder.isEmpty())
        return false;
    return QDir().mkpath(folder);
}

QString textBetween(const QString &text, const QString &start, const QString &end, int position,
                    bool ignoreCase) {
    const QString quote = QStringLiteral("\"");
    const QString s = QString(start).replace(QStringLiteral("#引号"), quote);
    const QString e = QString(end).replace(QStringLiteral("#引号"), quote);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // position is 1-based; 0 and 1 both search from the start.
    const int from = text.indexOf(s, qMax(0, position - 1), cs);
    if (from < 0 || s.isEmpty())
        return {};
    const int begin = from + s.size();
    const int to = text.indexOf(e, begin, cs);
    if (to < 0 || e.isEmpty())
        return {};
    return text.mid(begin, to - begin);
}

QString textAfterLast(const QString &text, const QString &marker, int position, bool ignoreCase) {
    if (marker.isEmpty())
        return {};
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int at;
    // A position of 0 or more searches backwards from that many characters before the end, with 0
    // meaning the whole text. A negative position searches forwards from index -position-1, so -1
    // finds the first occurrence.
    if (position >= 0)
        at = text.lastIndexOf(marker, qMax(0, text.size() - position), cs);
    else
        at = text.indexOf(marker, -position - 1, cs);
    if (at < 0)
        return {};
    return text.mid(at + marker.size());
}

bool copyFileNoReplace(const QString &source, const QString &target) {
    if (QFileInfo::exists(target))
        return false;
    return QFile::copy(source, target);
}

long long leadingNumber(const QString &text) {
    int i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    long long value = 0;
    bool any = false;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // The loop stops once the value passes 10^12, keeping the digit that crossed the limit, so
        // the value stays far inside long long. A non-ASCII digit ends the number.
        if (value > 1000000000000LL)
            break;
        any = true;
        ++i;
    }
    return any ? value : 0;
}

int indexStartingWith(const QStringList &entries, const QString &prefix) {
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

} // namespace yz
