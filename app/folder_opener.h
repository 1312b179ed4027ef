#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace yz {

/// Hands a folder to the desktop's file manager. Where none takes it (a desktop without a
/// file manager, or no desktop at all), a message titled "友情提示：" shows the folder's path
/// instead, selectable, so the user can still go there.
void openFolderOrShowPath(QWidget *parent, const QString &folder);

/// The message shown when no file manager took the folder.
QString folderPathMessage(const QString &folder);

/// What openFolderOrShowPath tries first; replaceable for tests. Returns whether a program
/// took the folder.
using DesktopFolderOpener = std::function<bool(const QString &folder)>;
void setDesktopFolderOpener(DesktopFolderOpener opener);

} // namespace yz
