// yanzhou-cli clip as a user runs it: every edit on a generated clip with sound, checked with
// ffmpeg (streams, duration, frame size); the subtitle drawn; a failing edit; --dry-run;
// --from-settings with options given on top; usage errors.

#include "jobs/clip/clip_settings.h"
#include "support/colour_font.h"
#include "support/test_support.h"
#include "tool/run_directory.h"
#include "tool/settings_file.h"
#include "tool/stream_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;
using namespace yz::test;

namespace {

CliRun runClip(const QStringList &args, const RunDir &run) {
    return runCli(QStringList{QStringLiteral("clip")} + args, run);
}

QString frameSize(const QString &path) {
    const QSize s = readFrameSize(runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), path}));
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Frame n of a video as grey bytes.
QByteArray grabFrame(const QString &video, int n) {
    const QString raw = video + QStringLiteral(".gray");
    runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
               video, QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(n),
               QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
               QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"), raw});
    QFile f(raw);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool makeImage(const QString &path, const QString &source) {
    int code = -1;
    runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               source, QStringLiteral("-frames:v"), QStringLiteral("1"), path},
              &code);
    return code == 0;
}

} // namespace

class TestCliClip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyEdit_data();
    void everyEdit();
    void subtitleIsDrawn();
    void defaultFontDrawsMixedText();
    void anyTextIsDrawn_data();
    void anyTextIsDrawn();
    void subtitleLineFollowsTheFont_data();
    void subtitleLineFollowsTheFont();
    void characterNoFontHasIsWarned();
    void failingEdit_data();
    void failingEdit();
    void dryRunPrintsEveryLine();
    void fromSettingsWithOverrides();
    void usageErrors_data();
    void usageErrors();

private:
    QString media(const QString &name) const { return m_media.filePath(name); }
    QTemporaryDir m_media;
    QString m_clip;      // 2 s, 160x120, with sound, one key frame
    QString m_keyFramed; // the same with a key frame every 5 frames
    QString m_grey;      // 2 s of grey, 320x120, without sound
    QTemporaryDir m_fonts;
    QString m_fontConfig; // the system's fonts and a colour emoji font of the tests' own
};

void TestCliClip::initTestCase() {
    m_clip = media(QStringLiteral("clip.mp4"));
    QVERIFY(makeClip(m_clip, 2.0));
    m_keyFramed = media(QStringLiteral("keyframed.mp4"));
    QVERIFY(makeClip(m_keyFramed, 2.0, QSize(160, 120), QStringLiteral("yuv420p"), true,
                     {QStringLiteral("-g"), QStringLiteral("5")}));
    m_grey = media(QStringLiteral("grey.mkv"));
    int made = -1;
    runFfmpeg({"-v", "error", "-f", "lavfi", "-i", "color=c=0x606060:s=320x120:r=25:d=2", "-vcodec",
               "libx264", "-pix_fmt", "yuv420p", "-y", m_grey},
              &made);
    QCOMPARE(made, 0);
    QVERIFY(writeColourFont(m_fonts.filePath(QStringLiteral("TestColourEmoji.ttf")),
                            QStringLiteral("Test Colour Emoji"), {{0x1F525, 0xFF5A00}}));
    m_fontConfig = writeFontConfigWith(m_fonts.path());
    QVERIFY(!m_fontConfig.isEmpty());
    QVERIFY(makeImage(media(QStringLiteral("logo.png")), QStringLiteral("color=c=red:s=32x16")));
    QVERIFY(makeImage(media(QStringLiteral("top.png")), QStringLiteral("color=c=blue:s=160x20")));
    QVERIFY(makeImage(media(QStringLiteral("bottom.png")), QStringLiteral("color=c=green:s=160x20")));
    int code = -1;
    runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc=s=32x16:r=10:d=0.5"), media(QStringLiteral("anim.gif"))},
              &code);
    QCOMPARE(code, 0);
    runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=660:duration=3"), media(QStringLiteral("music.wav"))},
              &code);
    QCOMPARE(code, 0);
}

void TestCliClip::everyEdit_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("streams");
    QTest::addColumn<QString>("size");
    QTest::addColumn<double>("minSeconds");
    QTest::addColumn<double>("maxSeconds");

    const QString v = QStringLiteral("Video");
    const QString va = QStringLiteral("Video,Audio");
    const QString full = QStringLiteral("160x120");
    const auto row = [](const char *name, const QStringList &args, const QString &streams,
                        const QString &size, double min = 1.7,
                        double max = 2.3) { QTest::newRow(name) << args << streams << size << min << max; };
    // The trim cuts exactly, between key frames too (the trim's clip has one every 5 frames).
    row("trim", {"--trim-head", "0.5", "--trim-tail", "0.4"}, va, full, 1.05, 1.2);
    // From the very start the picture stays, also in a clip whose only key frame is its first.
    row("trim tail only", {"--trim-tail", "1"}, va, full, 0.95, 1.1);
    row("frame rate", {"--fps", "10"}, va, full);
    row("sharpen", {"--sharpen"}, va, full);
    row("grey", {"--grey"}, va, full);
    row("mute", {"--mute"}, v, full);
    row("flicker halo", {"--flicker-halo"}, va, full);
    row("hflip", {"--hflip"}, va, full);
    row("vflip", {"--vflip"}, va, full);
    row("rotate cw", {"--rotate-cw"}, va, "120x160");
    row("rotate ccw", {"--rotate-ccw"}, va, "120x160");
    row("fade in", {"--fade-in"}, va, full);
    row("colour cycle", {"--colour-cycle"}, va, full);
    row("halo", {"--halo"}, va, full);
    row("subtitle", {"--subtitle", "It's 100%: {ok} \\o/", "--font", testFont(), "--direction", "right"}, va,
        full);
    row("audio mixed", {"--audio", m_media.filePath("music.wav")}, va, full);
    row("audio replaces", {"--mute", "--audio", m_media.filePath("music.wav")}, va, full);
    row("delogo", {"--delogo", "10,10,40,20"}, va, full);
    row("watermark", {"--watermark", m_media.filePath("logo.png") + ",5,5"}, va, full);
    row("animated watermark", {"--watermark", m_media.filePath("anim.gif")}, va, full);
    row("top and bottom",
        {"--top-bottom", m_media.filePath("top.png") + ',' + m_media.filePath("bottom.png")}, va, full);
    row("resize", {"--resize", "96,64,1:1"}, va, "96x64");
    row("blurred border", {"--blur-border", "80%"}, va, full);
    row("blurred border without sound", {"--mute", "--blur-border", "80"}, v, full);
    row("five at once", {"--sharpen", "--hflip", "--halo", "--resize", "128,96", "--fade-in"}, va, "128x96");
}

// Every edit run for real; the output is checked by what ffmpeg reads from it.
void TestCliClip::everyEdit() {
    QFETCH(QStringList, args);
    QFETCH(QString, streams);
    QFETCH(QString, size);
    QFETCH(double, minSeconds);
    QFETCH(double, maxSeconds);
    if (args.contains(QString()))
        QSKIP("no font installed");
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const QString source = args.contains(QStringLiteral("--trim-head")) ? m_keyFramed : m_clip;
    const CliRun r = runClip(args + QStringList{QStringLiteral("--into"), out, source}, run);
    const QString output =
        out + QStringLiteral("/") + QFileInfo(source).completeBaseName() + QStringLiteral(".mp4");
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // The fifth field says how a trim was made: copied between key frames where the clip has
    // them after the cut, encoded whole where it has none before the cut end.
    const QString how = args.contains(QStringLiteral("--trim-head"))
                            ? QStringLiteral("快速修减：重新编码 2 帧，复制 25 帧")
                        : args.contains(QStringLiteral("--trim-tail"))
                            ? QStringLiteral("修减：全部重新编码（结尾之前没有关键帧）")
                            : QString();
    QCOMPARE(r.lines(), QStringList{QStringLiteral(">任务完成<\t%1\t%2\t").arg(output, source) +
                                    (how.isEmpty() ? QString() : u'\t' + how)});
    QCOMPARE(streamKinds(output).join(u','), streams);
    QCOMPARE(frameSize(output), size);
    const double seconds = mediaDuration(output);
    QVERIFY2(seconds >= minSeconds && seconds <= maxSeconds, qPrintable(QString::number(seconds)));
    QCOMPARE(filesIn(out), QStringList{QFileInfo(output).fileName()});
    QVERIFY(!QFileInfo::exists(run.path() + QStringLiteral("/v_tempx")));
    QCOMPARE(filesIn(run.path() + QStringLiteral("/bin")), QStringList{QStringLiteral("ffmpeg")});
}

// The same frame with and without the subtitle differs; the text with quotes, colons and
// percent signs does not break the run (checked above).
void TestCliClip::subtitleIsDrawn() {
    const QString font = testFont();
    if (font.isEmpty())
        QSKIP("no font installed");
    RunDir run;
    const QString plain = run.path() + QStringLiteral("/plain");
    const QString titled = run.path() + QStringLiteral("/titled");
    QCOMPARE(
        runClip({QStringLiteral("--into"), plain, QStringLiteral("--format"), QStringLiteral("mkv"), m_clip},
                run)
            .exitCode,
        0);
    QCOMPARE(runClip({QStringLiteral("--into"), titled, QStringLiteral("--format"), QStringLiteral("mkv"),
                      QStringLiteral("--subtitle"), QStringLiteral("欢迎 %{pts}"), QStringLiteral("--font"),
                      font, QStringLiteral("--speed"), QStringLiteral("4"), m_clip},
                     run)
                 .exitCode,
             0);
    const QByteArray a = grabFrame(plain + QStringLiteral("/clip.mkv"), 20);
    const QByteArray b = grabFrame(titled + QStringLiteral("/clip.mkv"), 20);
    QCOMPARE(a.size(), 160 * 120);
    QCOMPARE(b.size(), a.size());
    QVERIFY(a != b);
}

// A new user's first subtitle, with no font chosen: the default face draws the Latin letters
// and digits as well as the Chinese (a face without them would be refused, or draw boxes), so
// the picture is the one drawn with a face known to have every glyph.
void TestCliClip::defaultFontDrawsMixedText() {
    const QString reference = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    if (!QFileInfo::exists(reference))
        QSKIP("WenQuanYi Micro Hei is not installed");
    RunDir run;
    const QStringList subtitle{QStringLiteral("--format"),   QStringLiteral("mkv"),
                               QStringLiteral("--subtitle"), QStringLiteral("Hello 频道 2024"),
                               QStringLiteral("--speed"),    QStringLiteral("4")};
    const QString chosen = run.path() + QStringLiteral("/default");
    const QString drawn = run.path() + QStringLiteral("/reference");
    const CliRun first = runClip(subtitle + QStringList{QStringLiteral("--into"), chosen, m_clip}, run);
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QCOMPARE(runClip(subtitle + QStringList{QStringLiteral("--font"), reference, QStringLiteral("--into"),
                                            drawn, m_clip},
                     run)
                 .exitCode,
             0);
    const QByteArray a = grabFrame(chosen + QStringLiteral("/clip.mkv"), 20);
    const QByteArray b = grabFrame(drawn + QStringLiteral("/clip.mkv"), 20);
    QCOMPARE(a.size(), 160 * 120);
    QCOMPARE(a, b);
}

// What creators type: emoji and a word of another script beside the Chinese. The default font
// lacks some of it, so the text is drawn as a picture, in the chain, in one pass and in a
// preview; the emoji in colour (with a colour emoji font of the tests' own, so on any machine).
void TestCliClip::anyTextIsDrawn_data() {
    QTest::addColumn<QStringList>("way");
    QTest::addColumn<QString>("output");
    QTest::newRow("chain") << QStringList{} << "grey.mkv";
    QTest::newRow("one pass") << QStringList{"--one-pass"} << "grey.mkv";
    QTest::newRow("preview") << QStringList{"--preview", "1.6"} << "grey.png";
}

void TestCliClip::anyTextIsDrawn() {
    QFETCH(QStringList, way);
    QFETCH(QString, output);
    if (testFont().isEmpty())
        QSKIP("no font installed");
    RunDir run;
    QProcessEnvironment env = cliEnvironment(run.path());
    env.insert(QStringLiteral("FONTCONFIG_FILE"), m_fontConfig);
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli(QStringList{"clip"} + way +
                                QStringList{"--subtitle", "新品🔥🔥🔥 Hello مرحبا", "--colour", "FFFFFF",
                                            "--speed", "4", "--format", "mkv", "--into", out, m_grey},
                            env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("系统中没有")), qPrintable(r.err));
    // At 1.6 s (frame 40) the text has come 156 pixels in: the Chinese and the emoji show.
    const QString made = out + u'/' + output;
    const QString raw = made + QStringLiteral(".rgb");
    int code = -1;
    // The preview is that one frame already.
    const QString frame =
        output.endsWith(QLatin1String(".png")) ? QStringLiteral("null") : QStringLiteral("select=eq(n\\,40)");
    runFfmpeg({"-v", "error", "-i", made, "-vf", frame, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
               "rgb24", "-y", raw},
              &code);
    QCOMPARE(code, 0);
    QFile file(raw);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rgb = file.readAll();
    QCOMPARE(rgb.size(), 320 * 120 * 3);
    int white = 0;
    int coloured = 0;
    for (qsizetype i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = uchar(rgb[i]);
        const int g = uchar(rgb[i + 1]);
        const int b = uchar(rgb[i + 2]);
        white += r > 200 && g > 200 && b > 200;
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 90;
    }
    QVERIFY2(white > 100, "the text is not there");
    QVERIFY2(coloured > 300, "the emoji are not in colour");
}

// A font that has every character keeps the subtitle filter's line as it always was; another
// text is laid over the video as a picture drawn once for the run, in the chain and in one pass.
void TestCliClip::subtitleLineFollowsTheFont_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("unwanted");
    QTest::newRow("covered")
        << QStringList{"--subtitle", "新品 Hello"}
        << " -vf \"drawtext=fontfile=wqy-microhei.ttc: text='新品 Hello': "
           "y=h-line_h-30:x=(w-mod(2*n\\,w+tw)):fontsize=35:fontcolor=#FFFF00:shadowy=0\""
        << "overlay";
    QTest::newRow("emoji") << QStringList{"--subtitle", "新品🔥"}
                           << "/subtitle.png\" -filter_complex \"[0:v][1:v]overlay=x=(W-mod(2*(n-1)\\,W+"
                           << "drawtext";
    QTest::newRow("emoji in one pass") << QStringList{"--subtitle", "新品🔥", "--one-pass"}
                                       << "/subtitle.png\" -filter_complex \"[0:v][1:v]overlay=x=(W-mod("
                                       << "drawtext";
}

void TestCliClip::subtitleLineFollowsTheFont() {
    QFETCH(QStringList, args);
    QFETCH(QString, wanted);
    QFETCH(QString, unwanted);
    const QString font = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    if (!QFileInfo::exists(font))
        QSKIP("WenQuanYi Micro Hei is not installed");
    RunDir run;
    const CliRun r = runClip(args + QStringList{"--font", font, "--dry-run", m_clip}, run);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(wanted), qPrintable(r.out));
    QVERIFY2(!r.out.contains(unwanted), qPrintable(r.out));
}

// A character no installed font has is named, and the video is made with the rest of the text.
void TestCliClip::characterNoFontHasIsWarned() {
    if (testFont().isEmpty())
        QSKIP("no font installed");
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runClip({"--subtitle", QStringLiteral("Hi \u0378 好"), "--into", out, m_clip}, run);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("系统中没有能显示这些字符的字体：\u0378。")), qPrintable(r.err));
    QVERIFY(mediaDuration(out + QStringLiteral("/clip.mp4")) > 1.5);
}

// A run that fails, or writes a video without a picture, fails its row at that step; nothing
// is saved; exit 1.
void TestCliClip::failingEdit_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    // A missing watermark is refused before any run (see the failure table); a logo box
    // outside the frame is known only to the tool.
    QTest::newRow("logo box outside the frame")
        << QStringList{"--delogo", "1000,1000,10,10"} << "失败：正在去水印"
        << "ffmpeg：Logo area is outside of the frame";
}

void TestCliClip::failingEdit() {
    QFETCH(QStringList, args);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runClip(args + QStringList{QStringLiteral("--into"), out, m_clip}, run);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.lines().size(), 1);
    QVERIFY2(r.lines().constFirst().startsWith(status + QStringLiteral("\t-\t") + m_clip + u'\t'),
             qPrintable(r.out));
    QCOMPARE(r.lines().constFirst().section(u'\t', 3), reason);
    QCOMPARE(filesIn(out), QStringList());
    QVERIFY(!QFileInfo::exists(run.path() + QStringLiteral("/v_tempx")));
}

// Every line a row runs, in order, with the tool's path; nothing is written.
void TestCliClip::dryRunPrintsEveryLine() {
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r =
        runClip({QStringLiteral("--dry-run"), QStringLiteral("--hflip"), QStringLiteral("--audio"),
                 media("music.wav"), QStringLiteral("--into"), out, m_clip, m_clip},
                run);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.lines();
    QCOMPARE(lines.size(), 10); // per row: remux, flip, audio, mix, save
    const QString work = run.path() + QStringLiteral("/v_tempx/");
    const QString tool = QDir::toNativeSeparators(toolPath());
    const QString q = QStringLiteral("\"");
    QCOMPARE(lines.at(0),
             tool + " -fflags +genpts -i " + q + m_clip + q + " -vcodec copy -y " + q + work + "1.mkv" + q);
    QCOMPARE(lines.at(1),
             tool + " -i " + q + work + "1.mkv" + q + " -vf hflip -y " + q + work + "1a.mkv" + q);
    QVERIFY(lines.at(2).endsWith(" -af volume=-10dB -y " + q + work + "audio.wav" + q));
    QCOMPARE(lines.at(4),
             tool + " -i " + q + work + "1.mkv" + q + " -vcodec copy -y " + q + out + "/clip.mp4" + q);
    QVERIFY(lines.at(9).endsWith(QStringLiteral("-y \"%1/clip_new.mp4\"").arg(out)));
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(!QFileInfo::exists(work));
}

// The page's saved options, with options given on the command line on top.
void TestCliClip::fromSettingsWithOverrides() {
    RunDir run;
    ClipOptions saved;
    saved.hflip = true;
    saved.resize = true;
    saved.width = QStringLiteral("96");
    saved.height = QStringLiteral("64");
    saved.rotateCcw = true;
    QVERIFY(writeClipOptions(SettingsFile(settingsPath()), saved));
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r =
        runClip({QStringLiteral("--from-settings"), QStringLiteral("--rotate-cw"), QStringLiteral("--resize"),
                 QStringLiteral("80,48"), QStringLiteral("--into"), out, QStringLiteral("--dry-run"), m_clip},
                run);
    QCOMPARE(r.exitCode, 0);
    const QString lines = r.lines().join(u'\n');
    QVERIFY(lines.contains(QStringLiteral(" -vf hflip ")));
    QVERIFY(lines.contains(QStringLiteral(" -vf transpose=1 ")));
    QVERIFY(!lines.contains(QStringLiteral("transpose=2")));
    QVERIFY(lines.contains(QStringLiteral(" -vf scale=80:48,setsar=1/1 ")));
}

void TestCliClip::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("fps no number") << QStringList{"--fps", "25 -y /tmp/x"}
                                   << "帧速率必须是1到240之间的数字或分数";
    QTest::newRow("width with an option")
        << QStringList{"--resize", "1280 -y,720"} << "视频宽度必须是2到16384之间的整数";
    QTest::newRow("two rotations") << QStringList{"--rotate-cw", "--rotate-ccw"} << "exclude each other";
    QTest::newRow("empty subtitle") << QStringList{"--subtitle", ""} << "请先输入字幕文字！";
    QTest::newRow("style without subtitle") << QStringList{"--font-size", "20"} << "give --subtitle TEXT too";
    QTest::newRow("bad colour") << QStringList{"--subtitle", "x", "--colour", "red"}
                                << "six hexadecimal digits";
    QTest::newRow("unknown font") << QStringList{"--subtitle", "x", "--font", "NoSuchFontAnywhere"}
                                  << "no font file or font name";
    QTest::newRow("font file that is no font")
        << QStringList{"--subtitle", "x", "--font", "/etc/hostname"} << "不是字体文件";
    QTest::newRow("delogo pieces") << QStringList{"--delogo", "1,2,3"} << "--delogo needs X,Y,W,H";
    // The picture is there: what is wrong is where it goes.
    QTest::newRow("watermark coordinates")
        << QStringList{"--watermark", m_media.filePath("logo.png") + ",left,5"}
        << "X and Y must be whole numbers of pixels, not \"left\" and \"5\"";
    QTest::newRow("unknown option") << QStringList{"--sparkle"} << "unknown option";
    QTest::newRow("format") << QStringList{"--format", "avi"} << "unknown format";
}

void TestCliClip::usageErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    RunDir run;
    const CliRun r = runClip(args + QStringList{m_clip}, run);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QVERIFY(!QFileInfo::exists(run.path() + QStringLiteral("/v_tempx")));
}

QTEST_GUILESS_MAIN(TestCliClip)
#include "test_cli_clip.moc"
