#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Finding the video files in a folder tree. Entries of a folder are taken in name order
// (case folded, ties broken case-sensitively) so a scan gives the same order on every
// file system. Folders whose names begin with a dot are neither listed nor entered.
// Links to folders are followed, but every physical folder is visited once, so a tree
// whose links point back into itself still ends. A folder that cannot be read (no
// access, vanished meanwhile) contributes nothing. Every function returns early, with
// what it has so far, once *stop becomes true.
namespace yz {

/// The extensions of the files a scan takes for videos, with their dots, in lower case: the
/// containers the jobs write first, then the others cameras, phones, discs and the web use.
const QStringList &videoExtensions();

/// True when the name's extension is one of videoExtensions(), in any case (".MP4" counts),
/// and the name does not start with a dot (hidden files, unfinished outputs).
bool isVideoFile(const QString &name);

/// What a scan passed over: files that are not hidden and not videos by their extension.
struct ScanTally {
    int skipped = 0;
};

/// True when the folder holds at least one subfolder.
bool hasSubfolder(const QString &folder);

/// Full paths of all subfolders at any depth: a folder's direct subfolders together,
/// then, depth first, those below the first of them, then those below the second, ...
/// A subfolder that is `leaveOut` (a run's own output folder), with all below it, is left out.
QStringList collectSubfolders(const QString &folder, const std::atomic_bool *stop = nullptr,
                              const QString &leaveOut = QString());

/// Full paths of the video files directly in the folder, in name order. The other files
/// that are not hidden are counted in `tally`.
QStringList videoFilesIn(const QString &folder, ScanTally *tally = nullptr);

/// Calls found(path) for every video file of the tree, in scan order: the files of each
/// folder of collectSubfolders in turn, then the chosen folder's own files last. The files
/// passed over are counted in `tally`.
void scanVideoFiles(const QString &folder, const std::function<void(const QString &)> &found,
                    const std::atomic_bool *stop = nullptr, const QString &leaveOut = QString(),
                    ScanTally *tally = nullptr);

/// All video files of the tree in scan order (see scanVideoFiles).
QStringList findVideoFiles(const QString &folder, const std::atomic_bool *stop = nullptr,
                           const QString &leaveOut = QString(), ScanTally *tally = nullptr);

} // namespace yz
