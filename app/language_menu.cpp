/*
 * Builds a checkable menu with one entry per language, each named in its own language, and emits
 * chosen with that language when an entry is triggered. Free functions return the texts of the
 * reopen question, its title and answers, and a next-start note. Each text is picked from two
 * built-in literals by the chosen language, not from the translation. Relauncher starts the
 * executable again from its destructor, and only after arm was called.
 */
#include "app/language_menu.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QProcess>

namespace yz {

namespace {

// The texts after a choice are in the chosen language, whatever the interface speaks now, so
// they are kept here in both rather than in the translation.
QString inLanguage(Language language, const char *chinese, const char *english) {
    // Picks one of two UTF-8 literals with no translation lookup, so the result does not depend on
    // the language the interface now uses.
    return QString::fromUtf8(language == Language::Chinese ? chinese : english);
}

} // namespace

LanguageMenu::LanguageMenu(QWidget *parent) : QMenu(parent) {
    setObjectName(QStringLiteral("语言菜单"));
    auto *group = new QActionGroup(this);
    // An exclusive group: checking one entry unchecks the other, so showChecked never has to
    // uncheck anything.
    group->setExclusive(true);
    const auto add = [this, group](Language language) {
        QAction *action = addAction(nameOf(language));
        action->setCheckable(true);
        action->setData(languageCode(language));
        group->addAction(action);
        // Each connection captures its own language. Acting on the choice is left to whoever
        // receives chosen.
        connect(action, &QAction::triggered, this, [this, language] { Q_EMIT chosen(language); });
        return action;
    };
    m_chinese = add(Language::Chinese);
    m_english = add(Language::English);
    showChecked(currentLanguage());
}

QAction *LanguageMenu::action(Language language) const {
    // Any language other than Chinese maps to the English entry.
    return language == Language::Chinese ? m_chinese : m_english;
}

void LanguageMenu::showChecked(Language language) {
    action(language)->setChecked(true);
}

QString LanguageMenu::nameOf(Language language) {
    return inLanguage(language, "中文", "English");
}

QString reopenQuestion(Language language, bool listsHaveRows) {
    QString text = inLanguage(language, "界面语言已改为中文，重新打开程序后生效。",
                              "The interface will be in English once the program is opened again.");
    // The question has two lines, or three when the lists hold rows; the lines are joined with
    // newlines.
    if (listsHaveRows)
        text += u'\n' + inLanguage(language, "重新打开后，列表中的视频需要重新添加。",
                                   "The videos in the lists will have to be added again.");
    return text + u'\n' + inLanguage(language, "现在重新打开吗？", "Open it again now?");
}

QString reopenTitle(Language language) {
    return inLanguage(language, "界面语言", "Language");
}

QString reopenNow(Language language) {
    return inLanguage(language, "现在重新打开", "Open again now");
}

QString reopenLater(Language language) {
    return inLanguage(language, "以后再说", "Later");
}

QString nextStartNote(Language language) {
    return inLanguage(language, "界面语言已改为中文，下次打开程序时生效。",
                      "The interface will be in English the next time the program is opened.");
}

Relauncher::~Relauncher() {
    // Starts a detached copy of the same executable with an empty argument list, so no argument of
    // this start reaches the new process.
    if (m_armed)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

} // namespace yz
