#pragma once

#include <QByteArray>
#include <QString>

// File names that are not valid text in the system's encoding (on Linux: bytes that are not
// UTF-8). Qt turns such a name into text with replacement characters, which names no file.
// The program lists the file under that text and, wherever a tool or a check opens it, goes
// through a link with a valid name, in a private folder of this run, to the original bytes.
namespace yz {

/// The path as text for the raw bytes of a path: the decoded text when it stands for the same
/// bytes, else the text with replacement characters, which is remembered as standing for the
/// bytes. A relative path is taken from the current folder.
QString pathForBytes(const QByteArray &rawPath);

/// For a path that pathForBytes() gave for bytes that are not valid text: a link to the file,
/// made on first use in the run's private folder, whose name is the path's file name (with its
/// replacement characters, valid text). Any other path comes back unchanged.
QString openablePath(const QString &path);

/// True when the path stands for bytes that are not valid text.
bool hasRawName(const QString &path);

/// Removes the private folder of the links now (also done at the program's end).
void removeRawNameLinks();

/// Removes the private folders of links that runs of this machine, now gone, left behind.
void removeAbandonedRawNameFolders();

} // namespace yz
