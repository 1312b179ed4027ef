#pragma once

#include <QString>

// Every value the program keeps in its settings file, by section, key and default, so that
// each reader and writer names a value the same way. The clip options' keys form their own
// table beside the clip job.
namespace yz {

struct SettingKey {
    QString section;
    QString key;
    QString defaultValue;
};

namespace settingSections {
inline const QString Convert = QStringLiteral("批量转换视频");
inline const QString Merge = QStringLiteral("批量合并视频");
inline const QString Clip = QStringLiteral("批量剪辑视频");
/// The remembered folders of the four lists' file dialogs.
inline const QString Lists = QStringLiteral("原视频");
inline const QString Program = QStringLiteral("程序");
} // namespace settingSections

namespace settingKeys {
/// A page's output folder, "保存位置" of the page's section; default: the run directory's 新媒体.
SettingKey outputFolder(const QString &section);
/// The conversion page's save mode: "a" beside the sources, "b" into the chosen folder.
SettingKey convertSaveMode();
/// The folder list `listNumber` (1 conversion, 2 and 3 merge, 4 clip) last added files
/// from, "打开位置N"; its default is given by the caller (lists 2-4 fall back to list 1's).
SettingKey listOpenFolder(int listNumber, const QString &defaultValue);
/// Where the tool's installer is downloaded from.
SettingKey downloadUrl();
/// The homepage opened by the tray menu.
SettingKey homepage();
/// The window's language, "zh" or "en"; empty (the default) follows the system's locale.
SettingKey language();
/// How many items the window's jobs make at once, "同时处理" of the program's section: "1".
SettingKey sideBySide();
/// Whether a conversion that deletes its sources starts without asking first, "删除原视频不再提示"
/// of the conversion section: "1" once the user said so, else "0".
SettingKey convertDeleteUnasked();
} // namespace settingKeys

/// The number the window's jobs make at once, as the settings file holds it, kept to 1 ..
/// the processor count.
int sideBySideSetting();

/// The key's value in the standard settings file, its default when missing.
QString readSetting(const SettingKey &key);
/// Writes the value to the standard settings file; returns whether it reached the disk.
bool writeSetting(const SettingKey &key, const QString &value);

} // namespace yz
