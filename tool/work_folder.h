#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The jobs' work folders under the run directory (v_temp1 and v_temp2 of merging, v_tempx
// of clipping): made at a run's start, emptied of files left by a run that was cut off,
// removed with everything in them at the end.
namespace yz {

/// runDirectory() + "/" + name + "/" (the folder is not made here).
QString workFolder(const QString &name);

/// Deletes every file directly inside the folder (work files are the program's own and are
/// never moved to the desktop's trash); subfolders are not entered. Refuses an empty path, a
/// root and a folder that does not exist. Returns whether the folder holds no file afterwards.
bool emptyWorkFolder(const QString &folder);

/// Removes the folder with everything in it. Refuses an empty path and a root.
bool removeWorkFolder(const QString &folder);

/// One run's hold on a work folder, so that two runs on one run directory (the window and the
/// command line, two command lines, two machines sharing the folder) never use the same work
/// files. The folder's lock is the file NAME.lock beside it (a QLockFile: host and process id).
/// A run that finds the lock held by a live run works in NAME-HOST-PID beside it, under a lock
/// of its own; a lone run keeps the folder's own name. Taking a folder also removes the
/// folders of runs that are gone (NAME-HOST-PID whose lock nobody holds).
class WorkFolderLease final {
public:
    WorkFolderLease();
    /// Gives the folder up (release()).
    ~WorkFolderLease();
    WorkFolderLease(const WorkFolderLease &) = delete;
    WorkFolderLease &operator=(const WorkFolderLease &) = delete;

    /// Holds a work folder for `name` and returns its path (ending in a separator; the folder
    /// itself is not made here). Where no lock can be written (a read-only run directory) the
    /// folder's own name is given without a lock.
    QString acquire(const QString &name);
    /// The folder held, empty when none.
    QString path() const { return m_path; }
    /// Removes the folder held with everything in it and gives up its lock.
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};

} // namespace yz
