#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;

namespace yz {

class ClipOptionsPanel;

/// The clip page's recipes ("配方"): named sets of its options. Choosing one from the list
/// shows its options on the page; the buttons save the page's options under a name, rename or
/// delete the chosen recipe, export it to a file and import one from a file.
class ClipRecipeBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipRecipeBar)

public:
    /// The dialogs the bar asks through; tests put answers in their place.
    struct Dialogs {
        /// A name, or an empty text when cancelled.
        std::function<QString(QWidget *parent, const QString &title, const QString &label,
                              const QString &initial)>
            askName;
        /// Yes or no.
        std::function<bool(QWidget *parent, const QString &title, const QString &text)> confirm;
        /// A message with an OK button.
        std::function<void(QWidget *parent, const QString &title, const QString &text)> tell;
        /// A file to write (save) or read; an empty text when cancelled.
        std::function<QString(QWidget *parent, bool save, const QString &title, const QString &suggested)>
            chooseFile;
    };

    ClipRecipeBar(ClipOptionsPanel *panel, QWidget *parent = nullptr);

    QComboBox *combo() const { return m_combo; } ///< clipRecipeCombo

    void setDialogs(Dialogs dialogs) { m_dialogs = std::move(dialogs); }

    /// Reads the recipe names from the settings file again, keeping the choice where it can.
    void reload();
    /// The chosen recipe's name; empty when none is chosen.
    QString current() const;

    /// Shows the recipe's options on the page. Returns whether there was such a recipe.
    bool choose(const QString &name);
    void saveAs();
    void renameCurrent();
    void deleteCurrent();
    void exportCurrent();
    void importFile();

private:
    void select(const QString &name);
    void updateButtons();

    ClipOptionsPanel *const m_panel;
    QComboBox *m_combo;
    QPushButton *m_save;
    QPushButton *m_rename;
    QPushButton *m_delete;
    QPushButton *m_export;
    QPushButton *m_import;
    Dialogs m_dialogs;
};

} // namespace yz
