/*
 * Holds the output-folder row that the pages share, together with two free helpers. restore shows
 * the stored folder at start-up. browse asks for a folder through a replaceable picker, and
 * openFolder hands the edit's text to a replaceable opener. commit, through commitOutputFolder,
 * settles the folder at a job's start. browse and commit both store the folder under outputFolder
 * of the row's section, so the edit and the settings file agree.
 */
#include "app/output_row.h"

#include "app/folder_opener.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/settings_keys.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace yz {

QString commitOutputFolder(QLineEdit *edit, const QString &section) {
    // Example: an edit holding only spaces trims to empty and falls back to the default output
    // folder.
    QString folder = edit->text().trimmed();
    if (folder.isEmpty())
        folder = defaultOutputFolder();
    // The folder is made before it is stored; whether making it worked is not checked here.
    ensureFolder(folder);
    // The edit then shows exactly the folder the job will use, trimmed or defaulted.
    edit->setText(folder);
    writeSetting(settingKeys::outputFolder(section), folder);
    return folder;
}

QString pickFolderWithDialog(QWidget *parent, const QString &initialFolder, const QString &title) {
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, title, initialFolder, QFileDialog::ShowDirsOnly);
    // A cancelled dialog gives empty text, which stays empty and tells browse to change nothing.
    return QDir::toNativeSeparators(chosen);
}

OutputRow::OutputRow(const QString &section, const QString &dialogTitle, const FormNames &names,
                     QWidget *parent)
    : QWidget(parent), folderEdit(new QLineEdit(QStringLiteral("*"), this)),
      browseButton(new QPushButton(tr("浏览"), this)), openButton(new QPushButton(tr("打开文件夹"), this)),
      m_section(section), m_dialogTitle(dialogTitle) {
    folderEdit->setObjectName(names.edit);
    browseButton->setObjectName(names.browse);
    openButton->setObjectName(names.open);
    browseButton->setAutoDefault(false);
    openButton->setAutoDefault(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(folderEdit, 1);
    layout->addWidget(browseButton);
    layout->addWidget(openButton);

    // window() is looked up at each call, so the dialog belongs to whichever top window holds the
    // row at that moment.
    m_picker = [this](const QString &initial, const QString &title) {
        return pickFolderWithDialog(window(), initial, title);
    };
    m_opener = [this](const QString &folder) { openFolderOrShowPath(window(), folder); };

    connect(browseButton, &QPushButton::clicked, this, &OutputRow::browse);
    connect(openButton, &QPushButton::clicked, this, &OutputRow::openFolder);
}

void OutputRow::restore() {
    const QString folder = readSetting(settingKeys::outputFolder(m_section));
    // A folder that cannot be made is still shown; the job writing into it reports the failure.
    ensureFolder(folder);
    folderEdit->setText(folder);
}

QString OutputRow::folder() const {
    return folderEdit->text();
}

QString OutputRow::commit() {
    return commitOutputFolder(folderEdit, m_section);
}

void OutputRow::browse() {
    // Sent before the dialog opens, even when the dialog is then cancelled.
    Q_EMIT browseStarted();
    // Without a picker, browse does nothing beyond sending the signal.
    const QString chosen = m_picker ? m_picker(folderEdit->text(), m_dialogTitle).trimmed() : QString();
    if (chosen.isEmpty())
        return;
    folderEdit->setText(chosen);
    writeSetting(settingKeys::outputFolder(m_section), folderEdit->text());
}

void OutputRow::openFolder() {
    // Without an opener the command does nothing.
    if (m_opener)
        m_opener(folderEdit->text());
}

} // namespace yz
