#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace yz {

/// The arguments of one tool run. Each token reaches the tool as one argument, whatever
/// it contains (blanks, quotes), so a file name can never inject arguments. text() renders
/// the tokens as the classic command line: a leading blank, tokens separated by blanks,
/// paths in double quotes.
class ArgLine {
public:
    ArgLine() = default;

    /// Plain tokens, given as one text split at blanks ("-vcodec copy -y").
    ArgLine &opts(const QString &blankSeparated);
    /// One token taken as it is (an option value that may hold blanks).
    ArgLine &arg(const QString &token);
    /// A path: one token, shown in double quotes.
    ArgLine &path(const QString &path);
    /// A path shown without quotes (the duration probe's way), still one token.
    ArgLine &barePath(const QString &path);

    QStringList tokens() const;
    QString text() const;

    /// Token-level access for code that adapts a line built elsewhere (the encoder's part of
    /// an encode): a replaced token keeps its quoting; inserted lines keep theirs.
    qsizetype size() const { return m_tokens.size(); }
    const QString &at(qsizetype index) const { return m_tokens.at(index).text; }
    ArgLine &setAt(qsizetype index, const QString &text);
    ArgLine &insertAt(qsizetype index, const ArgLine &tokens);
    ArgLine &removeAt(qsizetype index, qsizetype count = 1);

    /// Splits a command line by the Windows rules (blanks split, double quotes group,
    /// backslashes before a quote escape it) into plain tokens.
    static ArgLine fromText(const QString &line);
    static QStringList splitCommandLine(const QString &line);

    bool operator==(const ArgLine &other) const = default;

private:
    struct Token {
        QString text;
        bool quoted = false;
        bool operator==(const Token &) const = default;
    };
    QList<Token> m_tokens;
};

} // namespace yz
