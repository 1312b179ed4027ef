#pragma once

#include "jobs/clip/clip_options.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace yz {

class SettingsFile;

/// One key of the clip page's settings section and the option it holds. The key's letter
/// names the kind of control and its number the control's form number: "x" + N is check
/// box 选择框N ("y" or "n"), "y" + N edit box 编辑框N, "z" + N combo box 组合框N, "ys" the colour
/// picker 颜色选择器1 (decimal, red in the lowest byte).
struct ClipSetting {
    QString key;
    QString defaultValue;
    std::variant<bool ClipOptions::*, QString ClipOptions::*, quint32 ClipOptions::*> field;

    /// The form name of the control that shows this option ("选择框4", "编辑框6", …).
    QString formName() const;
    /// The option's value as it is written to the file.
    QString valueIn(const ClipOptions &options) const;
    /// Reads a value from the file into the option, with the rules of the page's loading:
    /// a check box is checked only by exactly "y"; a fixed-list combo takes the first entry
    /// beginning with the value (case ignored) and keeps its option when none does; the
    /// colour takes the number, or the default when the text is no colour value.
    void applyTo(ClipOptions &options, const QString &value) const;
};

/// The settings section of the clip page.
QString clipSettingsSection();

/// The 47 clip settings in the order they are written: the 46 of the page's edits, then
/// x25, the one-pass choice.
const QList<ClipSetting> &clipSettings();

/// The keys in the order the page reads them at start-up (all but z1, which waits for the
/// font list).
const QStringList &clipLoadOrder();

/// The setting of a key, or nullptr.
const ClipSetting *findClipSetting(const QString &key);

/// The fixed entries of a combo's list by key (z2 … z8); empty for z1 and other keys. z2's
/// list only suggests: its text may be anything.
QStringList clipChoices(const QString &key);

/// Whether a combo takes only its list's entries, chosen by prefix when loaded.
bool isFixedChoice(const QString &key);

/// The clip options as the settings file holds them; format, folder and dryRun keep their
/// defaults, fontFile stays empty (the font list resolves fontEntry).
ClipOptions readClipOptions(const SettingsFile &settings);

/// Writes all 47 keys in their order, in one rewrite of the file.
bool writeClipOptions(const SettingsFile &settings, const ClipOptions &options);

} // namespace yz
