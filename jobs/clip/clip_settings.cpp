/*
 * Describes the clip page's saved options as one table of ClipSetting entries, each holding a key,
 * the text of its default and a member pointer into ClipOptions of type bool, QString or quint32.
 * valueIn turns a member into its stored text and applyTo reads text back into it, and
 * readClipOptions and writeClipOptions run them over the clip section in table order. For keys
 * that isFixedChoice marks, clipChoices supplies the allowed entries and applyTo keeps a stored
 * text only when it picks one of them. The table is built once and shared by reference.
 */
#include "jobs/clip/clip_settings.h"

#include "tool/path_helpers.h"
#include "tool/settings_file.h"
#include "tool/settings_keys.h"

namespace yz {

namespace {

using O = ClipOptions;

QList<ClipSetting> makeSettings() {
    // The member pointer's type is deduced per call and picks the alternative of the field
    // variant.
    const auto s = [](const char *key, const char *value, auto field) {
        return ClipSetting{QString::fromUtf8(key), QString::fromUtf8(value), field};
    };
    // The order in which they are written; readers find them by key.
    return {
        s("x4", "n", &O::trimHead),       s("y4", "3", &O::headSeconds),   s("x5", "n", &O::trimTail),
        s("y5", "2", &O::tailSeconds),    s("x20", "n", &O::frameRate),    s("y12", "25", &O::fps),
        s("x14", "n", &O::sharpen),       s("x15", "n", &O::removeColour), s("x10", "n", &O::removeSound),
        s("x11", "n", &O::flickerHalo),   s("x6", "n", &O::hflip),         s("x7", "n", &O::vflip),
        s("x8", "n", &O::rotateCw),       s("x9", "n", &O::rotateCcw),     s("x12", "n", &O::fadeIn),
        s("x13", "n", &O::colourCycle),   s("x19", "n", &O::halo),         s("x16", "n", &O::subtitle),
        s("y6", "", &O::subtitleText),    s("z1", "黑体", &O::fontEntry),  s("z2", "35", &O::fontSize),
        s("z3", "向左", &O::direction),   s("z4", "0", &O::shadow),        s("z5", "2", &O::speed),
        s("ys", "65535", &O::colour),     s("y11", "30", &O::bottom),      s("x17", "n", &O::mergeAudio),
        s("y7", "", &O::audioPath),       s("x18", "n", &O::watermark),    s("y8", "", &O::watermarkPath),
        s("y9", "10", &O::watermarkX),    s("y10", "10", &O::watermarkY),  s("x21", "n", &O::delogo),
        s("y13", "10", &O::delogoX),      s("y14", "10", &O::delogoY),     s("y15", "100", &O::delogoWidth),
        s("y16", "50", &O::delogoHeight), s("x22", "n", &O::resize),       s("y17", "1280", &O::width),
        s("y18", "720", &O::height),      s("z6", "1:1", &O::ratio),       s("x23", "n", &O::blurBorder),
        s("z8", "90%", &O::blurPercent),  s("x24", "n", &O::topBottom),    s("y25", "", &O::topImage),
        s("y26", "", &O::bottomImage),    s("x25", "n", &O::onePass),
    };
}

// Both ends are included and the step's sign sets the direction: numbers(95, 50, -5, "%") gives
// "95%", "90%" … "50%", ten entries.
QStringList numbers(int from, int to, int step, const QString &suffix = QString()) {
    QStringList list;
    for (int n = from; step > 0 ? n <= to : n >= to; n += step)
        list << QString::number(n) + suffix;
    return list;
}

} // namespace

QString ClipSetting::formName() const {
    // The one key whose name does not follow the letter rule.
    if (key == QLatin1String("ys"))
        return QStringLiteral("颜色选择器1");
    const QString number = key.mid(1);
    // The first letter picks the control prefix and the rest of the key is appended, so "x14" gets
    // the check-box prefix and "14"; every key not starting with x or y, the z keys, takes the
    // combo-box prefix.
    switch (key.at(0).unicode()) {
    case u'x':
        return QStringLiteral("选择框") + number;
    case u'y':
        return QStringLiteral("编辑框") + number;
    default:
        return QStringLiteral("组合框") + number;
    }
}

QString ClipSetting::valueIn(const ClipOptions &options) const {
    if (const auto *flag = std::get_if<bool O::*>(&field))
        return options.**flag ? QStringLiteral("y") : QStringLiteral("n");
    if (const auto *text = std::get_if<QString O::*>(&field))
        return options.**text;
    return QString::number(options.*std::get<quint32 O::*>(field));
}

void ClipSetting::applyTo(ClipOptions &options, const QString &value) const {
    if (const auto *flag = std::get_if<bool O::*>(&field)) {
        // Only an exact "y" reads true; "Y" or "yes" reads false.
        options.**flag = value == QLatin1String("y");
    } else if (const auto *text = std::get_if<QString O::*>(&field)) {
        if (!isFixedChoice(key)) {
            options.**text = value;
            return;
        }
        const QStringList entries = clipChoices(key);
        // A value no entry matches leaves the member as it was: a default in readClipOptions, the
        // target's own value in recipe apply.
        const int index = indexStartingWith(entries, value);
        if (index >= 0)
            options.**text = entries.at(index);
    } else {
        // A colour value has three bytes; anything else is no colour and reads as the default.
        bool ok = false;
        // "65535" stays 65535; "16777216", "-1" or a non-number exceed the three bytes and give
        // defaultValue.toUInt().
        const qlonglong number = value.trimmed().toLongLong(&ok);
        options.*std::get<quint32 O::*>(field) =
            ok && number >= 0 && number <= 0xFFFFFF ? quint32(number) : defaultValue.toUInt();
    }
}

QString clipSettingsSection() {
    return settingSections::Clip;
}

const QList<ClipSetting> &clipSettings() {
    // A function-local static is initialised once, even with several threads, so pointers from
    // findClipSetting stay valid for the program's life.
    static const QList<ClipSetting> settings = makeSettings();
    return settings;
}

const QStringList &clipLoadOrder() {
    // Holds every key of the table but z1, in an order of its own.
    static const QStringList order =
        QStringLiteral("x4 y4 x5 y5 x20 y12 x14 x15 x10 x11 x6 x7 x8 x9 x12 x13 x19 "
                       "x16 y6 y11 z2 ys z3 z4 z5 x17 y7 x18 y8 y9 y10 x21 y13 y14 "
                       "y15 y16 x22 y17 y18 z6 x23 z8 x24 y25 y26 x25")
            .split(u' ');
    return order;
}

// Keys match exactly here, with case, unlike the recipes' lookups; an unknown key gives nullptr.
const ClipSetting *findClipSetting(const QString &key) {
    for (const ClipSetting &setting : clipSettings()) {
        if (setting.key == key)
            return &setting;
    }
    return nullptr;
}

QStringList clipChoices(const QString &key) {
    if (key == QLatin1String("z2"))
        return numbers(20, 60, 5);
    if (key == QLatin1String("z3"))
        return {QStringLiteral("向左"), QStringLiteral("向右")};
    if (key == QLatin1String("z4"))
        return numbers(-5, 5, 1);
    if (key == QLatin1String("z5"))
        return numbers(1, 10, 1);
    if (key == QLatin1String("z6"))
        return {QStringLiteral("1:1"), QStringLiteral("4:3"), QStringLiteral("3:4"), QStringLiteral("16:9")};
    if (key == QLatin1String("z8"))
        return numbers(95, 50, -5, QStringLiteral("%"));
    return {};
}

bool isFixedChoice(const QString &key) {
    // z1 and z2 stay free text, so a font size outside clipChoices' 20–60 list is still kept as
    // written.
    return key.startsWith(u'z') && key != QLatin1String("z1") && key != QLatin1String("z2");
}

ClipOptions readClipOptions(const SettingsFile &settings) {
    ClipOptions options;
    const QString section = clipSettingsSection();
    for (const ClipSetting &setting : clipSettings())
        setting.applyTo(options, settings.read(section, setting.key, setting.defaultValue));
    return options;
}

bool writeClipOptions(const SettingsFile &settings, const ClipOptions &options) {
    QList<QPair<QString, QString>> values;
    values.reserve(clipSettings().size());
    for (const ClipSetting &setting : clipSettings())
        values.append({setting.key, setting.valueIn(options)});
    return settings.writeAll(clipSettingsSection(), values);
}

} // namespace yz
