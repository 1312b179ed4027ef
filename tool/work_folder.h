#pragma once

#include <QString>

// The jobs' work folders under the run directory (v_temp1 and v_temp2 of merging, v_tempx
// of clipping): made at a run's start, emptied of files left by a run that was cut off,
// removed with everything in them at the end.
namespace yz {

/// runDirectory() + "/" + name + "/" (the folder is not made here).
QString workFolder(const QString &name);

/// Deletes every file directly inside the folder (to the desktop's trash where there is one,
/// as left-over files of a cut-off run may still be wanted); subfolders are not entered.
/// Refuses an empty path, a root and a folder that does not exist. Returns whether the
/// folder holds no file afterwards.
bool emptyWorkFolder(const QString &folder);

/// Removes the folder with everything in it. Refuses an empty path and a root.
bool removeWorkFolder(const QString &folder);

} // namespace yz
