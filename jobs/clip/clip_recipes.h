#pragma once

#include "jobs/clip/clip_options.h"

#include <QString>
#include <QStringList>

#include <optional>

// Clip recipes: named sets of the clip page's options. Each is kept in the settings file in a
// section of its own, "剪辑配方:" + its name, under the same keys as the page's own section
// (x4, y4 … x25), so a recipe reads exactly as the page's options do. A recipe exported to a
// file is a small INI file holding that one section, and loads on any machine.
namespace yz {

class SettingsFile;

namespace clipRecipes {

/// The settings section of the recipe `name`.
QString sectionOf(const QString &name);

/// Why `name` cannot name a recipe (empty, longer than 60 characters, a line break or a square
/// bracket in it); empty when it can. Names are compared without regard to case.
QString nameProblem(const QString &name);

/// The saved recipes' names, in the order they were first saved.
QStringList names(const SettingsFile &settings);

/// Whether a recipe of that name is saved (case ignored).
bool exists(const SettingsFile &settings, const QString &name);

/// Saves the options' page keys (everything but the format, the folder and how a run goes)
/// as the recipe `name`, replacing one of that name. Returns whether it reached the disk.
bool save(const SettingsFile &settings, const QString &name, const ClipOptions &options);

/// The recipe's options read by the page's rules (a missing key gives its default); the format,
/// the folder, the font file and how a run goes keep their defaults. None when no recipe has
/// that name.
std::optional<ClipOptions> load(const SettingsFile &settings, const QString &name);

/// Renames a recipe; false when there is none of the old name, the new one is taken by
/// another recipe or is no name (see nameProblem), or the file cannot be written.
bool rename(const SettingsFile &settings, const QString &from, const QString &to);

/// Deletes a recipe. Returns whether none of that name is left.
bool remove(const SettingsFile &settings, const QString &name);

/// Writes the recipe to `file` (replacing the file) as an INI file of its one section.
bool exportTo(const QString &file, const QString &name, const ClipOptions &options);

/// A recipe read from a file.
struct Imported {
    QString name;
    ClipOptions options;
    QString problem; ///< why the file holds no recipe; empty when it does
};

/// Reads the first recipe section of an INI file; a settings file without one gives its clip
/// page section, named after the file. A missing file, or one without either, says so.
Imported importFrom(const QString &file);

/// Puts the recipe's page options over `target`, keeping the target's format, folder and the
/// way its run goes (dry run, skip, workers). The font file is cleared: the recipe names its
/// font by entry, which the font list resolves.
void apply(const ClipOptions &recipe, ClipOptions &target);

} // namespace clipRecipes

} // namespace yz
