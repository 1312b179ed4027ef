/*
 * Manages named clip-option recipes kept in the standard settings file, using clipRecipes for
 * storage. Picking a name in the combo loads that recipe and shows it in the panel. Save, rename,
 * delete and import change the store and then finish through select or reload. Both refill the
 * combo from the file under a signal blocker and update which buttons are enabled. Every dialog
 * goes through the m_dialogs callables set in the constructor, so they can be replaced.
 */
#include "app/clip_recipe_bar.h"

#include "app/clip_options_panel.h"
#include "jobs/clip/clip_recipes.h"
#include "tool/path_helpers.h"
#include "tool/settings_file.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace yz {

namespace {

QPushButton *barButton(const QString &formName, const QString &caption, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(formName);
    // Without autoDefault the button does not become the default button when it gets focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

ClipRecipeBar::ClipRecipeBar(ClipOptionsPanel *panel, QWidget *parent) : QWidget(parent), m_panel(panel) {
    setObjectName(QStringLiteral("clipRecipeBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(tr("配方："), this));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("clipRecipeCombo"));
    m_combo->setMinimumContentsLength(14);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setPlaceholderText(tr("（选择一个配方）"));
    m_combo->setToolTip(tr("选择配方，把它的选项显示在本页"));
    layout->addWidget(m_combo);
    m_save = barButton(QStringLiteral("clipRecipeSave"), tr("保存为配方…"), this);
    m_rename = barButton(QStringLiteral("clipRecipeRename"), tr("重命名…"), this);
    m_delete = barButton(QStringLiteral("clipRecipeDelete"), tr("删除"), this);
    m_export = barButton(QStringLiteral("clipRecipeExport"), tr("导出…"), this);
    m_import = barButton(QStringLiteral("clipRecipeImport"), tr("导入…"), this);
    for (QPushButton *button : {m_save, m_rename, m_delete, m_export, m_import})
        layout->addWidget(button);
    layout->addStretch(1);

    m_dialogs.askName = [](QWidget *owner, const QString &title, const QString &label,
                           const QString &initial) {
        bool ok = false;
        const QString name = QInputDialog::getText(owner, title, label, QLineEdit::Normal, initial, &ok);
        return ok ? name : QString();
    };
    m_dialogs.confirm = [](QWidget *owner, const QString &title, const QString &text) {
        return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    m_dialogs.tell = [](QWidget *owner, const QString &title, const QString &text) {
        QMessageBox::information(owner, title, text, QMessageBox::Ok);
    };
    // The same callable serves export (save == true) and import; either dialog returns an empty
    // string on cancel.
    m_dialogs.chooseFile = [](QWidget *owner, bool save, const QString &title, const QString &suggested) {
        const QString filter = tr("配方文件 (*.ini);;所有文件 (*)");
        return save ? QFileDialog::getSaveFileName(owner, title, suggested, filter)
                    : QFileDialog::getOpenFileName(owner, title, suggested, filter);
    };

    // activated fires only for a user's choice, not for the setCurrentIndex calls in reload and
    // select, so refilling the combo never reloads a recipe into the panel.
    connect(m_combo, &QComboBox::activated, this, [this](int index) { choose(m_combo->itemText(index)); });
    connect(m_save, &QPushButton::clicked, this, &ClipRecipeBar::saveAs);
    connect(m_rename, &QPushButton::clicked, this, &ClipRecipeBar::renameCurrent);
    connect(m_delete, &QPushButton::clicked, this, &ClipRecipeBar::deleteCurrent);
    connect(m_export, &QPushButton::clicked, this, &ClipRecipeBar::exportCurrent);
    connect(m_import, &QPushButton::clicked, this, &ClipRecipeBar::importFile);
    reload();
}

QString ClipRecipeBar::current() const {
    return m_combo->currentIndex() >= 0 ? m_combo->currentText() : QString();
}

void ClipRecipeBar::reload() {
    // The chosen name is searched for again after the refill, ignoring case; if it is gone,
    // findText gives -1 and the combo shows its placeholder.
    const QString kept = current();
    {
        const QSignalBlocker blocker(m_combo);
        m_combo->clear();
        m_combo->addItems(clipRecipes::names(SettingsFile::standard()));
        m_combo->setCurrentIndex(m_combo->findText(kept, Qt::MatchFixedString));
    }
    updateButtons();
}

void ClipRecipeBar::select(const QString &name) {
    // Reloading first makes a just-saved or renamed name present before it is searched for.
    reload();
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(m_combo->findText(name.trimmed(), Qt::MatchFixedString));
    updateButtons();
}

void ClipRecipeBar::updateButtons() {
    const bool chosen = !current().isEmpty();
    m_rename->setEnabled(chosen);
    m_delete->setEnabled(chosen);
    m_export->setEnabled(chosen);
}

bool ClipRecipeBar::choose(const QString &name) {
    const std::optional<ClipOptions> recipe = clipRecipes::load(SettingsFile::standard(), name);
    // A name that no longer loads is dropped from the combo by the reload, and the panel is left
    // unchanged.
    if (!recipe) {
        reload();
        return false;
    }
    select(name);
    if (m_panel)
        m_panel->showOptions(*recipe);
    return true;
}

void ClipRecipeBar::saveAs() {
    if (!m_panel)
        return;
    const QString name =
        m_dialogs.askName(window(), tr("保存为配方"), tr("配方名称（保存本页现在的全部选项）："), current())
            .trimmed();
    if (name.isEmpty())
        return;
    // The name is checked before the settings file is opened.
    if (const QString problem = clipRecipes::nameProblem(name); !problem.isEmpty()) {
        m_dialogs.tell(window(), tr("友情提示："), problem);
        return;
    }
    const SettingsFile settings = SettingsFile::standard();
    // Only an existing name asks to be replaced; answering No leaves the store unchanged.
    if (clipRecipes::exists(settings, name) &&
        !m_dialogs.confirm(window(), tr("友情提示："),
                           tr("已有名为“%1”的配方，要用本页现在的选项替换它吗？").arg(name)))
        return;
    if (!clipRecipes::save(settings, name, m_panel->options())) {
        m_dialogs.tell(window(), tr("友情提示："),
                       tr("无法写入设置文件“%1”，配方没有保存。").arg(settings.path()));
        return;
    }
    select(name);
}

void ClipRecipeBar::renameCurrent() {
    const QString from = current();
    if (from.isEmpty())
        return;
    const QString to = m_dialogs.askName(window(), tr("重命名配方"), tr("新的名称："), from).trimmed();
    // Cancelling or keeping the same name does nothing.
    if (to.isEmpty() || to == from)
        return;
    const SettingsFile settings = SettingsFile::standard();
    QString problem = clipRecipes::nameProblem(to);
    // A change of case only, such as "Soft" to "soft", compares equal ignoring case, so it is not
    // reported as a duplicate.
    if (problem.isEmpty() && from.compare(to, Qt::CaseInsensitive) != 0 && clipRecipes::exists(settings, to))
        problem = tr("已有名为“%1”的配方。").arg(to);
    // The rename is tried only when no problem has been found so far.
    if (problem.isEmpty() && !clipRecipes::rename(settings, from, to))
        problem = tr("无法写入设置文件“%1”，配方没有改名。").arg(settings.path());
    if (!problem.isEmpty()) {
        m_dialogs.tell(window(), tr("友情提示："), problem);
        return;
    }
    select(to);
}

void ClipRecipeBar::deleteCurrent() {
    const QString name = current();
    if (name.isEmpty() || !m_dialogs.confirm(window(), tr("友情提示："), tr("要删除配方“%1”吗？").arg(name)))
        return;
    const SettingsFile settings = SettingsFile::standard();
    if (!clipRecipes::remove(settings, name)) {
        m_dialogs.tell(window(), tr("友情提示："),
                       tr("无法写入设置文件“%1”，配方没有删除。").arg(settings.path()));
        // After a failed removal the combo is reloaded from the file.
        reload();
        return;
    }
    {
        const QSignalBlocker blocker(m_combo);
        // The choice is cleared first, so reload does not try to keep the deleted name.
        m_combo->setCurrentIndex(-1);
    }
    reload();
}

void ClipRecipeBar::exportCurrent() {
    const QString name = current();
    const std::optional<ClipOptions> recipe = clipRecipes::load(SettingsFile::standard(), name);
    // Only a recipe that still loads is exported. The dialog suggests "<name>.ini" in the home
    // folder.
    if (!recipe)
        return;
    const QString file = m_dialogs.chooseFile(window(), true, tr("导出配方"),
                                              QDir::home().filePath(name + QStringLiteral(".ini")));
    if (file.isEmpty())
        return;
    if (!clipRecipes::exportTo(file, name, *recipe))
        m_dialogs.tell(window(), tr("友情提示："),
                       tr("无法写入文件“%1”。").arg(QDir::toNativeSeparators(file)));
}

void ClipRecipeBar::importFile() {
    const QString file = m_dialogs.chooseFile(window(), false, tr("导入配方"), QDir::homePath());
    if (file.isEmpty())
        return;
    const clipRecipes::Imported imported = clipRecipes::importFrom(file);
    // An import problem is reported and nothing is saved.
    if (!imported.problem.isEmpty()) {
        m_dialogs.tell(window(), tr("友情提示："), imported.problem);
        return;
    }
    const SettingsFile settings = SettingsFile::standard();
    QString name = imported.name;
    // A recipe of the same name is kept: the imported one takes a number.
    for (int n = 2; clipRecipes::exists(settings, name); ++n)
        name = QStringLiteral("%1 (%2)").arg(imported.name).arg(n);
    if (!clipRecipes::save(settings, name, imported.options)) {
        m_dialogs.tell(window(), tr("友情提示："),
                       tr("无法写入设置文件“%1”，配方没有导入。").arg(settings.path()));
        return;
    }
    // choose selects the saved name and shows its options in the panel.
    choose(name);
}

} // namespace yz
