#pragma once

#include <QStringList>

namespace yz {

class MainWindow;

/// What a later start of the program asks of the running window: show it (also from the
/// tray or minimised), raise it, and add the given paths to the conversion list (files as
/// rows, folders scanned; paths that do not exist are left out). With paths, the
/// conversion page becomes current.
void bringForward(MainWindow &window, const QStringList &paths);

} // namespace yz
