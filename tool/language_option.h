#pragma once

#include <QString>
#include <QStringList>

namespace yz {

/// A command line with its interface language taken out: "--lang zh|en" or "--lang=zh|en",
/// anywhere before a "--". Both programs read it before anything else.
struct LanguageOption {
    QString language;          ///< as given (the last one counts); empty when none
    bool missingValue = false; ///< "--lang" was the last word, with no value after it
    QStringList rest;          ///< every other word in its order, a "--" and all after it included
};

LanguageOption takeLanguageOption(const QStringList &arguments);

} // namespace yz
