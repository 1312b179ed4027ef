#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace yz {

/// The program's INI file, read and written one value at a time: nothing is cached, so
/// every read sees the last write. Text is UTF-8 and stays readable in an editor.
/// Every write rewrites the whole file through a temporary file renamed over the old
/// one, so a crash or a full disk never leaves half a file; writes from several threads
/// are serialised and lose nothing. A missing, empty, binary or malformed file reads as
/// defaults; a file that cannot be written is left as it is.
class SettingsFile final {
public:
    explicit SettingsFile(QString path);

    /// The process-wide settings file at settingsPath().
    static SettingsFile standard();

    const QString &path() const { return m_path; }

    QString read(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    /// Returns whether the value reached the disk.
    bool write(const QString &section, const QString &key, const QString &value) const;
    /// Writes many values of one section in a single rewrite of the file. Keys already there
    /// keep their place; new ones are appended in the order given. Returns whether the
    /// values reached the disk.
    bool writeAll(const QString &section, const QList<QPair<QString, QString>> &values) const;

    /// The names of the file's sections, in the file's order.
    QStringList sectionNames() const;
    /// Every key and value of a section, in the file's order; empty when there is no such section.
    QList<QPair<QString, QString>> readSection(const QString &section) const;
    /// Puts `values` in the place of a section's keys, in one rewrite of the file: no key of
    /// the section's old values lingers, and the section keeps its place (a new one comes
    /// last). Returns whether it reached the disk; when it did not, the file is as it was.
    bool replaceSection(const QString &section, const QList<QPair<QString, QString>> &values) const;
    /// Writes a file at `path` that holds this one section and nothing else, as the settings
    /// file writes it, replacing a file there in one rename. Returns whether it reached the disk.
    static bool writeSectionFile(const QString &path, const QString &section,
                                 const QList<QPair<QString, QString>> &values);
    /// Removes a section with all its keys. Returns whether the file holds none of that name
    /// afterwards.
    bool removeSection(const QString &section) const;
    /// Gives a section another name, in its place; a section that had the new name already is
    /// replaced. Returns whether it reached the disk (false when there is no section `from`).
    bool renameSection(const QString &from, const QString &to) const;

private:
    QString m_path;
};

} // namespace yz
