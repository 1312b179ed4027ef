#pragma once

#include <QSet>
#include <QString>

// Writing outputs without ever losing a file: targets that never name a source or another
// target of the run, the tool writing under a temporary name, and the result put in place
// only once it has been verified.
namespace yz {

/// Paths a job must not write to. A path is in the set when its text names the same place
/// as one added, or when it is an existing file that one added reaches through a link.
/// Adding a path looks at the disk once; a look-up once more, whatever the set's size.
class PathSet {
public:
    void insert(const QString &path);
    bool contains(const QString &path) const;

private:
    QSet<QString> m_places; // normalised texts
    QSet<QString> m_files;  // canonical paths of the ones that exist
};

/// `wanted`, or while that path is in `taken` or an existing file, the same path with "_new"
/// appended to its name (before the extension), as often as needed.
QString uniqueTarget(const QString &wanted, const PathSet &taken);

/// A name in the target's folder, not yet in use, that keeps the target's extension (the tool
/// picks the container from it) and starts with a dot, so that no folder scan lists it as a
/// video: ".TITLE.part-HOST-PID-N.EXT". The host and the process id keep two machines writing
/// to one shared folder apart and tell a later run whose output it is; the title is shortened
/// until the name fits in 255 bytes. The tool writes there; the file replaces the target only
/// once it has been verified. The first call for a folder removes the unfinished outputs that
/// runs of this machine which are gone left in it.
QString temporaryOutput(const QString &target);

/// "HOST-PID" of this program run (the host name reduced to letters, digits, '.', '-' and '_').
QString runTag();
/// True when the run of a tag is of this machine and has ended (another machine's run cannot
/// be looked at and counts as alive).
bool runIsGone(const QString &tag);

/// True when both paths name the same file (links resolved when the files exist).
bool samePath(const QString &a, const QString &b);

/// Puts `from` in the place of `to` in one step, replacing a file already there.
bool replaceFile(const QString &from, const QString &to);

/// Whether a finished output may take its target's place: a non-empty file.
bool outputWritten(const QString &path);

} // namespace yz
