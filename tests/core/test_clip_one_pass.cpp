// One pass against the chain of edits, as a user runs them through yanzhou-cli: for single
// edits and mixes, the video made in one run has the chain's length (to a frame), displayed
// size and streams, and a picture that matches the chain's (SSIM of at least 0.95).

#include "jobs/clip/clip_lines.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;
using namespace yz::test;

namespace {

bool makeImage(const QString &path, const QString &source, const QStringList &extra = {}) {
    int code = -1;
    runFfmpeg(QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source} +
                  extra + QStringList{path},
              &code);
    return code == 0;
}

int videoFrames(const QString &video) {
    return writtenFrames(
        runFfmpeg({QStringLiteral("-i"), video, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
}

// "WxH" as the picture is shown: the frame's width stretched by its sample aspect ratio.
QString displayedSize(const QString &video) {
    const QString text = runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), video});
    static const QRegularExpression re(QStringLiteral("Video: .*?, (\\d+)x(\\d+)(?: \\[SAR (\\d+):(\\d+))?"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    const double sar = m.captured(3).isEmpty() || m.captured(4).toInt() == 0
                           ? 1.0
                           : m.captured(3).toDouble() / m.captured(4).toDouble();
    return QStringLiteral("%1x%2").arg(qRound(m.captured(1).toInt() * sar)).arg(m.captured(2));
}

// "Video h264, Audio aac": each stream's kind and codec.
QString streams(const QString &video) {
    const QString text = runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), video});
    static const QRegularExpression re(QStringLiteral("Stream #\\d+:\\d+[^:]*: (\\w+): (\\w+)"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found << m.captured(1) + u' ' + m.captured(2);
    }
    return found.join(QStringLiteral(", "));
}

// The frame rate ffmpeg reads for the video ("25").
QString frameRate(const QString &video) {
    const QString text = runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), video});
    static const QRegularExpression re(QStringLiteral("Video: .*, ([0-9.]+) fps"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// ffmpeg's SSIM of the two pictures over all frames; -1 when it printed none.
double ssim(const QString &a, const QString &b) {
    const QString text =
        runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), a, QStringLiteral("-i"), b,
                   QStringLiteral("-lavfi"), QStringLiteral("[0:v][1:v]ssim"), QStringLiteral("-f"),
                   QStringLiteral("null"), QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral("SSIM .* All:([0-9.]+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

} // namespace

class TestClipOnePass : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameAsTheChain_data();
    void sameAsTheChain();
    void notVideosFailAsInTheChain();
    void trimsThatCannotRunSayWhy();
    void oddAndTurnedPictures_data();
    void oddAndTurnedPictures();

private:
    QString media(const QString &name) const { return m_media.filePath(name); }
    QTemporaryDir m_media;
    QString m_clip; // 2 s, 160x120, with sound, a key frame every 5 frames
};

void TestClipOnePass::initTestCase() {
    m_clip = media(QStringLiteral("clip.mp4"));
    QVERIFY(makeClip(m_clip, 2.0, QSize(160, 120), QStringLiteral("yuv420p"), true,
                     {QStringLiteral("-g"), QStringLiteral("5")}));
    QVERIFY(makeImage(media(QStringLiteral("logo.png")), QStringLiteral("color=c=red:s=32x16"),
                      {QStringLiteral("-frames:v"), QStringLiteral("1")}));
    QVERIFY(makeImage(media(QStringLiteral("top.png")), QStringLiteral("color=c=blue:s=160x20"),
                      {QStringLiteral("-frames:v"), QStringLiteral("1")}));
    QVERIFY(makeImage(media(QStringLiteral("bottom.png")), QStringLiteral("color=c=green:s=160x20"),
                      {QStringLiteral("-frames:v"), QStringLiteral("1")}));
    QVERIFY(makeImage(media(QStringLiteral("anim.gif")), QStringLiteral("testsrc=s=32x16:r=10:d=0.5")));
    QVERIFY(makeImage(media(QStringLiteral("music.wav")), QStringLiteral("sine=frequency=660:duration=3")));
}

void TestClipOnePass::sameAsTheChain_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("shown"); // the displayed size, where an edit changes it
    QTest::addColumn<QString>("rate");  // the frame rate, where an edit changes it
    const QString logo = media(QStringLiteral("logo.png"));
    const QString music = media(QStringLiteral("music.wav"));
    const QString font = testFont();
    const QStringList subtitle{QStringLiteral("--subtitle"), QStringLiteral("It's 100%: {ok}"),
                               QStringLiteral("--font"), font};
    const auto row = [](const char *name, const QStringList &args, const QString &shown = QString(),
                        const QString &rate = QString()) { QTest::newRow(name) << args << shown << rate; };
    row("trim", {"--trim-head", "0.5", "--trim-tail", "0.3"});
    row("frame rate", {"--fps", "10"}, QString(), QStringLiteral("10"));
    row("sharpen", {"--sharpen"});
    row("grey", {"--grey"});
    row("mute", {"--mute"});
    row("flicker halo", {"--flicker-halo"});
    row("hflip", {"--hflip"});
    row("vflip", {"--vflip"});
    row("rotate cw", {"--rotate-cw"}, QStringLiteral("120x160"));
    row("fade in", {"--fade-in"});
    row("colour cycle", {"--colour-cycle"});
    row("halo", {"--halo"});
    row("subtitle", subtitle);
    row("audio mixed", {"--audio", music});
    row("audio replaces", {"--mute", "--audio", music});
    row("delogo", {"--delogo", "10,10,40,20"});
    row("watermark", {"--watermark", logo + ",5,7"});
    row("animated watermark", {"--watermark", media(QStringLiteral("anim.gif"))});
    row("top and bottom",
        {"--top-bottom", media(QStringLiteral("top.png")) + u',' + media(QStringLiteral("bottom.png"))});
    // A ratio of 16:9 shows each pixel 16/9 as wide as high.
    row("resize", {"--resize", "96,64,16:9"}, QStringLiteral("171x64"));
    row("blurred border", {"--blur-border", "80%"});
    row("subtitle, watermark, resize and trim",
        subtitle + QStringList{"--watermark", logo, "--resize", "128,96", "--trim-head", "0.4", "--trim-tail",
                               "0.5"});
    row("mute, audio and trim", {"--mute", "--audio", music, "--trim-head", "1"});
    row("rotate, fade and blurred border", {"--rotate-ccw", "--fade-in", "--blur-border", "90"});
    row("frame rate, sharpen, top and bottom",
        {"--fps", "15", "--sharpen", "--top-bottom",
         media(QStringLiteral("top.png")) + u',' + media(QStringLiteral("bottom.png"))},
        QString(), QStringLiteral("15"));
}

void TestClipOnePass::sameAsTheChain() {
    QFETCH(QStringList, args);
    QFETCH(QString, shown);
    QFETCH(QString, rate);
    if (args.contains(QString()))
        QSKIP("no font installed");
    RunDir run;
    const QString chainFolder = run.path() + QStringLiteral("/chain");
    const QString oneFolder = run.path() + QStringLiteral("/one");
    const CliRun chain = runCli(QStringList{QStringLiteral("clip")} + args +
                                    QStringList{QStringLiteral("--into"), chainFolder, m_clip},
                                run);
    QVERIFY2(chain.exitCode == 0, qPrintable(chain.out + chain.err));
    const CliRun one = runCli(QStringList{QStringLiteral("clip"), QStringLiteral("--one-pass")} + args +
                                  QStringList{QStringLiteral("--into"), oneFolder, m_clip},
                              run);
    QVERIFY2(one.exitCode == 0, qPrintable(one.out + one.err));
    const QString a = chainFolder + QStringLiteral("/clip.mp4");
    const QString b = oneFolder + QStringLiteral("/clip.mp4");
    // A trim's line says in its fifth field how the trim was made; no other edit adds one.
    QStringList lines = one.lines();
    QCOMPARE(lines.size(), 1);
    const QString how = lines.at(0).section(u'\t', 4);
    const bool trimmed =
        args.contains(QStringLiteral("--trim-head")) || args.contains(QStringLiteral("--trim-tail"));
    QVERIFY2(trimmed ? how.contains(QStringLiteral("修减")) : how.isEmpty(), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(0).section(u'\t', 0, 3), QStringLiteral(">任务完成<\t%1\t%2\t").arg(b, m_clip));

    const int framesA = videoFrames(a);
    const int framesB = videoFrames(b);
    QVERIFY2(framesA > 0 && qAbs(framesA - framesB) <= 1,
             qPrintable(QStringLiteral("%1 / %2").arg(framesA).arg(framesB)));
    const double secondsA = mediaDuration(a);
    const double secondsB = mediaDuration(b);
    // One frame of the output, and the hundredth the container's length is printed in. A sound
    // that replaces the video's own is cut by stream copy in the chain, at whole packets, so its
    // file may run up to a few packets past the picture.
    const double overhang = args.contains(QStringLiteral("--audio")) ? 0.1 : 0;
    QVERIFY2(qAbs(secondsA - secondsB) <= secondsA / framesA + 0.011 + overhang,
             qPrintable(QStringLiteral("%1 s / %2 s").arg(secondsA).arg(secondsB)));
    QCOMPARE(displayedSize(b), displayedSize(a));
    if (!shown.isEmpty())
        QCOMPARE(displayedSize(a), shown);
    if (!rate.isEmpty()) {
        // The chain's Matroska work files keep times in milliseconds: 15 reads as 15.01.
        for (const QString &video : {a, b})
            QVERIFY2(qAbs(frameRate(video).toDouble() - rate.toDouble()) < 0.05,
                     qPrintable(frameRate(video)));
    }
    QCOMPARE(streams(b), streams(a));
    const double similarity = ssim(a, b);
    QVERIFY2(similarity >= 0.95, qPrintable(QString::number(similarity)));
    // One pass works without the chain's work folder and leaves nothing beside the output.
    QCOMPARE(filesIn(oneFolder), QStringList{QStringLiteral("clip.mp4")});
}

// A picture renamed .mp4, a sound-only .mp4 and an empty file end as "不是视频文件" in both
// modes, with nothing written; a picture must not come out as a one-frame video.
void TestClipOnePass::notVideosFailAsInTheChain() {
    RunDir run;
    const QString picture = run.path() + QStringLiteral("/picture.mp4");
    const QString sound = run.path() + QStringLiteral("/sound.mp4");
    const QString empty = run.path() + QStringLiteral("/empty.mp4");
    QVERIFY(makeImage(picture, QStringLiteral("color=c=red:s=64x48"),
                      {QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"),
                       QStringLiteral("png"), QStringLiteral("-f"), QStringLiteral("image2")}));
    QVERIFY(makeImage(sound, QStringLiteral("sine=duration=1")));
    QVERIFY(writeFile(empty, ""));
    for (const bool onePass : {false, true}) {
        const QString out = run.path() + (onePass ? QStringLiteral("/one") : QStringLiteral("/chain"));
        QStringList args{QStringLiteral("clip"), QStringLiteral("--hflip"), QStringLiteral("--into"), out};
        if (onePass)
            args << QStringLiteral("--one-pass");
        const CliRun r = runCli(args + QStringList{picture, sound, empty}, run);
        QCOMPARE(r.exitCode, 1);
        const QStringList lines = r.lines();
        QCOMPARE(lines.size(), 3);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("不是视频文件\t-\t")), qPrintable(line));
        QCOMPARE(filesIn(out), QStringList());
    }
}

// A trim as long as the video, and a tool that hangs while it reads the source: in both modes
// the item fails before any output and its REASON says what stood in the way.
void TestClipOnePass::trimsThatCannotRunSayWhy() {
    RunDir run;
    RunDir hung(fakeToolPath());
    QProcessEnvironment hanging = cliEnvironment(hung.path());
    hanging.insert(QStringLiteral("FAKE_TOOL_MODE"), QStringLiteral("hang"));
    hanging.insert(QStringLiteral("YANZHOU_TOOL_SILENCE_SECONDS"), QStringLiteral("1"));
    for (const bool onePass : {false, true}) {
        QStringList args{QStringLiteral("clip"),
                         QStringLiteral("--trim-head"),
                         QStringLiteral("1"),
                         QStringLiteral("--trim-tail"),
                         QStringLiteral("1"),
                         QStringLiteral("--into"),
                         run.path() + QStringLiteral("/out")};
        if (onePass)
            args << QStringLiteral("--one-pass");
        args << m_clip;
        const QStringList whole = runCli(args, run).lines().value(0).split(u'\t');
        QVERIFY2(whole.value(0).startsWith(QStringLiteral("失败：无法修减片断：")),
                 qPrintable(whole.join(u'|')));
        QCOMPARE(whole.value(3), whole.value(0).section(u'：', 2));
        QVERIFY2(whole.value(3).contains(QStringLiteral("不短于视频时长")), qPrintable(whole.value(3)));

        const QStringList stuck = runCli(args, hanging).lines().value(0).split(u'\t');
        QCOMPARE(stuck.value(0),
                 onePass ? QStringLiteral("失败：正在剪辑（1 项）") : QStringLiteral("失败：正在转码"));
        QCOMPARE(stuck.value(3), QStringLiteral("ffmpeg 长时间没有输出，已被结束"));
    }
}

// An odd-sided 4:2:0 picture (a camera's MJPEG at 321x241), which H.264 cannot take as it is,
// and a phone's portrait clip (stored 320x180, turned by its display matrix) come out of both
// modes upright, even-sided and at the size the user sees; the blurred border is measured on
// the picture as shown.
void TestClipOnePass::oddAndTurnedPictures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("edit");
    QTest::addColumn<QString>("shown");
    for (const QStringList &edit : {QStringList{QStringLiteral("--hflip")},
                                    QStringList{QStringLiteral("--blur-border"), QStringLiteral("10")},
                                    QStringList{QStringLiteral("--trim-head"), QStringLiteral("0.2")}}) {
        QTest::newRow(qPrintable(QStringLiteral("odd ") + edit.first())) << "odd" << edit << "320x240";
        QTest::newRow(qPrintable(QStringLiteral("portrait ") + edit.first()))
            << "portrait" << edit << "180x320";
    }
}

void TestClipOnePass::oddAndTurnedPictures() {
    QFETCH(QString, kind);
    QFETCH(QStringList, edit);
    QFETCH(QString, shown);
    RunDir run;
    QString source;
    if (kind == QLatin1String("odd")) {
        source = run.path() + QStringLiteral("/odd.avi");
        QVERIFY(makeImage(source, QStringLiteral("testsrc=size=321x241:rate=25:duration=1"),
                          {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuvj420p")}));
    } else {
        const QString stored = run.path() + QStringLiteral("/stored.mp4");
        source = run.path() + QStringLiteral("/portrait.mp4");
        QVERIFY(makeClip(stored, 1.0, QSize(320, 180)));
        int code = -1;
        runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), stored,
                   QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                   QStringLiteral("rotate=90"), source},
                  &code);
        QCOMPARE(code, 0);
    }
    for (const bool onePass : {false, true}) {
        const QString out = run.path() + (onePass ? QStringLiteral("/one") : QStringLiteral("/chain"));
        QStringList args = QStringList{QStringLiteral("clip")} + edit;
        if (onePass)
            args << QStringLiteral("--one-pass");
        const CliRun r = runCli(args + QStringList{QStringLiteral("--into"), out, source}, run);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString made = out + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".mp4");
        // The size as the program reads it for the user: a display matrix applied.
        const CliRun info = runCli({QStringLiteral("info"), made}, run);
        QVERIFY2(info.out.contains(QStringLiteral(" size=") + shown + u' '), qPrintable(info.out));
        QVERIFY(videoFrames(made) > 0);
    }
}

QTEST_GUILESS_MAIN(TestClipOnePass)
#include "test_clip_one_pass.moc"
