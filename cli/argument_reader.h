#pragma once

#include <QString>
#include <QStringList>

namespace yz::cli {

/// Reads a command's arguments one word at a time, the same way for every command: "--help"
/// and "-h" ask for help, "--" ends the options (every later word is a path), "-" and words
/// not starting with "-" are paths, and an option is given as "--name=value" or as "--name"
/// followed by its value when it takes one.
class ArgumentReader {
public:
    struct Word {
        enum class Kind { Path, Help, Option };
        Kind kind = Kind::Path;
        QString text;  ///< the word as given
        QString name;  ///< an option's name, without "=value"
        QString value; ///< an option's value: after "=", or the word takeValue() took
        bool inlineValue = false;
    };

    explicit ArgumentReader(QStringList arguments, qsizetype first = 0)
        : m_arguments(std::move(arguments)), m_next(first) {}

    /// The next word; false when none is left.
    bool next(Word &word) {
        while (m_next < m_arguments.size()) {
            const QString &arg = m_arguments.at(m_next++);
            word = Word();
            word.text = arg;
            if (m_optionsEnded || !arg.startsWith(u'-') || arg == QLatin1String("-"))
                return true;
            if (arg == QLatin1String("--")) {
                m_optionsEnded = true;
                continue;
            }
            if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
                word.kind = Word::Kind::Help;
                return true;
            }
            word.kind = Word::Kind::Option;
            word.name = arg;
            if (const qsizetype eq = arg.indexOf(u'='); eq > 0) {
                word.name = arg.left(eq);
                word.value = arg.mid(eq + 1);
                word.inlineValue = true;
            }
            return true;
        }
        return false;
    }

    /// An option's value: the one after "=", else the next word (taken). False when the
    /// option has no "=" and no word is left.
    bool takeValue(Word &word) {
        if (word.inlineValue)
            return true;
        if (m_next >= m_arguments.size())
            return false;
        word.value = m_arguments.at(m_next++);
        return true;
    }

private:
    QStringList m_arguments;
    qsizetype m_next;
    bool m_optionsEnded = false;
};

} // namespace yz::cli
