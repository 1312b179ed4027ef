/*
 * Builds the SettingKey triples of section, key and default that the header declares, and reads or
 * writes them through a fresh SettingsFile::standard() on each call, so every read goes to the
 * file on disk. sideBySideSetting adds parsing and bounds on top of readSetting.
 */
#include "tool/settings_keys.h"

#include "tool/processors.h"
#include "tool/run_directory.h"
#include "tool/settings_file.h"

#include <algorithm>

namespace yz {

SettingKey settingKeys::outputFolder(const QString &section) {
    return {section, QStringLiteral("保存位置"), defaultOutputFolder()};
}

SettingKey settingKeys::convertSaveMode() {
    return {settingSections::Convert, QStringLiteral("保存方式"), QStringLiteral("b")};
}

SettingKey settingKeys::listOpenFolder(int listNumber, const QString &defaultValue) {
    // The key is 打开位置 followed by the list number, so list 3 reads and writes 打开位置3.
    return {settingSections::Lists, QStringLiteral("打开位置%1").arg(listNumber), defaultValue};
}

SettingKey settingKeys::downloadUrl() {
#ifdef Q_OS_WIN
    const QString installer = QStringLiteral("https://yanzhou.example.com/video_setup.exe");
#else
    const QString installer = QStringLiteral("https://yanzhou.example.com/video_setup.sh");
#endif
    return {settingSections::Program, QStringLiteral("下载地址"), installer};
}

SettingKey settingKeys::homepage() {
    return {settingSections::Program, QStringLiteral("官网地址"),
            QStringLiteral("https://yanzhou.example.com/")};
}

SettingKey settingKeys::language() {
    return {settingSections::Program, QStringLiteral("界面语言"), QString()};
}

SettingKey settingKeys::sideBySide() {
    return {settingSections::Program, QStringLiteral("同时处理"), QStringLiteral("1")};
}

SettingKey settingKeys::convertDeleteUnasked() {
    return {settingSections::Convert, QStringLiteral("删除原视频不再提示"), QStringLiteral("0")};
}

int sideBySideSetting() {
    bool ok = false;
    // Text that is not a whole number, such as an empty value or "two", gives 1; a number is
    // clamped, so 0 gives 1 and a value above usableProcessors() gives usableProcessors().
    const int value = readSetting(settingKeys::sideBySide()).trimmed().toInt(&ok);
    return ok ? std::clamp(value, 1, usableProcessors()) : 1;
}

QString readSetting(const SettingKey &key) {
    return SettingsFile::standard().read(key.section, key.key, key.defaultValue);
}

bool writeSetting(const SettingKey &key, const QString &value) {
    return SettingsFile::standard().write(key.section, key.key, value);
}

} // namespace yz
