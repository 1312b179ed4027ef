// The clip job's argument lines and numbers: every line against its classic text, the
// clock and trim arithmetic, the blurred border's numbers, the start checks, and subtitle
// texts with the filter language's special characters drawn by a real ffmpeg exactly as
// the same text read from a file.

#include "jobs/clip/clip_checks.h"
#include "jobs/clip/clip_lines.h"
#include "support/test_support.h"
#include "tool/tool_description.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;
using namespace yz::test;

namespace {

// Row 2's work files inside v_tempx; every edit line below reads kIn and writes kOut.
const QString kIn = QStringLiteral("/run/v_tempx/2.mkv");
const QString kOut = QStringLiteral("/run/v_tempx/2a.mkv");

// A font with Chinese glyphs where the system has one.
} // namespace

class TestClipLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void valuesStayInOneArgument();
    void clocks_data();
    void clocks();
    void trim_data();
    void trim();
    void blurNumbers_data();
    void blurNumbers();
    void smallRules();
    void editOrder();
    void framesWritten_data();
    void framesWritten();
    void drawtextEscaping_data();
    void drawtextEscaping();
    void startChecks_data();
    void startChecks();
    void hostileSubtitleDrawnLiterally_data();
    void hostileSubtitleDrawnLiterally();
};

// The classic text of every line. Two fixed filters were written with double quotes inside
// an argument; the tool never saw those quotes, so for them the arguments are compared with
// what the classic line splits into, and the text is not compared.
void TestClipLines::lines_data() {
    QTest::addColumn<ArgLine>("line");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("sameText");

    // Adds one row. sameText is passed as false only for the two filters whose classic text had
    // double quotes.
    const auto row = [](const char *name, const ArgLine &line, const QString &expected,
                        bool sameText = true) { QTest::newRow(name) << line << expected << sameText; };
    // The input and output ends shared by the edit lines; every expected text starts with a blank
    // before its first option.
    const QString io = QStringLiteral(" -i \"%1\"").arg(kIn);
    const QString tail = QStringLiteral(" -y \"%1\"").arg(kOut);

    row("remux", remuxLine(QStringLiteral("/v/a b.mp4"), kIn),
        QStringLiteral(" -fflags +genpts -i \"/v/a b.mp4\" -vcodec copy -y \"%1\"").arg(kIn));
    row("save", saveLine(kIn, {}, QStringLiteral("/out/clip.final.mp4")),
        io + QStringLiteral(" -vcodec copy -y \"/out/clip.final.mp4\""));
    row("save with rate", saveLine(kIn, QStringLiteral("25"), QStringLiteral("/out/a.mkv")),
        io + QStringLiteral(" -r 25 -vcodec copy -y \"/out/a.mkv\""));

    // Head 3 and tail 2 of 120.04 s start the cut at 3 and keep 120.04 - 3 - 2 = 115.04 s; -sn
    // leaves subtitle streams out.
    row("trim head and tail", trimLine(kIn, planTrim(true, 3, true, 2, 120.04), kOut),
        QStringLiteral(" -ss 3 -i \"%1\" -t 115.04 -sn").arg(kIn) + tail);
    // With the head off its 3 s is ignored: start 0, length 120 - 2 = 118.
    row("trim tail", trimLine(kIn, planTrim(false, 3, true, 2, 120), kOut),
        QStringLiteral(" -ss 0 -i \"%1\" -t 118 -sn").arg(kIn) + tail);
    // With the tail off its 2 s is ignored: start 2.9, length 60 - 2.9 = 57.1.
    row("trim head 2.9", trimLine(kIn, planTrim(true, 2.9, false, 2, 60), kOut),
        QStringLiteral(" -ss 2.9 -i \"%1\" -t 57.1 -sn").arg(kIn) + tail);
    row("frame rate", frameRateLine(kIn, QStringLiteral("25"), kOut), io + QStringLiteral(" -r 25") + tail);

    row("sharpen", fixedEditLine(ClipEdit::Sharpen, kIn, kOut),
        io + QStringLiteral(" -vf unsharp=luma_msize_x=7:luma_msize_y=7:luma_amount=2.5") + tail);
    row("remove colour", fixedEditLine(ClipEdit::RemoveColour, kIn, kOut),
        io + QStringLiteral(" -vf lutyuv=\"u=128:v=128\"") + tail, false);
    row("remove sound", fixedEditLine(ClipEdit::RemoveSound, kIn, kOut),
        io + QStringLiteral(" -vcodec copy -an") + tail);
    row("flickering halo", fixedEditLine(ClipEdit::FlickerHalo, kIn, kOut),
        io + QStringLiteral(" -vf vignette='PI/4+random(1)*PI/50':eval=frame") + tail);
    row("hflip", fixedEditLine(ClipEdit::HFlip, kIn, kOut), io + QStringLiteral(" -vf hflip") + tail);
    row("vflip", fixedEditLine(ClipEdit::VFlip, kIn, kOut), io + QStringLiteral(" -vf vflip") + tail);
    row("rotate cw", fixedEditLine(ClipEdit::RotateCw, kIn, kOut),
        io + QStringLiteral(" -vf transpose=1") + tail);
    row("rotate ccw", fixedEditLine(ClipEdit::RotateCcw, kIn, kOut),
        io + QStringLiteral(" -vf transpose=2") + tail);
    row("fade in", fixedEditLine(ClipEdit::FadeIn, kIn, kOut),
        io + QStringLiteral(" -vf fade=in:0:90") + tail);
    row("colour cycling", fixedEditLine(ClipEdit::ColourCycle, kIn, kOut),
        io + QStringLiteral(" -vf hue=\"H=2*PI*t:s=sin(2*PI*t)+1\"") + tail, false);
    row("halo", fixedEditLine(ClipEdit::Halo, kIn, kOut), io + QStringLiteral(" -vf vignette=PI/4") + tail);

    // Only font and text are set; the bottom offset 30, left-moving x at speed 2, size 35 and
    // colour FFFF00 come from SubtitleStyle's defaults. The comma inside mod is escaped so the
    // filter graph does not split there.
    SubtitleStyle style;
    style.fontFile = QStringLiteral("simhei.ttf");
    style.text = QStringLiteral("欢迎");
    row("subtitle", subtitleLine(kIn, style, kOut),
        io +
            QStringLiteral(
                " -vf \"drawtext=fontfile=simhei.ttf: text='欢迎': y=h-line_h-30:x=(w-mod(2*n\\,w+tw)):"
                "fontsize=35:fontcolor=#FFFF00:shadowy=0\"") +
            tail);

    // The audio's copy goes into the work folder under its own name, /run/v_tempx/audio.mp3 here.
    const QString music = audioWorkFile(QStringLiteral("/run/v_tempx/"), QStringLiteral("/m/music.mp3"));
    // The cut drops any video with -vn, copies the audio and keeps it from 00:00:00 for the given
    // length.
    row("audio cut", audioCutLine(QStringLiteral("/m/music.mp3"), QStringLiteral("00:02:00"), music),
        QStringLiteral(" -i \"/m/music.mp3\" -vn -acodec copy -ss 00:00:00 -t 00:02:00 -y \"%1\"")
            .arg(music));
    row("audio replace", audioReplaceLine(kIn, music, kOut),
        io + QStringLiteral(" -i \"%1\"").arg(music) + tail);
    row("audio lower", audioLowerLine(QStringLiteral("/m/music.mp3"), music),
        QStringLiteral(" -i \"/m/music.mp3\" -af volume=-10dB -y \"%1\"").arg(music));
    // Each input's audio is panned to stereo, the two are mixed for the first input's duration and
    // reduced to mono as [a]; the video is copied and the sound coded as AAC.
    row("audio mix", audioMixLine(kIn, music, kOut),
        io +
            QStringLiteral(" -i \"%1\" -filter_complex \"[0:a] pan=stereo|c0=1*c0|c1=1*c1 [a1], [1:a] "
                           "pan=stereo|c0=1*c0|c1=1*c1 [a2],[a1][a2]amix=duration=first,adelay=0|0,"
                           "pan=stereo|c0<c0+c1|c1<c2+c3,pan=mono|c0=c0+c1[a]\" -map \"[a]\" -map 0:v "
                           "-c:v copy -c:a aac")
                .arg(music) +
            tail);

    row("delogo",
        delogoLine(kIn, QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("100"),
                   QStringLiteral("50"), kOut),
        io + QStringLiteral(" -filter_complex \"delogo=x=10:y=10:w=100:h=50:show=0\"") + tail);
    // -ignore_loop 0 keeps the GIF looping, and shortest=1 ends the overlay with the main video.
    row("watermark animated",
        animatedWatermarkLine(kIn, QStringLiteral("/p/a b.gif"), QStringLiteral("10"), QStringLiteral("20"),
                              kOut),
        io +
            QStringLiteral(
                " -ignore_loop 0 -i \"/p/a b.gif\" -filter_complex \"[0:v][1:v]overlay=10:20:shortest=1\"") +
            tail);
    row("watermark still",
        stillWatermarkLine(kIn, QStringLiteral("/p/logo.png"), QStringLiteral("10"), QStringLiteral("20"),
                           kOut),
        io + QStringLiteral(" -i \"/p/logo.png\" -filter_complex \"overlay=10:20\"") + tail);
    // The top image sits at 0:0 and the bottom image at main_h-overlay_h+8, so its last 8 rows
    // fall below the frame.
    row("top and bottom", topBottomLine(kIn, QStringLiteral("/p/t.png"), QStringLiteral("/p/b.png"), kOut),
        io +
            QStringLiteral(" -i \"/p/t.png\" -i \"/p/b.png\" -filter_complex "
                           "\"overlay=0:0,overlay=0:main_h-overlay_h+8\"") +
            tail);
    // The ratio 16:9 reaches setsar as 16/9.
    row("resize",
        resizeLine(kIn, QStringLiteral("1280"), QStringLiteral("720"), QStringLiteral("16:9"), kOut),
        io + QStringLiteral(" -vf scale=1280:720,setsar=16/9") + tail);
    // H.264 in 4:2:0 takes even sides only: an odd side loses a pixel, -1 keeps the aspect evenly.
    row("resize to odd sides",
        resizeLine(kIn, QStringLiteral("321"), QStringLiteral("-1"), QStringLiteral("1:1"), kOut),
        io + QStringLiteral(" -vf scale=320:-2,setsar=1/1") + tail);

    // Builds the expected blurred-border graph. A blurred full-size video gets a smaller sharp
    // copy laid over it, and a file with sound also gets an atempo=1.0 branch mapped as [outa].
    const auto blur = [&](const QString &graph, bool audio) -> QString {
        return io + QStringLiteral(" -filter_complex \"[0:v]avgblur=sizeX=64:sizeY=0,") + graph +
               (audio ? QStringLiteral(";[0:a]atempo=1.0[outa]\" -map \"[outo]\" -map \"[outa]\"")
                      : QStringLiteral("\" -map \"[outo]\"")) +
               tail;
    };
    // At 90 % of 1920x1080 the inner copy is 1728x972, placed at ((1920-1728)/2, (1080-972)/2) =
    // (96, 54).
    row("blur 1920x1080 90", blurBorderLine(kIn, 1920, 1080, 90, true, kOut),
        blur(QStringLiteral(
                 "scale=1920x1080[out1];[0:v]scale=1728x972[out2];[out1][out2]overlay=x=96:y=54 [outo]"),
             true));
    // 95 % of 854 is 811.3, written as 811, and 95 % of 480 is 456; the offset (854-811)/2 = 21.5
    // keeps its half.
    row("blur 854x480 95", blurBorderLine(kIn, 854, 480, 95, true, kOut),
        blur(QStringLiteral(
                 "scale=854x480[out1];[0:v]scale=811x456[out2];[out1][out2]overlay=x=21.5:y=12 [outo]"),
             true));
    row("blur 1280x720 90", blurBorderLine(kIn, 1280, 720, 90, true, kOut),
        blur(QStringLiteral(
                 "scale=1280x720[out1];[0:v]scale=1152x648[out2];[out1][out2]overlay=x=64:y=36 [outo]"),
             true));
    // A work file without sound (after the sound was removed) gets no audio branch.
    row("blur without sound", blurBorderLine(kIn, 1280, 720, 90, false, kOut),
        blur(QStringLiteral(
                 "scale=1280x720[out1];[0:v]scale=1152x648[out2];[out1][out2]overlay=x=64:y=36 [outo]"),
             false));
}

// Tokens are always compared with what the expected text splits into, so the two rows whose text
// is skipped are still checked argument by argument.
void TestClipLines::lines() {
    QFETCH(ArgLine, line);
    QFETCH(QString, expected);
    QFETCH(bool, sameText);
    if (sameText)
        QCOMPARE(line.text(), expected);
    QCOMPARE(line.tokens(), ArgLine::splitCommandLine(expected));
}

// A typed value with blanks, quotes or options in it is one argument of the tool, never more.
void TestClipLines::valuesStayInOneArgument() {
    // A value with a blank, an option and a quoted path, such as a user could type into a field.
    const QString hostile = QStringLiteral("25 -y \"/etc/x\"");
    // One line for each place a typed value enters; the watermark line also gets a path holding a
    // quote and -y.
    const QList<ArgLine> lines = {
        frameRateLine(kIn, hostile, kOut),
        saveLine(kIn, hostile, kOut),
        resizeLine(kIn, hostile, QStringLiteral("720"), QStringLiteral("1:1"), kOut),
        delogoLine(kIn, hostile, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), kOut),
        stillWatermarkLine(kIn, QStringLiteral("/p/a \" -y b.png"), hostile, QStringLiteral("1"), kOut),
    };
    for (const ArgLine &line : lines) {
        const QStringList tokens = line.tokens();
        // Only the line's own -y before the output is found, so no typed -y became an argument of
        // its own.
        QCOMPARE(tokens.count(QStringLiteral("-y")), 1);
        QCOMPARE(tokens.last(), kOut);
        // Some single argument holds the whole hostile text.
        QVERIFY(
            std::any_of(tokens.begin(), tokens.end(), [&](const QString &t) { return t.contains(hostile); }));
    }
}

// Only clocks with three pieces are read; other shapes read as 0. "1:02:03.9" gives 3600 + 120 + 3
// = 3723, with the fraction dropped. 442805 s written back shows only the hours' last two digits:
// "23:00:05".
void TestClipLines::clocks_data() {
    QTest::addColumn<QString>("clock");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("written"); // clockFromSeconds(seconds), when it differs from clock
    QTest::newRow("plain") << "00:01:23" << 83 << "00:01:23";
    QTest::newRow("fraction cut") << "1:02:03.9" << 3723 << "01:02:03";
    QTest::newRow("no colon") << "83" << 0 << "00:00:00";
    QTest::newRow("two pieces") << "01:23" << 0 << "00:00:00";
    QTest::newRow("empty") << "" << 0 << "00:00:00";
    QTest::newRow("three seconds") << "00:00:03" << 3 << "00:00:03";
    QTest::newRow("hours over 99") << "123:00:05" << 442805 << "23:00:05";
}

void TestClipLines::clocks() {
    QFETCH(QString, clock);
    QFETCH(int, seconds);
    QFETCH(QString, written);
    QCOMPARE(secondsFromClock(clock), seconds);
    QCOMPARE(clockFromSeconds(seconds), written);
}

// Where the trim cuts, and the trims that cannot run: those fail the row with the reason.
void TestClipLines::trim_data() {
    // runs tells whether a trim line is made; problem is the status the row fails with. Both
    // switches off, or both cuts zero, make nothing and raise no problem. An unknown duration of
    // 0, a total cut as long as the video (3 + 7 of 10) or longer (30 of 20.5), and a negative cut
    // each give a problem.
    QTest::addColumn<bool>("headOn");
    QTest::addColumn<double>("head");
    QTest::addColumn<bool>("tailOn");
    QTest::addColumn<double>("tail");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("problem");
    QTest::newRow("head 2.9 of 60") << true << 2.9 << false << 0.0 << 60.0 << true << 2.9 << 57.1 << "";
    // Tail 2 of 5.04 keeps 3.04 s from the start; the head's 3 is ignored because the head is off.
    QTest::newRow("tail 2 of 5.04") << false << 3.0 << true << 2.0 << 5.04 << true << 0.0 << 3.04 << "";
    QTest::newRow("head off keeps the start")
        << false << 3.0 << true << 1.0 << 10.0 << true << 0.0 << 9.0 << "";
    QTest::newRow("zero cut: nothing to do")
        << true << 0.0 << true << 0.0 << 20.0 << false << 0.0 << 0.0 << "";
    QTest::newRow("no trim option") << false << 3.0 << false << 2.0 << 0.0 << false << 0.0 << 0.0 << "";
    QTest::newRow("unknown duration")
        << true << 1.0 << false << 0.0 << 0.0 << false << 0.0 << 0.0 << "无法修减片断：视频时长未知";
    QTest::newRow("head and tail as long as the video")
        << true << 3.0 << true << 7.0 << 10.0 << false << 0.0 << 0.0
        << "无法修减片断：片头片尾共减10秒，不短于视频时长10秒";
    QTest::newRow("head longer than the video") << true << 30.0 << false << 0.0 << 20.5 << false << 0.0 << 0.0
                                                << "无法修减片断：片头片尾共减30秒，不短于视频时长20.5秒";
    QTest::newRow("negative tail") << false << 0.0 << true << -2.0 << 20.0 << false << 0.0 << 0.0
                                   << "无法修减片断：减去的秒数不能是负数";
}

void TestClipLines::trim() {
    QFETCH(bool, headOn);
    QFETCH(double, head);
    QFETCH(bool, tailOn);
    QFETCH(double, tail);
    QFETCH(double, duration);
    const TrimPlan plan = planTrim(headOn, head, tailOn, tail, duration);
    QTEST(plan.runs, "runs");
    QTEST(plan.start, "start");
    QFETCH(double, length);
    // The length is a difference of doubles (60 - 2.9 is not exactly 57.1), so it is compared
    // within 1e-9; the start is compared exactly.
    QVERIFY2(qAbs(plan.length - length) < 1e-9, qPrintable(QString::number(plan.length)));
    QTEST(plan.problem, "problem");
}

// inner is "width height x y" of the sharp copy, and the percent may come with or without "%". In
// "odd third", 33.3 % of 100 becomes 33, and the offset is (100 - 33)/2 = 33.5.
void TestClipLines::blurNumbers_data() {
    QTest::addColumn<QString>("percentText");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("inner"); // "w2 h2 x y"
    QTest::newRow("90% 1920") << "90%" << 1920 << 1080 << "1728 972 96 54";
    QTest::newRow("95% 854") << "95%" << 854 << 480 << "811 456 21.5 12";
    QTest::newRow("plain 90") << "90" << 1280 << 720 << "1152 648 64 36";
    QTest::newRow("odd third") << "33.3%" << 100 << 100 << "33 33 33.5 33.5";
}

void TestClipLines::blurNumbers() {
    QFETCH(QString, percentText);
    QFETCH(int, width);
    QFETCH(int, height);
    double p = 0;
    QVERIFY(readPercent(percentText, &p));
    const BlurGeometry g = blurGeometry(width, height, p);
    // decimalText writes whole offsets with no fraction (96) and halves as 21.5.
    QTEST(QStringLiteral("%1 %2 %3 %4")
              .arg(g.innerWidth)
              .arg(g.innerHeight)
              .arg(decimalText(g.x), decimalText(g.y)),
          "inner");
}

void TestClipLines::smallRules() {
    // hexColour takes red from the lowest byte, then green, then blue, and writes RRGGBB. 65535
    // has red FF and green FF, giving FFFF00. 5 | (160 << 8) has red 05 and green A0, giving
    // 05A000.
    QCOMPARE(hexColour(65535), QStringLiteral("FFFF00"));
    QCOMPARE(hexColour(255), QStringLiteral("FF0000"));
    QCOMPARE(hexColour(5 | (160 << 8)), QStringLiteral("05A000"));
    QCOMPARE(hexColour(0), QStringLiteral("000000"));
    QCOMPARE(hexColour(16777215), QStringLiteral("FFFFFF"));

    // With the first direction text, x starts at w and falls by speed pixels per frame n, wrapping
    // after w+tw. With the second, x starts at -tw and grows.
    QCOMPARE(subtitleXExpression(QStringLiteral("向左"), QStringLiteral("2")),
             QStringLiteral("x=(w-mod(2*n\\,w+tw))"));
    QCOMPARE(subtitleXExpression(QStringLiteral("向右"), QStringLiteral("3")),
             QStringLiteral("x=(mod(3*n\\,w+tw)-tw)"));

    // describedSeconds reads the Duration field of the tool's description. 00:01:02.50 gives 62.5,
    // and 123:00:01.00 gives 442801 with every hour kept. For N/A, value_or(0) yields 0 whether
    // the result is empty or zero.
    QCOMPARE(
        describedSeconds(QStringLiteral("Input #0\n  Duration: 00:01:02.50, start: 0.000000")).value_or(0),
        62.5);
    QCOMPARE(describedSeconds(QStringLiteral("  Duration: 123:00:01.00, start")).value_or(0), 442801.0);
    QCOMPARE(describedSeconds(QStringLiteral("  Duration: N/A, start: 0.000000")).value_or(0), 0.0);
    // Trailing zeros are not written: 115.04 stays, while 2.0004 is written as 2.
    QCOMPARE(secondsText(115.04), QStringLiteral("115.04"));
    QCOMPARE(secondsText(3), QStringLiteral("3"));
    QCOMPARE(secondsText(2.0004), QStringLiteral("2"));

    // Only a lower-case .gif suffix counts as animated; .GIF does not.
    QVERIFY(isAnimatedWatermark(QStringLiteral("/p/logo.gif")));
    QVERIFY(!isAnimatedWatermark(QStringLiteral("/p/logo.GIF")));
    QVERIFY(!isAnimatedWatermark(QStringLiteral("/p/logo.png")));

    // The audio's copy has a name of its own, never a row's work file, whatever the audio is called.
    QCOMPARE(audioWorkFile(QStringLiteral("/w/"), QStringLiteral("/m/music.mp3")),
             QStringLiteral("/w/audio.mp3"));
    // The suffix is kept, .mkv here, and a file without one gets .mka; the dot in the folder /m.d
    // is not taken for a suffix.
    QCOMPARE(audioWorkFile(QStringLiteral("/w/"), QStringLiteral("/m/1.mkv")),
             QStringLiteral("/w/audio.mkv"));
    QCOMPARE(audioWorkFile(QStringLiteral("/w/"), QStringLiteral("/m.d/sound")),
             QStringLiteral("/w/audio.mka"));
}

// No edit is chosen by default. Chosen edits come back in one fixed order (trim, flip, subtitle,
// watermark, blurred border), whatever order the flags were set in.
void TestClipLines::editOrder() {
    ClipOptions o;
    QVERIFY(chosenEdits(o).isEmpty());
    o.blurBorder = o.watermark = o.hflip = o.trimTail = o.subtitle = true;
    QCOMPARE(chosenEdits(o), (QList<ClipEdit>{ClipEdit::Trim, ClipEdit::HFlip, ClipEdit::Subtitle,
                                              ClipEdit::Watermark, ClipEdit::BlurBorder}));
    // before is the status while the edit runs, after is the status once it is done.
    QCOMPARE(clipEditTexts(ClipEdit::Watermark).before, QStringLiteral("添加图片水印"));
    QCOMPARE(clipEditTexts(ClipEdit::BlurBorder).after, QStringLiteral("背景已虚化"));
}

// Only the last progress line counts: after the \r the count is 77, not 12. A run that wrote no
// picture gives 0, and output with no frame= field gives -1.
void TestClipLines::framesWritten_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("frames");
    QTest::newRow("last progress line counts")
        << "frame=   12 fps=0.0 q=-1.0 size=4kB time=00:00:00.48\rframe=   77 fps=0.0 q=-1.0 Lsize=19kB "
           "time=00:00:03.96\n"
        << 77;
    QTest::newRow("no picture written")
        << "frame=    0 fps=0.0 q=-1.0 Lsize=       6kB time=00:00:00.99 bitrate=  52.8kbits/s\n"
           "video:0kB audio:2kB subtitle:0kB other streams:0kB global headers:3kB muxing overhead: 227%\n"
        << 0;
    QTest::newRow("audio only") << "size=     120kB time=00:00:03.00 bitrate= 327.7kbits/s speed= 300x\n"
                                << -1;
}

void TestClipLines::framesWritten() {
    QFETCH(QString, output);
    QTEST(writtenFrames(output), "frames");
}

// Ordinary text, Chinese included, is left as it is. A quote becomes \'\'', a colon \:, a
// backslash four backslashes, % gets two backslashes before it, and outer blanks get one each.
void TestClipLines::drawtextEscaping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("ordinary") << "欢迎 光临 ABC-123!"
                              << "欢迎 光临 ABC-123!";
    QTest::newRow("quote") << "It's"
                           << "It\\'\\''s";
    QTest::newRow("colon") << "a:b"
                           << "a\\:b";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\\\\\b";
    QTest::newRow("percent") << "%{pts}"
                             << "\\\\%{pts}";
    QTest::newRow("outer blanks") << " x "
                                  << "\\ x\\ ";
}

void TestClipLines::drawtextEscaping() {
    QFETCH(QString, text);
    QTEST(drawtextText(text), "escaped");
}

// message is empty when the start may go ahead; otherwise it holds one problem per line. focusText
// says whether the subtitle text field gets focus, and fontSize is the size the options hold after
// the check.
void TestClipLines::startChecks_data() {
    QTest::addColumn<ClipOptions>("options");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("focusText");
    QTest::addColumn<QString>("fontSize");

    // The base subtitle options use the font found on the system, which may be none.
    ClipOptions subtitle;
    subtitle.subtitle = true;
    subtitle.subtitleText = QStringLiteral("你好");
    subtitle.fontFile = testFont();

    ClipOptions o = subtitle;
    o.subtitleText.clear();
    // Empty text plus a watermark with no image gives both messages, text first, and the focus
    // goes to the text.
    o.watermark = true; // both are named
    QTest::newRow("empty subtitle")
        << o << "请先输入字幕文字！\n请先选择一张水印图片！可以选择gif动图或png透明图的。" << true << "35";
    o = subtitle;
    o.fontSize = QStringLiteral("0");
    QTest::newRow("size 0 becomes 35") << o << "" << false << "35";
    o.fontSize = QStringLiteral("big");
    QTest::newRow("size no number becomes 35") << o << "" << false << "35";
    o = subtitle;
    o.fontFile.clear();
    QTest::newRow("no font") << o << "没有找到可用的字体，无法添加滚动字幕！请先在系统中安装字体。" << false
                             << "35";
    o = ClipOptions();
    o.watermark = true;
    o.topBottom = true;
    // Every problem of a start at once, a line each.
    QTest::newRow("watermark, top and bottom")
        << o
        << "请先选择一张水印图片！可以选择gif动图或png透明图的。\n请先选择一张放置于视频顶端的图片！\n请先选"
           "择一张放置于视频底端的图片！"
        << false << "35";
    o = ClipOptions();
    o.watermark = true;
    o.mergeAudio = true;
    // An audio path of blanks counts as no audio chosen.
    o.audioPath = QStringLiteral("  ");
    QTest::newRow("watermark and audio")
        << o << "请先选择一张水印图片！可以选择gif动图或png透明图的。\n请先选择要合并的音频文件！" << false
        << "35";
    o = ClipOptions();
    o.topBottom = true;
    o.bottomImage = QStringLiteral("/b.png");
    QTest::newRow("top") << o << "请先选择一张放置于视频顶端的图片！" << false << "35";
    o.topImage = QStringLiteral("/t.png");
    o.bottomImage.clear();
    QTest::newRow("bottom") << o << "请先选择一张放置于视频底端的图片！" << false << "35";
    o = ClipOptions();
    o.resize = true;
    // A width with arguments in it is refused and quoted back whole.
    o.width = QStringLiteral("1280 -y /some/file");
    QTest::newRow("width with arguments")
        << o << "视频宽度必须是2到16384之间的整数，现在是“1280 -y /some/file”。" << false << "35";
    // Sizes the encoders take, and the scaler's own keep-the-ratio values.
    for (const char *width : {"2", "16384", "-1", "-2", "0"}) {
        o.width = QString::fromLatin1(width);
        QTest::addRow("width %s", width) << o << "" << false << "35";
    }
    for (const char *width : {"99999", "1", "16385", "-3"}) {
        o.width = QString::fromLatin1(width);
        QTest::addRow("width %s", width)
            << o << QStringLiteral("视频宽度必须是2到16384之间的整数，现在是“%1”。").arg(o.width) << false
            << "35";
    }
    o = ClipOptions();
    o.frameRate = true;
    // A rate may be a fraction; 30000/1001 is about 29.97.
    o.fps = QStringLiteral("30000/1001");
    QTest::newRow("rational rate") << o << "" << false << "35";
    o.fps = QStringLiteral("abc");
    QTest::newRow("rate") << o << "帧速率必须是1到240之间的数字或分数，现在是“abc”。" << false << "35";
    for (const char *fps : {"1", "240", "24000/1001"}) {
        o.fps = QString::fromLatin1(fps);
        QTest::addRow("rate %s", fps) << o << "" << false << "35";
    }
    // Each lies outside 1 to 240: 0.5, 241, 1000/1 = 1000 and 1/2 = 0.5.
    for (const char *fps : {"0.5", "241", "1000/1", "1/2"}) {
        o.fps = QString::fromLatin1(fps);
        QTest::addRow("rate %s", fps)
            << o << QStringLiteral("帧速率必须是1到240之间的数字或分数，现在是“%1”。").arg(o.fps) << false
            << "35";
    }
    o = ClipOptions();
    o.blurBorder = true;
    // 0 % and 0.5 % are below the lowest allowed 1; "1" without a sign is accepted.
    o.blurPercent = QStringLiteral("0%");
    QTest::newRow("percent 0") << o << "虚化缩小比例必须是1到100之间的百分数，现在是“0%”。" << false << "35";
    o.blurPercent = QStringLiteral("0.5%");
    QTest::newRow("percent 0.5") << o << "虚化缩小比例必须是1到100之间的百分数，现在是“0.5%”。" << false
                                 << "35";
    o.blurPercent = QStringLiteral("1");
    QTest::newRow("percent 1") << o << "" << false << "35";
    o = ClipOptions();
    o.delogo = true;
    // The blanks around 12 raise no message; only the ratio carrying a filter is refused.
    o.delogoX = QStringLiteral(" 12 ");
    o.resize = true;
    o.ratio = QStringLiteral("16:9,drawtext");
    QTest::newRow("ratio with a filter and a blank around a number")
        << o << "视频比例必须是“16:9”这样的比例，现在是“16:9,drawtext”。" << false << "35";
    // With text, font, width and ratio all wrong, the messages come in that order and the focus
    // goes to the text.
    o.subtitle = true;
    o.fontFile.clear();
    o.width = QStringLiteral("wide");
    QTest::newRow("text, font and two values at once")
        << o
        << "请先输入字幕文字！\n没有找到可用的字体，无法添加滚动字幕！请先在系统中安装字体。\n"
           "视频宽度必须是2到16384之间的整数，现在是“wide”。\n视频比例必须是“16:9”这样的比例，现在是“16:9,"
           "drawtext”。"
        << true << "35";
    o = ClipOptions();
    o.trimHead = true;
    o.headSeconds = QStringLiteral("-3");
    QTest::newRow("negative head") << o << "片头减时必须是不小于0的秒数，现在是“-3”。" << false << "35";
}

// options is this row's own copy; checkClipStart can rewrite its fontSize ("0" and "big" become
// "35"), which the last check reads.
void TestClipLines::startChecks() {
    QFETCH(ClipOptions, options);
    QFETCH(QString, message);
    if (options.subtitle && !options.fontFile.isEmpty() && testFont().isEmpty())
        QSKIP("no font installed");
    const ClipStartCheck check = checkClipStart(options);
    QCOMPARE(check.message, message);
    QTEST(check.focus == ClipStartCheck::Focus::SubtitleText, "focusText");
    QTEST(options.fontSize, "fontSize");
}

// Texts with the filter language's quote, separators, brackets, backslashes, %{...} expansion,
// outer blanks, and characters beyond the basic plane.
void TestClipLines::hostileSubtitleDrawnLiterally_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("ordinary") << QStringLiteral("欢迎 ABC");
    QTest::newRow("quote") << QStringLiteral("It's 'quoted'");
    QTest::newRow("colon and comma") << QStringLiteral("a:b,c;d[e]");
    QTest::newRow("backslash") << QStringLiteral("C:\\dir\\n");
    QTest::newRow("expansion") << QStringLiteral("50% %{pts} {x}");
    QTest::newRow("outer blanks") << QStringLiteral("  mid  ");
    QTest::newRow("emoji") << QStringLiteral("ok 😀 𠀀");
}

// The escaped text, drawn into a frame, must give exactly the frame the same text gives when
// the tool reads it from a file with expansion off, and a frame with text on it.
void TestClipLines::hostileSubtitleDrawnLiterally() {
    QFETCH(QString, text);
    const QString font = testFont();
    if (font.isEmpty())
        QSKIP("no font installed");
    QTemporaryDir dir;
    // The same text in a file, read with expansion=none, gives the literal reference drawing.
    const QString textFile = dir.filePath(QStringLiteral("text.txt"));
    QVERIFY(writeFile(textFile, text.toUtf8()));

    SubtitleStyle style;
    style.fontFile = font;
    style.text = text;
    style.speed = QStringLiteral("40"); // moving left: frame 5 shows the text's start at x = w - 200
    const QString filter = drawtextFilter(style);
    // Only the ": text='...'" piece is swapped for textfile and expansion=none, so the two filters
    // differ only in how the text arrives.
    QString reference = filter;
    reference.replace(QStringLiteral(": text='") + drawtextText(text) + u'\'',
                      QStringLiteral(":textfile=") + filterValue(textFile) +
                          QStringLiteral(":expansion=none"));
    // If the replace found nothing, both filters would be equal and the frame comparison below
    // would prove nothing.
    QVERIFY(reference != filter);

    // Renders 1 s of black 480x120 at 25 fps through vf and keeps only frame 5, as raw gray bytes:
    // one per pixel, 480 * 120 in all. On failure the log's last 600 characters are printed and
    // the read returns nothing, so the size check fails.
    const auto frame = [&](const QString &vf, const QString &name) {
        const QString out = dir.filePath(name);
        int code = -1;
        const QString log =
            runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-y"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=c=black:s=480x120:r=25:d=1"), QStringLiteral("-vf"),
                       vf + QStringLiteral(",select=eq(n\\,5)"), QStringLiteral("-frames:v"),
                       QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                       QStringLiteral("-pix_fmt"), QStringLiteral("gray"), out},
                      &code);
        QFile f(out);
        if (code != 0 || !f.open(QIODevice::ReadOnly))
            qWarning().noquote() << log.right(600);
        return f.readAll();
    };
    const QByteArray drawn = frame(filter, QStringLiteral("drawn.gray"));
    const QByteArray fromFile = frame(reference, QStringLiteral("file.gray"));
    // A plain black frame through the null filter, for the check that text was drawn at all.
    const QByteArray blank = frame(QStringLiteral("null"), QStringLiteral("blank.gray"));
    QCOMPARE(drawn.size(), 480 * 120);
    QVERIFY(drawn != blank);
    // The escaped text must give exactly the pixels of the text read literally from the file.
    QVERIFY(drawn == fromFile);
}

// Runs the tests without making an application object.
QTEST_APPLESS_MAIN(TestClipLines)
#include "test_clip_lines.moc"
