/*
 * Splits a command line into its language setting and the remaining words in one pass. Words after
 * a "--" are passed through unread, a trailing "--lang" only sets missingValue, and a later --lang
 * overwrites an earlier one.
 */
#include "tool/language_option.h"

namespace yz {

LanguageOption takeLanguageOption(const QStringList &arguments) {
    LanguageOption option;
    bool onlyPaths = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (onlyPaths) {
            option.rest << arg;
        } else if (arg == QLatin1String("--")) {
            onlyPaths = true;
            option.rest << arg;
        } else if (arg == QLatin1String("--lang")) {
            if (i + 1 == arguments.size())
                option.missingValue = true;
            else
                option.language = arguments[++i];
        } else if (arg.startsWith(QLatin1String("--lang="))) {
            // 7 is the length of "--lang=", so "--lang=en" gives "en" and a bare "--lang=" gives
            // an empty language.
            option.language = arg.mid(7);
        } else {
            option.rest << arg;
        }
    }
    return option;
}

} // namespace yz
