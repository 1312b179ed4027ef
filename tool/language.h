#pragma once

#include <QString>

class QCoreApplication;

namespace yz {

/// The interface language. Chinese is the language of the source texts; English comes
/// from the translation compiled into the program.
enum class Language { Chinese, English };

/// "zh" or "en" (either case, blanks ignored); nothing for any other text.
bool parseLanguage(const QString &text, Language *language);
/// "zh" or "en".
QString languageCode(Language language);

/// The language of a locale name ("zh_CN", "zh-Hant-TW", "en_US.UTF-8", "C"): Chinese for
/// every zh locale and for a locale that names no language (C, POSIX, none), English otherwise.
Language languageOfLocale(const QString &localeName);

/// The window's language: the setting when it names one ("zh" or "en"), otherwise the
/// locale's.
Language chooseLanguage(const QString &setting, const QString &localeName);

/// The language of the system's locale (LC_ALL, LC_MESSAGES, LANG, as the C library
/// reads them, then Qt's idea of the system locale).
QString systemLocaleName();

/// Installs the translators of the language on the application: the program's English
/// texts, and Qt's own texts (dialog buttons, file and colour dialogs) of the language from
/// Qt's translations folder. Returns false when the program's translation could not be
/// loaded (the texts then stay Chinese); a missing Qt translation is not an error.
bool installTranslations(QCoreApplication &app, Language language);

/// The language installTranslations() last installed (Chinese before any call).
Language currentLanguage();

/// A job status as the interface shows it. Jobs, logs and scripts keep the Chinese texts;
/// only the display translates them, composed ones included ("失败：" + step,
/// "<path> 不存在"). Texts it does not know come back unchanged.
QString displayStatus(const QString &status);

/// Why an item failed, or what was done to its streams, as the interface shows it (a line each
/// where a note holds both). The jobs keep the Chinese texts; texts not known (an unknown
/// line of the tool's own) come back unchanged.
QString displayReason(const QString &reason);

} // namespace yz
