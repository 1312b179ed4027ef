// A subtitle whose font lacks some of its characters: drawn by the text painter into a
// picture that an overlay moves as the subtitle filter moves its text. The lines and the
// painter's report as texts; which texts take the picture and which warn; and, on real
// ffmpeg output, the picture standing and moving where the filter's text does, colour emoji
// in colour, whatever the screen scaling says.

#include "jobs/clip/clip_checks.h"
#include "jobs/clip/clip_lines.h"
#include "jobs/clip/subtitle_picture.h"
#include "support/colour_font.h"
#include "support/test_support.h"
#include "tool/tool_description.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace yz;
using namespace yz::test;

namespace {

// These paths only appear as text in lines_data; nothing reads or writes them.
const QString kIn = QStringLiteral("/run/v_tempx/2.mkv");
const QString kOut = QStringLiteral("/run/v_tempx/2a.mkv");
// Matches the grey clip's s=320x120 and the byte count frameAt expects: 320·120·3 = 115200.
const QSize kFrame(320, 120);

// The box around the pixels of a frame that pass `test`; empty when none does.
struct Box {
    // The defaults leave right below left, so a default Box is empty.
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool isEmpty() const { return right < left; }
};

// Starts left and top at the frame's size and right and bottom at -1, so the first passing pixel
// sets all four edges. If none passes, right stays below left. rgb must hold 3·width·height packed
// bytes, which frameAt gives or else returns empty.
template <typename Test> Box boxOf(const QByteArray &rgb, QSize size, Test test) {
    Box box{size.width(), size.height(), -1, -1};
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const auto *p = reinterpret_cast<const uchar *>(rgb.constData()) + 3 * (y * size.width() + x);
            if (!test(p[0], p[1], p[2]))
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Red and green above 160 catch both the white and the yellow text; blue is ignored.
bool bright(uchar r, uchar g, uchar) {
    return r > 160 && g > 160;
}
// All channels under 40 catch the shadow against the 0x606060 grey, which is 96 in each channel.
bool dark(uchar r, uchar g, uchar b) {
    return r < 40 && g < 40 && b < 40;
}
// Coloured, not grey: the channels far apart (the text here is white or yellow, its edges grey).
bool colourful(uchar r, uchar g, uchar b) {
    // A channel spread over 90 counts as colour unless the pixel is yellow-like. The emoji's
    // 0xFF5A00 is 255,90,0: spread 255, green not above 140, so colourful. Yellow FFFF00 is
    // excluded.
    return std::max({r, g, b}) - std::min({r, g, b}) > 90 && !(r > 140 && g > 140 && b < 100);
}

// Frame `n` of a video as RGB bytes.
QByteArray frameAt(const QString &video, int n, QSize size = kFrame) {
    // The select filter picks frame n; its comma is escaped for filter syntax. One raw rgb24 frame
    // goes to a temporary file, and the directory goes away on return.
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("frame.rgb"));
    runFfmpeg({"-v", "error", "-i", video, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n), "-frames:v",
               "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", raw});
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Any other size, a failed run for one, gives an empty array, which callers test for.
    return bytes.size() == 3 * size.width() * size.height() ? bytes : QByteArray();
}

// code starts at -1, so only an exit code of 0 stored by runFfmpeg counts as success.
bool runLine(const ArgLine &line) {
    int code = -1;
    runFfmpeg(line.tokens(), &code);
    return code == 0;
}

} // namespace

class TestSubtitlePicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lines_data();
    void lines();
    void overlay_data();
    void overlay();
    void overlayFormats_data();
    void overlayFormats();
    void videoFormatKept_data();
    void videoFormatKept();
    void reportRead_data();
    void reportRead();
    void textsDrawnOrWarned_data();
    void textsDrawnOrWarned();
    void pictureMovesAsTheFilter_data();
    void pictureMovesAsTheFilter();
    void colourEmojiInColour();
    void screenScalingLeavesPixelsAlone();

private:
    // FONTCONFIG_FILE points into this directory, so it lives as long as the test object.
    QTemporaryDir m_fonts;
    QTemporaryDir m_work;
    QString m_font;  // a font with Chinese and Latin glyphs
    QString m_black; // three seconds of grey at 25 frames a second, kFrame large
};

// Order matters. The colour font and the font config are written, and FONTCONFIG_FILE is set,
// before anything draws text. Then the painter's path is set, and the grey clip is encoded once
// for the moving tests.
void TestSubtitlePicture::initTestCase() {
    // A colour emoji font of the tests' own (made as the distribution's is), so that an emoji
    // has a colour face to be drawn with on any machine; fontconfig reads this before its
    // first use, and the painter inherits it.
    QVERIFY(writeColourFont(m_fonts.filePath(QStringLiteral("TestColourEmoji.ttf")),
                            QStringLiteral("Test Colour Emoji"), {{0x1F525, 0xFF5A00}}));
    const QString config = writeFontConfigWith(m_fonts.path());
    QVERIFY(!config.isEmpty());
    qputenv("FONTCONFIG_FILE", config.toUtf8());
    setTextPainterPath(textPainterProgram());
    m_font = testFont();
    m_black = m_work.filePath(QStringLiteral("grey.mkv"));
    int code = -1;
    runFfmpeg({"-v", "error", "-f", "lavfi", "-i", "color=c=0x606060:s=320x120:r=25:d=3", "-vcodec",
               "libx264", "-pix_fmt", "yuv420p", "-y", m_black},
              &code);
    QCOMPARE(code, 0);
}

// The picture line puts the PNG as the second input and overlays [1:v] on [0:v]. For the painter
// the default style gives size 35, colour FFFF00 and shadow 0. "--" comes before the text.
void TestSubtitlePicture::lines_data() {
    QTest::addColumn<ArgLine>("line");
    QTest::addColumn<QString>("expected");
    SubtitleStyle style;
    style.text = QStringLiteral("新品🔥");
    QTest::newRow("picture over the video")
        << subtitlePictureLine(kIn, QStringLiteral("/run/v_tempx/subtitle.png"),
                               QStringLiteral("overlay=x=1:y=2"), kOut)
        << QStringLiteral(" -i \"%1\" -i \"/run/v_tempx/subtitle.png\" -filter_complex "
                          "\"[0:v][1:v]overlay=x=1:y=2\" -y \"%2\"")
               .arg(kIn, kOut);
    QTest::newRow("painter") << textPictureLine(style, QStringLiteral("/f/wqy.ttc"),
                                                QStringLiteral("/w/subtitle.png"))
                             << QStringLiteral(
                                    " --font \"/f/wqy.ttc\" --size 35 --colour FFFF00 --shadow 0 --out "
                                    "\"/w/subtitle.png\" -- 新品🔥");
    // The filter's size is whole pixels; a text that looks like an option stays the text.
    style.text = QStringLiteral("-reverse");
    // A size of "40.7" is cut to 40 and " -3 " is trimmed. The colour 255 is written FF0000, low
    // byte first. An empty output path leaves out --out.
    style.fontSize = QStringLiteral("40.7");
    style.shadow = QStringLiteral(" -3 ");
    style.colour = 255;
    QTest::newRow("painter measuring")
        << textPictureLine(style, QStringLiteral("/f/a b.ttf"), QString())
        << QStringLiteral(" --font \"/f/a b.ttf\" --size 40 --colour FF0000 --shadow -3 -- -reverse");
}

// The tokens must equal the text split back, so quoting and spaces round-trip.
void TestSubtitlePicture::lines() {
    QFETCH(ArgLine, line);
    QFETCH(QString, expected);
    QCOMPARE(line.text(), expected);
    QCOMPARE(line.tokens(), ArgLine::splitCommandLine(expected));
}

// Left: x = W − mod(speed·(n−1), W+textWidth) − originX, so at n=1 the text starts at the right
// edge. Right starts at −textWidth (−300), wholly outside. y = H − lineHeight − bottom − originY.
// A negative origin prints as "+2", and a bottom of −10 stays "--10".
void TestSubtitlePicture::overlay_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("bottom");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QString>("expected");
    QTest::newRow("left") << "向左"
                          << "2"
                          << "30" << QPoint(6, 7) << "overlay=x=(W-mod(2*(n-1)\\,W+300))-6:y=H-33-30-7";
    QTest::newRow("right, shadow above")
        << "向右"
        << "3"
        << "30" << QPoint(0, -2) << "overlay=x=(mod(3*(n-1)\\,W+300)-300):y=H-33-30+2";
    QTest::newRow("fraction, below the edge")
        << "向左"
        << "2.5"
        << "-10" << QPoint(-4, 0) << "overlay=x=(W-mod(2.5*(n-1)\\,W+300))+4:y=H-33--10:format=yuv420p10";
}

// The picture's measurements are fixed at a 300-pixel text width and a 33-pixel line height, as
// the expected expressions assume.
void TestSubtitlePicture::overlay() {
    QFETCH(QString, direction);
    QFETCH(QString, speed);
    QFETCH(QString, bottom);
    QFETCH(QPoint, origin);
    SubtitleStyle style;
    style.direction = direction;
    style.speed = speed;
    style.bottom = bottom;
    SubtitlePicture picture;
    picture.textWidth = 300;
    picture.lineHeight = 33;
    picture.originX = origin.x();
    picture.originY = origin.y();
    // The third row's video is 10-bit.
    const QString format =
        bottom == QLatin1String("-10") ? QStringLiteral("yuv420p10le") : QStringLiteral("yuv420p");
    QTEST(subtitleOverlayFilter(style, picture, format), "expected");
}

// Each pixel format maps to the overlay's format option. 8-bit 4:2:0, gray and an unknown format
// give none; 10-bit 4:2:0, p010le included, gives yuv420p10; 4:2:2 gives yuv422 or yuv422p10;
// 4:4:4 gives yuv444; RGB formats give rgb.
void TestSubtitlePicture::overlayFormats_data() {
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<QString>("format");
    const QList<std::pair<const char *, const char *>> rows = {{"yuv420p", ""},
                                                               {"yuvj420p", ""},
                                                               {"nv12", ""},
                                                               {"gray", ""},
                                                               {"", ""},
                                                               {"yuv420p10le", "yuv420p10"},
                                                               {"p010le", "yuv420p10"},
                                                               {"yuv422p", "yuv422"},
                                                               {"yuvj422p", "yuv422"},
                                                               {"yuv422p10le", "yuv422p10"},
                                                               {"yuv444p", "yuv444"},
                                                               {"gbrp", "rgb"},
                                                               {"rgb24", "rgb"}};
    // An empty pixel format still needs a row name, so it is called "unknown".
    for (const auto &[pixel, format] : rows)
        QTest::newRow(*pixel ? pixel : "unknown")
            << QString::fromLatin1(pixel) << QString::fromLatin1(format);
}

void TestSubtitlePicture::overlayFormats() {
    QFETCH(QString, pixelFormat);
    QTEST(overlayFormat(pixelFormat), "format");
}

void TestSubtitlePicture::videoFormatKept_data() {
    QTest::addColumn<QString>("pixelFormat");
    QTest::newRow("8-bit 4:2:0") << "yuv420p";
    QTest::newRow("10-bit 4:2:0") << "yuv420p10le";
    QTest::newRow("4:2:2") << "yuv422p";
}

// Under the picture a video keeps its sampling and depth, as under the subtitle filter.
void TestSubtitlePicture::videoFormatKept() {
    // A short test pattern in the row's format gets the text once by the subtitle filter and once
    // as the picture. The format the tool describes for each output must be the source's.
    QFETCH(QString, pixelFormat);
    if (m_font.isEmpty())
        QSKIP("no font with Chinese and Latin glyphs");
    const QString source = m_work.filePath(QStringLiteral("format.mkv"));
    int code = -1;
    runFfmpeg({"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=0.4", "-pix_fmt", pixelFormat,
               "-vcodec", "libx264", "-y", source},
              &code);
    QCOMPARE(code, 0);
    SubtitleStyle style;
    style.fontFile = m_font;
    style.text = QStringLiteral("新品🔥");
    const QString png = m_work.filePath(QStringLiteral("format.png"));
    const SubtitlePictureResult made = makeSubtitlePicture(style, m_font, png);
    QCOMPARE(made.problem, QString());
    const QString byFilter = m_work.filePath(QStringLiteral("format-filter.mkv"));
    const QString byPicture = m_work.filePath(QStringLiteral("format-picture.mkv"));
    QVERIFY(runLine(subtitleLine(source, style, byFilter)));
    QVERIFY(runLine(subtitlePictureLine(source, png, subtitleOverlayFilter(style, made.picture, pixelFormat),
                                        byPicture)));
    const auto format = [](const QString &video) {
        const MediaFacts facts = readToolDescription(runFfmpeg({"-hide_banner", "-i", video}));
        return facts.video() ? facts.video()->pixelFormat : QString();
    };
    QCOMPARE(format(byFilter), pixelFormat);
    QCOMPARE(format(byPicture), pixelFormat);
}

void TestSubtitlePicture::reportRead_data() {
    QTest::addColumn<QString>("output");
    // The four numbers in order: text width, line height, origin x, origin y.
    QTest::addColumn<QString>("numbers"); // "tw lh x y", empty when nothing is read
    QTest::newRow("report") << "text-picture text-width=161 line-height=33 origin-x=2 origin-y=0\n"
                            << "161 33 2 0";
    // Qt's notes before the report and CRLF line ends do not stop the read. Negative origins and a
    // zero line height are accepted, while a report missing its origin fields gives nothing.
    QTest::newRow("after Qt's notes, negative origin")
        << "QStandardPaths: XDG_RUNTIME_DIR not set\r\ntext-picture text-width=8 line-height=0 origin-x=-3 "
           "origin-y=-5\r\n"
        << "8 0 -3 -5";
    QTest::newRow("a problem") << "“/etc/hostname”不是字体文件\n"
                               << "";
    QTest::newRow("cut short") << "text-picture text-width=161 line-height=33\n"
                               << "";
}

void TestSubtitlePicture::reportRead() {
    QFETCH(QString, output);
    QFETCH(QString, numbers);
    const std::optional<SubtitlePicture> read = readTextPicture(output);
    QCOMPARE(read.has_value(), !numbers.isEmpty());
    if (read)
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(read->textWidth)
                     .arg(read->lineHeight)
                     .arg(read->originX)
                     .arg(read->originY),
                 numbers);
}

// Chinese, Latin and digits are covered by the test font. An emoji, Arabic, or a heart joined to
// its variation selector needs the picture. U+0378 is drawn and also named.
void TestSubtitlePicture::textsDrawnOrWarned_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("warned"); // the characters the warning names
    QTest::newRow("covered") << "新品 Hello 2024" << false << "";
    QTest::newRow("emoji") << "新品🔥🔥🔥 Hello" << true << "";
    QTest::newRow("Arabic") << "Hello مرحبا" << true << "";
    QTest::newRow("a joined emoji") << "好❤️" << true << "";
    // U+0378 is no character of Unicode: no font has it.
    QTest::newRow("a character no font has")
        << QStringLiteral("Hi \u0378 好") << true << QStringLiteral("\u0378");
}

// A font that covers the text keeps the filter; any other text is drawn as a picture and never
// refused; only a character no font has is named, and the rest is drawn all the same.
void TestSubtitlePicture::textsDrawnOrWarned() {
    QFETCH(QString, text);
    QFETCH(bool, picture);
    QFETCH(QString, warned);
    if (m_font.isEmpty())
        QSKIP("no font with Chinese and Latin glyphs");
    ClipOptions o;
    o.subtitle = true;
    o.subtitleText = text;
    o.fontFile = m_font;
    QCOMPARE(subtitleNeedsPicture(o), picture);
    // The start check never refuses these texts, and its warning is exactly clipFontWarning's. A
    // named character stands between "：" and "。".
    const ClipStartCheck check = checkClipStart(o);
    QCOMPARE(check.message, QString());
    QCOMPARE(check.warning, clipFontWarning(o));
    if (warned.isEmpty())
        QCOMPARE(check.warning, QString());
    else
        QVERIFY2(check.warning.contains(QStringLiteral("：") + warned + QStringLiteral("。")),
                 qPrintable(check.warning));

    const QString out = m_work.filePath(QStringLiteral("picture.png"));
    // The old file is removed first, so the size check sees only this run's picture.
    QFile::remove(out);
    const SubtitlePictureResult made = makeSubtitlePicture(subtitleStyle(o, QString()), m_font, out);
    QCOMPARE(made.problem, QString());
    QVERIFY(QFileInfo(out).size() > 0);
    QCOMPARE(made.picture.file, out);
    QVERIFY(made.picture.textWidth > 35);
    QVERIFY(made.picture.lineHeight > 20 && made.picture.lineHeight < 60);
}

// Positive shadow offsets fall below the text and negative ones above it.
void TestSubtitlePicture::pictureMovesAsTheFilter_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("shadow");
    QTest::newRow("left") << "向左"
                          << "7"
                          << "0";
    QTest::newRow("right with a shadow below") << "向右"
                                               << "5"
                                               << "3";
    QTest::newRow("left with a shadow above") << "向左"
                                              << "3"
                                              << "-4";
}

// A text the font covers, drawn once by the filter and once as the picture: at two moments the
// text (and its shadow) stands in the same place, within the overlay's even positions.
void TestSubtitlePicture::pictureMovesAsTheFilter() {
    QFETCH(QString, direction);
    QFETCH(QString, speed);
    QFETCH(QString, shadow);
    if (m_font.isEmpty())
        QSKIP("no font with Chinese and Latin glyphs");
    SubtitleStyle style;
    style.fontFile = m_font;
    style.text = QStringLiteral("欢迎 Hello");
    style.direction = direction;
    style.speed = speed;
    style.shadow = shadow;
    const QString byFilter = m_work.filePath(QStringLiteral("filter.mkv"));
    const QString byPicture = m_work.filePath(QStringLiteral("picture.mkv"));
    const QString png = m_work.filePath(QStringLiteral("moving.png"));
    // Both versions are drawn over the same grey clip so that their frames can be compared pixel
    // box by pixel box.
    QVERIFY(runLine(subtitleLine(m_black, style, byFilter)));
    const SubtitlePictureResult made = makeSubtitlePicture(style, m_font, png);
    QCOMPARE(made.problem, QString());
    QVERIFY(
        runLine(subtitlePictureLine(m_black, png, subtitleOverlayFilter(style, made.picture), byPicture)));

    // Frames 10 and 40 catch the text at two positions, at speed 7 about 210 pixels apart. The
    // dark box is skipped when there is no shadow, since the grey background has no dark pixels
    // then.
    for (const int n : {10, 40}) {
        const QByteArray a = frameAt(byFilter, n);
        const QByteArray b = frameAt(byPicture, n);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        for (const auto test : {&bright, &dark}) {
            if (test == &dark && shadow == QLatin1String("0"))
                continue;
            const Box want = boxOf(a, kFrame, test);
            const Box got = boxOf(b, kFrame, test);
            QVERIFY(!want.isEmpty());
            const QString where = QStringLiteral("frame %1: filter %2,%3-%4,%5, picture %6,%7-%8,%9")
                                      .arg(n)
                                      .arg(want.left)
                                      .arg(want.top)
                                      .arg(want.right)
                                      .arg(want.bottom)
                                      .arg(got.left)
                                      .arg(got.top)
                                      .arg(got.right)
                                      .arg(got.bottom);
            QVERIFY2(std::abs(want.left - got.left) <= 2 && std::abs(want.right - got.right) <= 2 &&
                         std::abs(want.top - got.top) <= 2 && std::abs(want.bottom - got.bottom) <= 2,
                     qPrintable(where));
        }
    }
}

// White text with emoji: every coloured pixel of the frame is an emoji's.
void TestSubtitlePicture::colourEmojiInColour() {
    if (m_font.isEmpty())
        QSKIP("no font with Chinese and Latin glyphs");
    SubtitleStyle style;
    style.text = QStringLiteral("新品🔥🔥 Hello");
    style.colour = 0xFFFFFF;
    style.speed = QStringLiteral("4");
    const QString png = m_work.filePath(QStringLiteral("emoji.png"));
    const QString out = m_work.filePath(QStringLiteral("emoji.mkv"));
    const SubtitlePictureResult made = makeSubtitlePicture(style, m_font, png);
    QCOMPARE(made.problem, QString());
    QVERIFY(runLine(subtitlePictureLine(m_black, png, subtitleOverlayFilter(style, made.picture), out)));
    const QByteArray frame = frameAt(out, 60); // the text's start 240 pixels in from the right
    QVERIFY(!frame.isEmpty());
    // Two emoji must make a coloured box over 40 pixels wide. The bright text starts further left,
    // because 新品 comes before them.
    const Box emoji = boxOf(frame, kFrame, &colourful);
    QVERIFY2(!emoji.isEmpty() && emoji.right - emoji.left > 40, "the emoji are not in colour");
    const Box text = boxOf(frame, kFrame, &bright);
    QVERIFY(!text.isEmpty() && text.left < emoji.left);
}

// The picture is drawn in pixels: a scaled screen or a font resolution changes nothing of it.
void TestSubtitlePicture::screenScalingLeavesPixelsAlone() {
    if (m_font.isEmpty())
        QSKIP("no font with Chinese and Latin glyphs");
    SubtitleStyle style;
    style.text = QStringLiteral("新品🔥 Hello مرحبا");
    // Runs the painter straight, with the listed variables added to the environment and each pair
    // split at its first "=". The result is its output plus the PNG's bytes in hex, or empty when
    // the PNG cannot be opened.
    const auto draw = [&](const QString &png, const QStringList &environment) {
        QProcess painter;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        painter.setProcessEnvironment(env);
        painter.start(textPainterProgram(), textPictureLine(style, m_font, png).tokens());
        painter.waitForFinished(60000);
        const QString said = QString::fromUtf8(painter.readAllStandardOutput());
        QFile file(png);
        return file.open(QIODevice::ReadOnly) ? said + QString::fromLatin1(file.readAll().toHex())
                                              : QString();
    };
    const QString plain = draw(m_work.filePath(QStringLiteral("plain.png")), {});
    QVERIFY(plain.startsWith(QStringLiteral("text-picture ")));
    // The scaled run must give the same report and the same PNG bytes as the plain one.
    QCOMPARE(draw(m_work.filePath(QStringLiteral("scaled.png")),
                  {"QT_SCALE_FACTOR=2", "QT_FONT_DPI=192", "QT_SCREEN_SCALE_FACTORS=2",
                   "QT_ENABLE_HIGHDPI_SCALING=1"}),
             plain);
}

QTEST_APPLESS_MAIN(TestSubtitlePicture)
#include "test_subtitle_picture.moc"
