#pragma once

#include "tool/language.h"

#include <QMenu>

namespace yz {

/// The interface languages, each named in its own words ("中文", "English") so that a user who
/// reads only one of them finds it. The current language is checked.
class LanguageMenu final : public QMenu {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageMenu)

public:
    explicit LanguageMenu(QWidget *parent = nullptr);

    /// The entry of a language (tests click it).
    QAction *action(Language language) const;
    /// Checks the entry of the language.
    void showChecked(Language language);

    /// A language's name in its own words.
    static QString nameOf(Language language);

Q_SIGNALS:
    void chosen(yz::Language language);

private:
    QAction *m_chinese;
    QAction *m_english;
};

/// The question after a language was chosen, in that language (the interface still speaks
/// the other one): whether to open the window again now, in which case `listsHaveRows` adds
/// that the lists start empty.
QString reopenQuestion(Language language, bool listsHaveRows);
/// Its title and answers, in the same language.
QString reopenTitle(Language language);
QString reopenNow(Language language);
QString reopenLater(Language language);
/// What is said instead while a job runs: the language takes effect at the next start.
QString nextStartNote(Language language);

/// Starts the program again, without the arguments of this start (a "--lang" among them
/// would overrule the choice), once this process has let go of its window: armed by the
/// window, carried out by the destructor, which main() runs after the window and the
/// single-instance name are gone.
class Relauncher final {
    Q_DISABLE_COPY_MOVE(Relauncher)

public:
    Relauncher() = default;
    ~Relauncher();
    void arm() { m_armed = true; }
    bool armed() const { return m_armed; }

private:
    bool m_armed = false;
};

} // namespace yz
