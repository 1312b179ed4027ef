#pragma once

#include <QString>

namespace yz {

/// The folder every path of the program is built on (without a trailing separator):
/// the executable's folder when it is writable and not a system folder (an installed copy:
/// /usr/bin, the install prefix's bin), otherwise the per-user data folder
/// (~/.local/share/yanzhou), shared by the window and the command line. The environment variable
/// YANZHOU_RUN_DIR, or setRunDirectory(), puts it elsewhere (tests, portable set-ups).
QString runDirectory();
void setRunDirectory(const QString &folder);

/// Run directory + "/bin/ffmpeg" (".exe" on Windows): the program of every tool run.
QString toolPath();

/// Run directory + "/data/qvconfig.ini".
QString settingsPath();

/// The per-user data folder an installed copy runs in (~/.local/share/yanzhou).
QString perUserRunDirectory();

/// The default output folder of every page, named "新媒体" (its English name in the English
/// interface): in the user's Videos folder when the run directory is the per-user data folder
/// (an installed copy; that folder is hidden from file managers and dialogs), beside the
/// program otherwise (a portable copy).
QString defaultOutputFolder();

/// When no tool stands at toolPath() but an ffmpeg is on the PATH, links it there
/// (copies it where links are not possible). Returns whether toolPath() exists afterwards.
bool linkToolFromSystemPath();

} // namespace yz
