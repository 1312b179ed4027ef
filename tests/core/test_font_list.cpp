// The subtitle's fonts (read through fontconfig) and the reversal of its text.

#include "jobs/clip/clip_text.h"
#include "jobs/clip/font_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace yz;

namespace {

// Installed font files used as fixtures. Each test that needs one is skipped when the file is
// absent.
const QString kSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kMicroHei = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
// A Chinese face with no Latin letters or digits at all, as a stock Debian has it.
const QString kFallback = QStringLiteral("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");

} // namespace

class TestFontList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folderListsFontFilesOnly();
    void collectionShowsItsFirstFaceByChineseName();
    void systemListHasEachFileOnce();
    void faceInSeveralFilesIsListedOnce();
    void chineseFacesWithLatinLead();
    void missingGlyphsNamed_data();
    void missingGlyphsNamed();
    void findsEntryByPrefixIgnoringCase();
    void reversalKeepsCharactersWhole_data();
    void reversalKeepsCharactersWhole();
};

// The folder holds one real font copy, a desktop.ini, a .ttf file of 64 bytes that is no font, and
// a folder named sub.ttf. Only the copy must be listed, as its face name followed by its base name
// in parentheses.
void TestFontList::folderListsFontFilesOnly() {
    if (!QFile::exists(kSans))
        QSKIP("DejaVu Sans is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString font = dir.filePath(QStringLiteral("mysans.ttf"));
    QVERIFY(QFile::copy(kSans, font));
    QFile ini(dir.filePath(QStringLiteral("desktop.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[.ShellClassInfo]\n");
    ini.close();
    QFile fake(dir.filePath(QStringLiteral("broken.ttf")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write(QByteArray(64, '\x01'));
    fake.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.ttf")));

    const QList<FontEntry> fonts = listFonts(dir.path());
    QCOMPARE(fonts.size(), 1);
    QCOMPARE(fonts.first().entry, QStringLiteral("DejaVu Sans(mysans)"));
    // The listed file path uses the platform's native separators.
    QCOMPARE(fonts.first().file, QDir::toNativeSeparators(font));
    QVERIFY(!fonts.first().chinese);

    QCOMPARE(fontFaceName(font), QStringLiteral("DejaVu Sans"));
    // fontFaceName gives an empty string both for a file that is no font and for a file that does
    // not exist.
    QCOMPARE(fontFaceName(ini.fileName()), QString());
    QCOMPARE(fontFaceName(dir.filePath(QStringLiteral("missing.ttf"))), QString());
    QVERIFY(listFonts(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// A .ttc collection is listed once, named by the Chinese name of its first face, and is marked as
// drawing Chinese.
void TestFontList::collectionShowsItsFirstFaceByChineseName() {
    if (!QFile::exists(kMicroHei))
        QSKIP("WenQuanYi Micro Hei is not installed");
    QTemporaryDir dir;
    QVERIFY(QFile::copy(kMicroHei, dir.filePath(QStringLiteral("wqy-microhei.ttc"))));
    const QList<FontEntry> fonts = listFonts(dir.path());
    QCOMPARE(fonts.size(), 1);
    QCOMPARE(fonts.first().entry, QStringLiteral("文泉驿微米黑(wqy-microhei)"));
    QVERIFY(fonts.first().chinese);
}

// A face installed more than once (as the URW fonts come in OpenType and Type 1 files) is one
// entry; other faces stay.
void TestFontList::faceInSeveralFilesIsListedOnce() {
    // The same DejaVu face is copied under three names but listed once. Which copy's name is kept
    // is not checked, hence the startsWith test.
    if (!QFile::exists(kSans) || !QFile::exists(kMicroHei))
        QSKIP("DejaVu Sans or WenQuanYi Micro Hei is not installed");
    QTemporaryDir dir;
    for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-copy.ttf", "sans.otf"})
        QVERIFY(QFile::copy(kSans, dir.filePath(QString::fromUtf8(name))));
    QVERIFY(QFile::copy(kMicroHei, dir.filePath(QStringLiteral("wqy-microhei.ttc"))));
    const QList<FontEntry> fonts = listFonts(dir.path());
    QCOMPARE(fonts.size(), 2);
    QCOMPARE(fonts.at(0).entry, QStringLiteral("文泉驿微米黑(wqy-microhei)"));
    // The face that draws Chinese comes first although "DejaVu" sorts before "wqy" by name.
    QVERIFY(fonts.at(1).entry.startsWith(QStringLiteral("DejaVu Sans(")));
    QVERIFY(!fonts.at(1).chinese);
}

// The first entry is the choice of a new user: it must draw "Hello 频道 2024", not only the
// Chinese part of it.
void TestFontList::chineseFacesWithLatinLead() {
    // Expected order is Chinese with Latin first, then Chinese only, then the rest, overriding the
    // name order that would put a-fallback first.
    if (!QFile::exists(kSans) || !QFile::exists(kMicroHei) || !QFile::exists(kFallback))
        QSKIP("DejaVu Sans, WenQuanYi Micro Hei or Droid Sans Fallback is not installed");
    QTemporaryDir dir;
    // Named so that the face without Latin letters comes first by name.
    QVERIFY(QFile::copy(kFallback, dir.filePath(QStringLiteral("a-fallback.ttf"))));
    QVERIFY(QFile::copy(kMicroHei, dir.filePath(QStringLiteral("wqy-microhei.ttc"))));
    QVERIFY(QFile::copy(kSans, dir.filePath(QStringLiteral("DejaVuSans.ttf"))));
    const QList<FontEntry> fonts = listFonts(dir.path());
    QCOMPARE(fonts.size(), 3);
    QCOMPARE(fonts.at(0).entry, QStringLiteral("文泉驿微米黑(wqy-microhei)"));
    QVERIFY(fonts.at(0).chinese && fonts.at(0).latin);
    QCOMPARE(fonts.at(1).entry, QStringLiteral("Droid Sans Fallback(a-fallback)"));
    QVERIFY(fonts.at(1).chinese && !fonts.at(1).latin);
    QCOMPARE(fonts.at(2).entry, QStringLiteral("DejaVu Sans(DejaVuSans)"));
    QVERIFY(!fonts.at(2).chinese && fonts.at(2).latin);
    // listFonts() without a folder reads the system's fonts. Its first entry must draw every
    // character of the mixed sample.
    QVERIFY(missingGlyphs(listFonts().value(0).file, QStringLiteral("Hello 频道 2024")).isEmpty());
}

// Each missing character is listed once, in order of first use, and spaces and line breaks are
// never listed. In "Hello 频道 2024", l and 0 appear twice but are named once, giving H e l o 2 0 4.
void TestFontList::missingGlyphsNamed_data() {
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("missing");
    const QString mixed = QStringLiteral("Hello 频道 2024");
    QTest::newRow("Chinese face without Latin")
        << kFallback << mixed << QStringList{"H", "e", "l", "o", "2", "0", "4"};
    QTest::newRow("face with both") << kMicroHei << mixed << QStringList{};
    QTest::newRow("Latin face") << kSans << QStringLiteral("Hi 频道\n频") << QStringList{"频", "道"};
    // A character outside the basic plane, stored as two UTF-16 units, is named as one character.
    QTest::newRow("outside the basic plane") << kMicroHei << QStringLiteral("字𠀀") << QStringList{"𠀀"};
    // A file that is no font draws nothing, so in "ab a" each letter is missing and is named once:
    // a then b.
    QTest::newRow("no font") << QStringLiteral("/etc/hostname") << QStringLiteral("ab a")
                             << QStringList{"a", "b"};
}

void TestFontList::missingGlyphsNamed() {
    QFETCH(QString, font);
    QFETCH(QString, text);
    QFETCH(QStringList, missing);
    if (!QFile::exists(font))
        QSKIP("the font is not installed");
    QCOMPARE(missingGlyphs(font, text), missing);
}

// Every listed file must exist, appear only once, and give its base name as the entry's
// parenthesised suffix.
void TestFontList::systemListHasEachFileOnce() {
    const QList<FontEntry> fonts = listFonts();
    QVERIFY(!fonts.isEmpty());
    QSet<QString> files;
    for (const FontEntry &font : fonts) {
        QVERIFY2(!files.contains(font.file), qPrintable(font.file));
        files.insert(font.file);
        QVERIFY(QFile::exists(font.file));
        QVERIFY(font.entry.endsWith(u'(' + QFileInfo(font.file).completeBaseName() + u')'));
    }
    // Fonts that draw Chinese lead, so the fallback choice of entry 0 can draw Chinese text.
    const auto firstOther =
        std::find_if(fonts.begin(), fonts.end(), [](const FontEntry &f) { return !f.chinese; });
    // After the first entry that cannot draw Chinese, no later entry may draw it. The Chinese
    // faces therefore form an unbroken block at the front.
    QVERIFY(std::none_of(firstOther, fonts.end(), [](const FontEntry &f) { return f.chinese; }));
    if (QFile::exists(kMicroHei) && QFile::exists(kSans)) {
        // The comparison covers all four fields, so MicroHei must be listed under this exact
        // entry, at this path, drawing both Chinese and Latin.
        const int microHei =
            fonts.indexOf(FontEntry{QStringLiteral("文泉驿微米黑(wqy-microhei)"), kMicroHei, true, true});
        QVERIFY(microHei >= 0);
        // findFontEntry with "DejaVu" gives the first DejaVu entry, which must come after
        // MicroHei.
        QVERIFY(microHei < findFontEntry(fonts, QStringLiteral("DejaVu")));
    }
}

// Matching is by prefix and ignores case, and the first match wins. "黑体" fits entries 1 and 2 and
// gives 1, while no match, or an empty list, gives -1.
void TestFontList::findsEntryByPrefixIgnoringCase() {
    const QList<FontEntry> fonts = {{QStringLiteral("Arial(arial)"), QStringLiteral("/f/arial.ttf")},
                                    {QStringLiteral("黑体(simhei)"), QStringLiteral("/f/simhei.ttf")},
                                    {QStringLiteral("黑体2(simhei2)"), QStringLiteral("/f/simhei2.ttf")}};
    QCOMPARE(findFontEntry(fonts, QStringLiteral("黑体")), 1);
    QCOMPARE(findFontEntry(fonts, QStringLiteral("arial")), 0);
    QCOMPARE(findFontEntry(fonts, QStringLiteral("黑体2(SIMHEI2)")), 2);
    QCOMPARE(findFontEntry(fonts, QStringLiteral("宋体")), -1);
    QCOMPARE(findFontEntry({}, QStringLiteral("黑体")), -1);
}

void TestFontList::reversalKeepsCharactersWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reversed");

    QTest::newRow("Chinese") << QStringLiteral("滚动字幕") << QStringLiteral("幕字动滚");
    QTest::newRow("emoji outside the basic plane") << QStringLiteral("a😀b🎉") << QStringLiteral("🎉b😀a");
    QTest::newRow("rare ideograph") << QStringLiteral("字𠀀幕") << QStringLiteral("幕𠀀字");
    // The combining acute accent stays after its e, so it is not moved onto the a.
    QTest::newRow("accent stays on its letter") << QStringLiteral("ce\u0301a") << QStringLiteral("ae\u0301c");
    // The two-letter flag and the family joined by zero-width joiners each move as one piece.
    QTest::newRow("flag and family emoji")
        << QStringLiteral("🇨🇳x👨\u200D👩\u200D👧") << QStringLiteral("👨\u200D👩\u200D👧x🇨🇳");
    // Text whose clusters regroup once reversed: code points where that comes back, else
    // the text stays as it is rather than changing for good.
    QTest::newRow("odd number of flag letters") << QStringLiteral("🇨🇳🇺") << QStringLiteral("🇺🇳🇨");
    // Reversed, the lone mark would join the a ("ba" plus mark), and reversing that would not give
    // the input back. So the text is returned unchanged.
    QTest::newRow("mark with nothing before it") << QStringLiteral("\u0301ab") << QStringLiteral("\u0301ab");
    QTest::newRow("one character") << QStringLiteral("字") << QStringLiteral("字");
    QTest::newRow("empty") << QString() << QString();
}

// Each row also checks that reversing twice restores the input. For 🇨🇳🇺 this holds only through
// the code-point reversal 🇺🇳🇨, whose code points reverse back to the input.
void TestFontList::reversalKeepsCharactersWhole() {
    QFETCH(QString, text);
    QFETCH(QString, reversed);
    QCOMPARE(reverseText(text), reversed);
    QCOMPARE(reverseText(reverseText(text)), text);
}

// No application object is created for these checks.
QTEST_APPLESS_MAIN(TestFontList)
#include "test_font_list.moc"
