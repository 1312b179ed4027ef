// The clip options in the settings file: every key, its place in the file, and how stored
// values read back.

#include "jobs/clip/clip_settings.h"
#include "tool/settings_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;

namespace {

// Every option set to a value of its own, by hand, so a key wired to the wrong option shows.
ClipOptions distinctOptions() {
    // Options are set by hand, not from a loop, and the check boxes are chosen so that in save
    // order they alternate between y and n, so two neighbouring keys swapped in the table change
    // the expected file.
    ClipOptions o;
    o.trimHead = true;
    o.headSeconds = QStringLiteral("4.5");
    o.tailSeconds = QStringLiteral("6");
    o.frameRate = true;
    o.fps = QStringLiteral("30");
    o.removeColour = true;
    o.flickerHalo = true;
    o.vflip = true;
    o.rotateCcw = true;
    o.colourCycle = true;
    o.subtitle = true;
    // The '=' and ';' in this text check that a value is written raw and read back whole, with
    // nothing after the first '=' split off or taken for a comment.
    o.subtitleText = QStringLiteral("欢迎 a=b; c");
    o.fontEntry = QStringLiteral("文泉驿微米黑(wqy-microhei)");
    o.fontSize = QStringLiteral("33");
    o.direction = QStringLiteral("向右");
    o.shadow = QStringLiteral("-3");
    o.speed = QStringLiteral("10");
    // Written as the decimal ys=368895, since 0x05A0FF is 5*65536 + 160*256 + 255.
    o.colour = 0x05A0FF;
    o.bottom = QStringLiteral("44");
    o.audioPath = QStringLiteral("/m/a.mp3");
    o.watermark = true;
    o.watermarkPath = QStringLiteral("/m/w.png");
    o.watermarkX = QStringLiteral("11");
    o.watermarkY = QStringLiteral("12");
    o.delogoX = QStringLiteral("13");
    o.delogoY = QStringLiteral("14");
    // 150 lands on y15, the key the test writes as "old" beforehand, so it shows an existing key
    // being overwritten in its place.
    o.delogoWidth = QStringLiteral("150");
    o.delogoHeight = QStringLiteral("16");
    o.resize = true;
    o.width = QStringLiteral("640");
    o.height = QStringLiteral("360");
    o.ratio = QStringLiteral("16:9");
    o.blurPercent = QStringLiteral("75%");
    o.topBottom = true;
    o.topImage = QStringLiteral("/m/top.png");
    o.bottomImage = QStringLiteral("/m/bottom.png");
    o.onePass = true;
    return o;
}

// Blank lines are dropped so the gap between INI sections does not count. A file that cannot be
// opened gives an empty list, which no expected list matches.
QStringList linesOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestClipSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function, so every test starts with its own empty folder
    // and a settings file that does not exist yet.
    void init();

    void writesEveryKeyInOrderBesideOtherSettings();
    void readsBackWhatWasWritten();
    void storedValuesRead_data();
    void storedValuesRead();
    void loadOrderCoversEveryKeyButTheFont();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestClipSettings::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("qvconfig.ini"));
}

// Two sections and a stale y15 are written first, so the check covers merging into an existing
// file rather than writing a fresh one.
void TestClipSettings::writesEveryKeyInOrderBesideOtherSettings() {
    const SettingsFile settings(m_path);
    QVERIFY(
        settings.write(QStringLiteral("批量剪辑视频"), QStringLiteral("保存位置"), QStringLiteral("/out")));
    QVERIFY(settings.write(QStringLiteral("原视频"), QStringLiteral("打开位置4"), QStringLiteral("/in")));
    QVERIFY(settings.write(QStringLiteral("批量剪辑视频"), QStringLiteral("y15"), QStringLiteral("old")));

    QVERIFY(writeClipOptions(settings, distinctOptions()));

    // A key that was there keeps its place; the others follow in the order they are saved.
    const QStringList expected = {
        QStringLiteral("[批量剪辑视频]"),
        QStringLiteral("保存位置=/out"),
        QStringLiteral("y15=150"),
        QStringLiteral("x4=y"),
        QStringLiteral("y4=4.5"),
        QStringLiteral("x5=n"),
        QStringLiteral("y5=6"),
        QStringLiteral("x20=y"),
        QStringLiteral("y12=30"),
        QStringLiteral("x14=n"),
        QStringLiteral("x15=y"),
        QStringLiteral("x10=n"),
        QStringLiteral("x11=y"),
        QStringLiteral("x6=n"),
        QStringLiteral("x7=y"),
        QStringLiteral("x8=n"),
        QStringLiteral("x9=y"),
        QStringLiteral("x12=n"),
        QStringLiteral("x13=y"),
        QStringLiteral("x19=n"),
        QStringLiteral("x16=y"),
        QStringLiteral("y6=欢迎 a=b; c"),
        QStringLiteral("z1=文泉驿微米黑(wqy-microhei)"),
        QStringLiteral("z2=33"),
        QStringLiteral("z3=向右"),
        QStringLiteral("z4=-3"),
        QStringLiteral("z5=10"),
        QStringLiteral("ys=368895"),
        QStringLiteral("y11=44"),
        QStringLiteral("x17=n"),
        QStringLiteral("y7=/m/a.mp3"),
        QStringLiteral("x18=y"),
        QStringLiteral("y8=/m/w.png"),
        QStringLiteral("y9=11"),
        QStringLiteral("y10=12"),
        QStringLiteral("x21=n"),
        QStringLiteral("y13=13"),
        QStringLiteral("y14=14"),
        QStringLiteral("y16=16"),
        QStringLiteral("x22=y"),
        QStringLiteral("y17=640"),
        QStringLiteral("y18=360"),
        QStringLiteral("z6=16:9"),
        QStringLiteral("x23=n"),
        QStringLiteral("z8=75%"),
        QStringLiteral("x24=y"),
        QStringLiteral("y25=/m/top.png"),
        QStringLiteral("y26=/m/bottom.png"),
        QStringLiteral("x25=y"),
        QStringLiteral("[原视频]"),
        QStringLiteral("打开位置4=/in"),
    };
    QCOMPARE(linesOf(m_path), expected);
    // The list above holds 47 page keys, from y15 through x25, so this count ties it to the whole
    // table: a key added to the table but not to the list fails here.
    QCOMPARE(clipSettings().size(), 47);
}

void TestClipSettings::readsBackWhatWasWritten() {
    const SettingsFile settings(m_path);
    QVERIFY(writeClipOptions(settings, distinctOptions()));
    const QStringList first = linesOf(m_path);
    // Reading then writing again must give the same bytes, so every value read converts back to
    // exactly what was stored.
    const ClipOptions read = readClipOptions(settings);
    QCOMPARE(read.subtitleText, QStringLiteral("欢迎 a=b; c"));
    QCOMPARE(read.colour, quint32(0x05A0FF));
    // The font file is not among the stored keys, so it comes back empty, and only the font entry
    // z1 carries the font.
    QVERIFY(read.fontFile.isEmpty());
    QVERIFY(writeClipOptions(settings, read));
    QCOMPARE(linesOf(m_path), first);

    // Nothing stored: the defaults.
    const ClipOptions fresh = readClipOptions(SettingsFile(m_dir->filePath(QStringLiteral("none.ini"))));
    QVERIFY(!fresh.anyEdit());
    QCOMPARE(fresh.fontEntry, QStringLiteral("黑体"));
    QCOMPARE(fresh.colour, quint32(65535));
    QCOMPARE(fresh.blurPercent, QStringLiteral("90%"));
}

void TestClipSettings::storedValuesRead_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");

    // Only a stored "y" checks a box; any other value, "Y" and "yes" included, reads as unchecked.
    QTest::newRow("check box y") << "x6"
                                 << "y"
                                 << "y";
    QTest::newRow("check box Y is not checked") << "x6"
                                                << "Y"
                                                << "n";
    QTest::newRow("check box yes is not checked") << "x6"
                                                  << "yes"
                                                  << "n";
    // Speed is matched whole: "1" does not pick 10 by prefix, unlike the shrink and ratio rows
    // below.
    QTest::newRow("speed 1 is not 10") << "z5"
                                       << "1"
                                       << "1";
    QTest::newRow("speed 10") << "z5"
                              << "10"
                              << "10";
    QTest::newRow("shadow 0 is not -5") << "z4"
                                        << "0"
                                        << "0";
    // A lone "-" reads as -5, while a number outside the shadow list, such as 7, keeps the default
    // 0.
    QTest::newRow("shadow - takes the first negative") << "z4"
                                                       << "-"
                                                       << "-5";
    QTest::newRow("shadow outside the list keeps the default") << "z4"
                                                               << "7"
                                                               << "0";
    // The font size is kept as typed even when it is not one of the offered sizes.
    QTest::newRow("size off the list as typed") << "z2"
                                                << "33"
                                                << "33";
    QTest::newRow("direction") << "z3"
                               << "向右"
                               << "向右";
    QTest::newRow("unknown direction keeps the default") << "z3"
                                                         << "up"
                                                         << "向左";
    // Shrink and ratio accept a prefix: "8" reads as 85%, "16" as 16:9.
    QTest::newRow("shrink by prefix") << "z8"
                                      << "8"
                                      << "85%";
    QTest::newRow("ratio by prefix") << "z6"
                                     << "16"
                                     << "16:9";
    // Any value from 0 to 16777215 (0xFFFFFF) is kept. Text that is not a number, or a negative
    // such as -1, falls back to the default 65535.
    QTest::newRow("colour") << "ys"
                            << "255"
                            << "255";
    QTest::newRow("colour white") << "ys"
                                  << "16777215"
                                  << "16777215";
    QTest::newRow("colour not a number") << "ys"
                                         << "red"
                                         << "65535";
    QTest::newRow("colour out of range") << "ys"
                                         << "-1"
                                         << "65535";
    // An empty stored value stays empty rather than being replaced by the default.
    QTest::newRow("empty text stays empty") << "y4"
                                            << ""
                                            << "";
    QTest::newRow("font as stored") << "z1"
                                    << "dejavu"
                                    << "dejavu";
}

// Only the one key is written, then all options are read and that setting is formatted back with
// valueIn. This assumes findClipSetting knows the key, which the QVERIFY checks.
void TestClipSettings::storedValuesRead() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, read);
    const SettingsFile settings(m_path);
    QVERIFY(settings.write(QStringLiteral("批量剪辑视频"), key, stored));
    const ClipSetting *setting = findClipSetting(key);
    QVERIFY(setting);
    QCOMPARE(setting->valueIn(readClipOptions(settings)), read);
}

// Every saved key must be loaded except the font z1, so 46 of the 47. Both lists are sorted, so
// only which keys appear is compared here, not their load order.
void TestClipSettings::loadOrderCoversEveryKeyButTheFont() {
    QStringList saved;
    for (const ClipSetting &setting : clipSettings())
        saved << setting.key;
    saved.removeOne(QStringLiteral("z1"));
    QStringList loaded = clipLoadOrder();
    QCOMPARE(loaded.size(), 46);
    saved.sort();
    loaded.sort();
    QCOMPARE(loaded, saved);
}

// These tests use no event loop, so the macro creates no application object.
QTEST_APPLESS_MAIN(TestClipSettings)
#include "test_clip_settings.moc"
