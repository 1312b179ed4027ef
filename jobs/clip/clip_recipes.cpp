/*
 * Stores, lists, renames and swaps named sets of clip options, each kept as a settings section
 * whose name is a fixed prefix plus the recipe's name. Options cross to and from a section's
 * key/value pairs only through clipSettings(): toValues writes every setting's key with its text,
 * and fromValues starts from a default-constructed ClipOptions and applies each setting whose key
 * it finds. nameProblem gates save, rename and export. Lookups list the sections and compare names
 * without regard to case, so names differing only in case count as one recipe.
 */
#include "jobs/clip/clip_recipes.h"

#include "jobs/clip/clip_settings.h"
#include "tool/path_helpers.h"
#include "tool/settings_file.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace yz::clipRecipes {

namespace {

const QString kPrefix = QStringLiteral("剪辑配方:");
constexpr int kLongestName = 60;

QString tr(const char *text) {
    return QCoreApplication::translate("yz::ClipRecipes", text);
}

// The recipe's name when the section holds one, else an empty text.
QString recipeName(const QString &section) {
    // The prefix test ignores case and the rest is trimmed, so a section holding only the prefix
    // gives an empty name and names() skips it.
    return section.startsWith(kPrefix, Qt::CaseInsensitive) ? section.mid(kPrefix.size()).trimmed()
                                                            : QString();
}

// For each setting the first pair with a matching key (case ignored) wins and later duplicates are
// ignored; a setting with no pair keeps what a default-constructed ClipOptions holds.
ClipOptions fromValues(const QList<QPair<QString, QString>> &values) {
    ClipOptions options;
    for (const ClipSetting &setting : clipSettings()) {
        for (const auto &[key, value] : values) {
            if (key.compare(setting.key, Qt::CaseInsensitive) == 0) {
                setting.applyTo(options, value);
                break;
            }
        }
    }
    return options;
}

QList<QPair<QString, QString>> toValues(const ClipOptions &options) {
    QList<QPair<QString, QString>> values;
    for (const ClipSetting &setting : clipSettings())
        values.append({setting.key, setting.valueIn(options)});
    return values;
}

} // namespace

QString sectionOf(const QString &name) {
    // The name is trimmed here too, so " a " and "a" address the same section.
    return kPrefix + name.trimmed();
}

QString nameProblem(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return tr("配方名称不能为空。");
    // QString size counts UTF-16 units, so a character outside the basic plane counts as two
    // toward the 60.
    if (trimmed.size() > kLongestName)
        return tr("配方名称不能超过 %1 个字。").arg(kLongestName);
    for (const QChar c : trimmed) {
        // These would break the INI section header the name is written into.
        if (c == u'[' || c == u']' || c == u'\r' || c == u'\n')
            return tr("配方名称不能含有方括号或换行。");
    }
    return {};
}

QStringList names(const SettingsFile &settings) {
    QStringList found;
    for (const QString &section : settings.sectionNames()) {
        const QString name = recipeName(section);
        if (!name.isEmpty())
            found.append(name);
    }
    return found;
}

bool exists(const SettingsFile &settings, const QString &name) {
    return names(settings).contains(name.trimmed(), Qt::CaseInsensitive);
}

bool save(const SettingsFile &settings, const QString &name, const ClipOptions &options) {
    // A name with a problem fails before the file is touched.
    if (!nameProblem(name).isEmpty())
        return false;
    // A recipe of that name is replaced whole, so no key of the old one lingers; in one write,
    // so a write that fails leaves the old recipe as it was.
    return settings.replaceSection(sectionOf(name), toValues(options));
}

std::optional<ClipOptions> load(const SettingsFile &settings, const QString &name) {
    if (!exists(settings, name))
        return std::nullopt;
    return fromValues(settings.readSection(sectionOf(name)));
}

bool rename(const SettingsFile &settings, const QString &from, const QString &to) {
    if (!nameProblem(to).isEmpty() || !exists(settings, from))
        return false;
    // Renaming "Night" to "night" passes: the only recipe of that name is the one being renamed.
    if (from.trimmed().compare(to.trimmed(), Qt::CaseInsensitive) != 0 && exists(settings, to))
        return false;
    return settings.renameSection(sectionOf(from), sectionOf(to));
}

bool remove(const SettingsFile &settings, const QString &name) {
    return settings.removeSection(sectionOf(name));
}

bool exportTo(const QString &file, const QString &name, const ClipOptions &options) {
    if (!nameProblem(name).isEmpty())
        return false;
    return SettingsFile::writeSectionFile(file, sectionOf(name), toValues(options));
}

Imported importFrom(const QString &file) {
    Imported imported;
    if (!QFileInfo(file).isFile()) {
        imported.problem = tr("配方文件“%1”不存在。").arg(file);
        return imported;
    }
    const SettingsFile source(file);
    const QStringList sections = source.sectionNames();
    for (const QString &section : sections) {
        const QString name = recipeName(section);
        // The first section whose name passes nameProblem wins; prefixed sections with bad names,
        // such as one of 61 characters, are skipped.
        if (!name.isEmpty() && nameProblem(name).isEmpty()) {
            imported.name = name;
            imported.options = fromValues(source.readSection(section));
            return imported;
        }
    }
    // A whole settings file of another machine: its clip page's options.
    if (sections.contains(clipSettingsSection(), Qt::CaseInsensitive)) {
        // The file's title, cut to 60 characters and trimmed; if it still has a problem (empty, a
        // bracket), this falls through to the failure below.
        imported.name = fileTitle(file).left(kLongestName).trimmed();
        imported.options = fromValues(source.readSection(clipSettingsSection()));
        if (nameProblem(imported.name).isEmpty())
            return imported;
    }
    // The fallback may have set a name before failing its check, so it is cleared to leave only
    // the problem.
    imported.name.clear();
    imported.problem = tr("文件“%1”里没有剪辑配方。").arg(file);
    return imported;
}

void apply(const ClipOptions &recipe, ClipOptions &target) {
    // Each value passes through its text form and applyTo, so a fixed-choice value the list does
    // not pick leaves the target's own value; members outside clipSettings() are untouched.
    for (const ClipSetting &setting : clipSettings())
        setting.applyTo(target, setting.valueIn(recipe));
    target.fontFile.clear();
}

} // namespace yz::clipRecipes
