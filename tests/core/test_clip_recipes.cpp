// Clip recipes: named option sets kept in sections of their own beside the page's options;
// saved, loaded, renamed, deleted, exported and imported without losing a value; taken by the
// command line, with the options after --recipe replacing its values.

#include "jobs/clip/clip_recipes.h"
#include "jobs/clip/clip_settings.h"
#include "support/test_support.h"
#include "tool/run_directory.h"
#include "tool/settings_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;
using namespace yz::test;

namespace {

// A recipe that differs from the defaults in every kind of value.
ClipOptions portraitRecipe() {
    ClipOptions o;
    o.trimHead = true;
    o.headSeconds = QStringLiteral("1.5");
    o.rotateCw = true;
    o.subtitle = true;
    o.subtitleText = QStringLiteral("竖屏频道 [1] = ok");
    o.fontEntry = QStringLiteral("文泉驿微米黑(wqy-microhei)");
    o.fontSize = QStringLiteral("48");
    o.direction = QStringLiteral("向右");
    o.colour = 0x00FF80;
    o.watermark = true;
    o.watermarkPath = QStringLiteral("/logos/portrait.png");
    o.watermarkX = QStringLiteral("20");
    o.resize = true;
    o.width = QStringLiteral("720");
    o.height = QStringLiteral("1280");
    o.ratio = QStringLiteral("16:9");
    o.blurPercent = QStringLiteral("80%");
    o.onePass = true;
    return o;
}

// Every page key of the options as the settings write them.
QStringList values(const ClipOptions &options) {
    QStringList out;
    for (const ClipSetting &setting : clipSettings())
        out << setting.key + u'=' + setting.valueIn(options);
    return out;
}

} // namespace

class TestClipRecipes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsFile>(m_dir->filePath(QStringLiteral("qvconfig.ini")));
    }

    // Save, load, rename, delete: each keeps every value and leaves the page's own section and
    // the other recipes as they were.
    void keptByName() {
        const SettingsFile &s = *m_settings;
        QVERIFY(s.write(clipSettingsSection(), QStringLiteral("x6"), QStringLiteral("y")));
        const ClipOptions portrait = portraitRecipe();
        ClipOptions landscape;
        landscape.hflip = true;
        QVERIFY(clipRecipes::save(s, QStringLiteral("竖屏"), portrait));
        QVERIFY(clipRecipes::save(s, QStringLiteral("Landscape"), landscape));
        QCOMPARE(clipRecipes::names(s), QStringList({QStringLiteral("竖屏"), QStringLiteral("Landscape")}));
        QCOMPARE(values(*clipRecipes::load(s, QStringLiteral("竖屏"))), values(portrait));
        QCOMPARE(values(*clipRecipes::load(s, QStringLiteral("landscape"))),
                 values(landscape)); // case ignored
        QVERIFY(!clipRecipes::load(s, QStringLiteral("missing")));

        // Saving under a name again replaces that recipe whole.
        ClipOptions changed = landscape;
        changed.hflip = false;
        changed.vflip = true;
        QVERIFY(clipRecipes::save(s, QStringLiteral("Landscape"), changed));
        QCOMPARE(values(*clipRecipes::load(s, QStringLiteral("Landscape"))), values(changed));
        QCOMPARE(clipRecipes::names(s).size(), 2);
        // ... without a key of the old one left over, and in its place in the list.
        QVERIFY(s.write(clipRecipes::sectionOf(QStringLiteral("竖屏")), QStringLiteral("old"),
                        QStringLiteral("1")));
        QVERIFY(clipRecipes::save(s, QStringLiteral("竖屏"), portrait));
        QCOMPARE(s.read(clipRecipes::sectionOf(QStringLiteral("竖屏")), QStringLiteral("old")), QString());
        QCOMPARE(clipRecipes::names(s), QStringList({QStringLiteral("竖屏"), QStringLiteral("Landscape")}));

        QVERIFY(!clipRecipes::rename(s, QStringLiteral("竖屏"), QStringLiteral("landscape"))); // taken
        QVERIFY(!clipRecipes::rename(s, QStringLiteral("竖屏"), QStringLiteral("a [b]")));     // no name
        QVERIFY(clipRecipes::rename(s, QStringLiteral("竖屏"), QStringLiteral("竖屏 v2")));
        QCOMPARE(clipRecipes::names(s),
                 QStringList({QStringLiteral("竖屏 v2"), QStringLiteral("Landscape")}));
        QCOMPARE(values(*clipRecipes::load(s, QStringLiteral("竖屏 v2"))), values(portrait));

        QVERIFY(clipRecipes::remove(s, QStringLiteral("Landscape")));
        QCOMPARE(clipRecipes::names(s), QStringList{QStringLiteral("竖屏 v2")});
        QCOMPARE(s.read(clipSettingsSection(), QStringLiteral("x6")), QStringLiteral("y"));
    }

    // An exported recipe is one INI section with the page's keys; imported elsewhere it gives the
    // same options. A whole settings file imports its page options; other files say why not.
    void exportAndImport() {
        const QString file = m_dir->filePath(QStringLiteral("portrait.ini"));
        QVERIFY(clipRecipes::exportTo(file, QStringLiteral("竖屏"), portraitRecipe()));
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = text.readAll().split('\n');
        QCOMPARE(QString::fromUtf8(lines.first()), QStringLiteral("[剪辑配方:竖屏]"));
        QVERIFY(lines.contains("x8=y"));
        QVERIFY(lines.contains("z3=\xe5\x90\x91\xe5\x8f\xb3")); // 向右, as UTF-8

        const clipRecipes::Imported imported = clipRecipes::importFrom(file);
        QVERIFY2(imported.problem.isEmpty(), qPrintable(imported.problem));
        QCOMPARE(imported.name, QStringLiteral("竖屏"));
        QCOMPARE(values(imported.options), values(portraitRecipe()));

        // Another machine's settings file: its clip page's options, named after the file.
        const QString other = m_dir->filePath(QStringLiteral("office.ini"));
        QVERIFY(writeClipOptions(SettingsFile(other), portraitRecipe()));
        const clipRecipes::Imported fromSettings = clipRecipes::importFrom(other);
        QCOMPARE(fromSettings.name, QStringLiteral("office"));
        QCOMPARE(values(fromSettings.options), values(portraitRecipe()));

        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("notes.ini")), "[别的]\na=1\n"));
        QVERIFY(!clipRecipes::importFrom(m_dir->filePath(QStringLiteral("notes.ini"))).problem.isEmpty());
        QVERIFY(!clipRecipes::importFrom(m_dir->filePath(QStringLiteral("none.ini"))).problem.isEmpty());
    }

    // yanzhou-cli clip --recipe NAME|FILE: the recipe's edits, with an option after it replacing
    // its value and one before it replaced by the recipe.
    void takenByTheCommandLine() {
        RunDir run;
        const QString clip = run.path() + QStringLiteral("/clip.mp4");
        QVERIFY(makeClip(clip, 1.0));
        ClipOptions recipe;
        recipe.hflip = true;
        recipe.resize = true;
        recipe.width = QStringLiteral("640");
        recipe.height = QStringLiteral("360");
        recipe.onePass = true;
        QVERIFY(clipRecipes::save(SettingsFile::standard(), QStringLiteral("横屏"), recipe));
        const QString file = run.path() + QStringLiteral("/recipe.ini");
        QVERIFY(clipRecipes::exportTo(file, QStringLiteral("file"), recipe));

        for (const QString &given : {QStringLiteral("横屏"), file}) {
            const CliRun dry = runCli({QStringLiteral("clip"), QStringLiteral("--resize"),
                                       QStringLiteral("10,10"), QStringLiteral("--recipe"), given,
                                       QStringLiteral("--resize"), QStringLiteral("320,180"),
                                       QStringLiteral("--vflip"), QStringLiteral("--dry-run"), clip},
                                      run);
            QVERIFY2(dry.exitCode == 0, qPrintable(dry.out + dry.err));
            QVERIFY2(dry.out.contains(QStringLiteral("hflip,vflip")) ||
                         dry.out.contains(QStringLiteral("[v1]vflip")),
                     qPrintable(dry.out));
            QVERIFY2(dry.out.contains(QStringLiteral("scale=320:180")), qPrintable(dry.out));
            QVERIFY2(!dry.out.contains(QStringLiteral("scale=640:360")) &&
                         !dry.out.contains(QStringLiteral("scale=10:10")),
                     qPrintable(dry.out));
        }
        const CliRun unknown = runCli({QStringLiteral("clip"), QStringLiteral("--recipe"),
                                       QStringLiteral("竖屏"), QStringLiteral("--dry-run"), clip},
                                      run);
        QCOMPARE(unknown.exitCode, 2);
        QVERIFY2(unknown.err.contains(QStringLiteral("横屏")),
                 qPrintable(unknown.err)); // names the saved ones
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsFile> m_settings;
};

QTEST_GUILESS_MAIN(TestClipRecipes)
#include "test_clip_recipes.moc"
