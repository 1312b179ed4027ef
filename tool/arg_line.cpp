/*
 * Keeps a tool's arguments as a list of tokens, each flagged for whether text() shows it in double
 * quotes, and parses a Windows-style command line back into plain tokens. The builder methods
 * append and return the object, so calls chain; tokens() hands the texts on unchanged, whatever
 * the flags.
 */
#include "tool/arg_line.h"

namespace yz {

ArgLine &ArgLine::opts(const QString &blankSeparated) {
    // Runs of blanks give no empty tokens; quotes are not parsed here.
    const QStringList parts = blankSeparated.split(u' ', Qt::SkipEmptyParts);
    for (const QString &p : parts)
        m_tokens.append({p, false});
    return *this;
}

ArgLine &ArgLine::arg(const QString &token) {
    m_tokens.append({token, false});
    return *this;
}

ArgLine &ArgLine::path(const QString &path) {
    m_tokens.append({path, true});
    return *this;
}

ArgLine &ArgLine::barePath(const QString &path) {
    m_tokens.append({path, false});
    return *this;
}

QStringList ArgLine::tokens() const {
    QStringList list;
    list.reserve(m_tokens.size());
    for (const Token &t : m_tokens)
        list.append(t.text);
    return list;
}

ArgLine &ArgLine::setAt(qsizetype index, const QString &text) {
    m_tokens[index].text = text;
    return *this;
}

ArgLine &ArgLine::insertAt(qsizetype index, const ArgLine &tokens) {
    for (qsizetype k = 0; k < tokens.m_tokens.size(); ++k)
        m_tokens.insert(index + k, tokens.m_tokens.at(k));
    return *this;
}

ArgLine &ArgLine::removeAt(qsizetype index, qsizetype count) {
    m_tokens.remove(index, count);
    return *this;
}

QString ArgLine::text() const {
    QString line;
    for (const Token &t : m_tokens) {
        // Every token, the first one too, gets a blank in front, so the line starts with one.
        line += u' ';
        if (t.quoted)
            line += u'"' + t.text + u'"';
        else
            line += t.text;
    }
    return line;
}

QStringList ArgLine::splitCommandLine(const QString &line) {
    QStringList result;
    QString current;
    bool inToken = false;
    bool inQuotes = false;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        const QChar c = line.at(i);
        if (c == u'\\') {
            int slashes = 0;
            while (i < n && line.at(i) == u'\\') {
                ++slashes;
                ++i;
            }
            // Backslashes before a quote are halved and an odd one left over escapes it: three
            // backslashes and a quote give one backslash and a literal quote, two give one
            // backslash and the quote then toggles quoting.
            if (i < n && line.at(i) == u'"') {
                current += QString(slashes / 2, u'\\');
                if (slashes % 2) {
                    current += u'"';
                    ++i;
                }
            } else {
                // Backslashes not followed by a quote stay as they are.
                current += QString(slashes, u'\\');
            }
            inToken = true;
            continue;
        }
        if (c == u'"') {
            inQuotes = !inQuotes;
            // Marking the token as begun keeps an empty "" as an empty argument.
            inToken = true;
            ++i;
            continue;
        }
        if ((c == u' ' || c == u'\t') && !inQuotes) {
            if (inToken)
                result.append(current);
            current.clear();
            inToken = false;
            ++i;
            continue;
        }
        current += c;
        inToken = true;
        ++i;
    }
    if (inToken)
        result.append(current);
    return result;
}

ArgLine ArgLine::fromText(const QString &line) {
    ArgLine args;
    for (const QString &t : splitCommandLine(line))
        args.arg(t);
    return args;
}

} // namespace yz
