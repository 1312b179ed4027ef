#include "app/folder_opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>

namespace yz {

namespace {

DesktopFolderOpener &desktopOpener() {
    static DesktopFolderOpener opener = [](const QString &folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return opener;
}

} // namespace

void setDesktopFolderOpener(DesktopFolderOpener opener) {
    desktopOpener() = std::move(opener);
}

QString folderPathMessage(const QString &folder) {
    return QCoreApplication::translate("FolderOpener", "没有可以打开文件夹的程序。文件夹位于：\n%1")
        .arg(QDir::toNativeSeparators(folder));
}

void openFolderOrShowPath(QWidget *parent, const QString &folder) {
    if (folder.trimmed().isEmpty())
        return;
    if (desktopOpener() && desktopOpener()(folder))
        return;
    auto *box =
        new QMessageBox(QMessageBox::Information, QCoreApplication::translate("FolderOpener", "友情提示："),
                        folderPathMessage(folder), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("folderPathMessage"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace yz
