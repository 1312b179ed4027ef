/*
 * Shows, raises and activates the main window, then sorts the given paths into existing folders
 * and files as absolute paths and hands them to page 0's list commands.
 */
#include "app/window_activation.h"

#include "app/list_commands.h"
#include "app/main_window.h"

#include <QFileInfo>

namespace yz {

void bringForward(MainWindow &window, const QStringList &paths) {
    // showNormal restores a minimised window.
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();

    QStringList files;
    QStringList folders;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            folders << info.absoluteFilePath();
        else if (info.isFile())
            files << info.absoluteFilePath();
    }
    // With nothing to add, the current page is left as it is.
    if (files.isEmpty() && folders.isEmpty())
        return;
    window.showPage(0);
    window.listCommands(0)->addDropped(files, folders);
}

} // namespace yz
