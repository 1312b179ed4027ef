// The preview of the clip options: the frame it shows is the frame the one-pass run writes at
// that moment; a newer request ends the one under way; options that cannot be used, and
// moments the trim cuts away, say why instead of showing a picture.

#include "jobs/clip/clip_preview.h"
#include "support/test_support.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;
using namespace yz::test;

namespace {

bool makeImage(const QString &path, const QString &source) {
    int code = -1;
    runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
               QStringLiteral("lavfi"), QStringLiteral("-i"), source, QStringLiteral("-frames:v"),
               QStringLiteral("1"), path},
              &code);
    return code == 0;
}

// ffmpeg's SSIM of two pictures of the same size, each shrunk to a quarter first: the run's
// frame went through the encoder, whose fine noise would otherwise weigh as much as what the
// picture shows. -1 when it printed none.
double ssim(const QString &a, const QString &b) {
    const QString text = runFfmpeg(
        {QStringLiteral("-hide_banner"), QStringLiteral("-i"), a, QStringLiteral("-i"), b,
         QStringLiteral("-lavfi"),
         QStringLiteral("[0:v]scale=iw/4:-2:flags=area[a];[1:v]scale=iw/4:-2:flags=area[b];[a][b]ssim"),
         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral("SSIM .* All:([0-9.]+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The frame a video shows at `seconds`, as a PNG picture.
bool frameAt(const QString &video, double seconds, const QString &png) {
    int code = -1;
    runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
               QString::number(seconds), QStringLiteral("-i"), video, QStringLiteral("-frames:v"),
               QStringLiteral("1"), png},
              &code);
    return code == 0 && QFileInfo(png).size() > 0;
}

// "WxH" of a picture as ffmpeg reads it.
QString pictureSize(const QString &png) {
    const QString text = runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), png});
    static const QRegularExpression re(QStringLiteral("Video: .*?, (\\d+x\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestClipPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameFrameAsTheRun_data();
    void sameFrameAsTheRun();
    void previewAgainReplacesThePicture();
    void newerRequestWins();
    void trialFilesDoNotPileUp();
    void saysWhyNot_data();
    void saysWhyNot();

private:
    QString media(const QString &name) const { return m_media.filePath(name); }
    QTemporaryDir m_media;
};

void TestClipPreview::initTestCase() {
    QVERIFY(makeClip(media(QStringLiteral("clip.mp4")), 3.0, QSize(640, 480), QStringLiteral("yuv420p"), true,
                     {QStringLiteral("-g"), QStringLiteral("10")}));
    // A phone's portrait clip: stored 640x360, turned a quarter by its display matrix (which the
    // mp4 muxer writes from the rotate tag of a copied stream).
    QVERIFY(makeClip(media(QStringLiteral("stored.mp4")), 2.0, QSize(640, 360)));
    int code = -1;
    runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
               media(QStringLiteral("stored.mp4")), QStringLiteral("-c"), QStringLiteral("copy"),
               QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"),
               media(QStringLiteral("portrait.mp4"))},
              &code);
    QCOMPARE(code, 0);
    QVERIFY(makeImage(media(QStringLiteral("logo.png")), QStringLiteral("color=c=red:s=48x24")));
}

void TestClipPreview::sameFrameAsTheRun_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<double>("at");     // seconds of the source
    QTest::addColumn<double>("output"); // the same moment in the output
    const QString clip = media(QStringLiteral("clip.mp4"));
    const QString font = testFont();
    const QStringList subtitle{QStringLiteral("--subtitle"),  QStringLiteral("预览 preview"),
                               QStringLiteral("--font"),      font,
                               QStringLiteral("--font-size"), QStringLiteral("40")};
    const auto row = [&](const char *name, const QString &source, const QStringList &args, double at,
                         double output) { QTest::newRow(name) << source << args << at << output; };
    row("flip", clip, {"--hflip"}, 1.2, 1.2);
    row("watermark", clip, {"--watermark", media(QStringLiteral("logo.png")) + ",10,12"}, 1.2, 1.2);
    // The subtitle moves with the frames: the preview shows where it stands at 2 s, not at 0.
    row("subtitle", clip, subtitle, 2.0, 2.0);
    row("resize", clip, {"--resize", "1280,720"}, 1.2, 1.2);
    row("blurred border", clip, {"--blur-border", "80"}, 1.2, 1.2);
    row("rotation on a portrait clip", media(QStringLiteral("portrait.mp4")), {"--rotate-cw"}, 1.2, 1.2);
    row("trim, fade and subtitle", clip,
        subtitle + QStringList{"--trim-head", "0.4", "--trim-tail", "0.3", "--fade-in"}, 1.2, 0.8);
}

void TestClipPreview::sameFrameAsTheRun() {
    QFETCH(QString, source);
    QFETCH(QStringList, args);
    QFETCH(double, at);
    QFETCH(double, output);
    if (args.contains(QString()))
        QSKIP("no font installed");
    RunDir run;
    const QString made = run.path() + QStringLiteral("/made");
    const QString looked = run.path() + QStringLiteral("/looked");
    const CliRun one = runCli(QStringList{QStringLiteral("clip"), QStringLiteral("--one-pass")} + args +
                                  QStringList{QStringLiteral("--into"), made, source},
                              run);
    QVERIFY2(one.exitCode == 0, qPrintable(one.out + one.err));
    const CliRun preview =
        runCli(QStringList{QStringLiteral("clip"), QStringLiteral("--preview"), QString::number(at)} + args +
                   QStringList{QStringLiteral("--into"), looked, source},
               run);
    QVERIFY2(preview.exitCode == 0, qPrintable(preview.out + preview.err));
    const QString title = QFileInfo(source).completeBaseName();
    const QString picture = looked + u'/' + title + QStringLiteral(".png");
    QCOMPARE(preview.lines(), QStringList{source + u'\t' + picture});

    const QString frame = run.path() + QStringLiteral("/frame.png");
    QVERIFY(frameAt(made + u'/' + title + QStringLiteral(".mp4"), output, frame));
    QCOMPARE(pictureSize(picture), pictureSize(frame));
    if (source.endsWith(QLatin1String("portrait.mp4"))) // turned upright, then a quarter clockwise
        QCOMPARE(pictureSize(picture), QStringLiteral("640x360"));
    const double similarity = ssim(picture, frame);
    QVERIFY2(similarity >= 0.98, qPrintable(QString::number(similarity)));
    // And it is that moment's frame: the one 0.4 s later is less like it.
    const QString later = run.path() + QStringLiteral("/later.png");
    QVERIFY(frameAt(made + u'/' + title + QStringLiteral(".mp4"), output + 0.4, later));
    const double laterSimilarity = ssim(picture, later);
    QVERIFY2(laterSimilarity < similarity, qPrintable(QString::number(laterSimilarity)));
}

// A second --preview into the same folder replaces NAME.png (a script checking a recipe again
// reads the new frame); a preview that fails leaves the earlier picture as it was.
void TestClipPreview::previewAgainReplacesThePicture() {
    RunDir run;
    const QString looked = run.path() + QStringLiteral("/looked");
    const QString source = media(QStringLiteral("clip.mp4"));
    const QString picture = looked + QStringLiteral("/clip.png");
    const auto preview = [&](const QStringList &args) {
        return runCli(QStringList{QStringLiteral("clip"), QStringLiteral("--preview")} + args +
                          QStringList{QStringLiteral("--into"), looked, source},
                      run);
    };
    const CliRun first = preview({QStringLiteral("1"), QStringLiteral("--hflip")});
    QVERIFY2(first.exitCode == 0, qPrintable(first.out + first.err));
    const QByteArray flipped = bytesOf(picture);
    QVERIFY(!flipped.isEmpty());

    const CliRun again = preview({QStringLiteral("1"), QStringLiteral("--grey")});
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    QCOMPARE(again.lines(), QStringList{source + u'\t' + picture});
    const QByteArray grey = bytesOf(picture);
    QVERIFY(!grey.isEmpty());
    QVERIFY(grey != flipped);

    const CliRun cutAway =
        preview({QStringLiteral("0.5"), QStringLiteral("--trim-head"), QStringLiteral("1")});
    QCOMPARE(cutAway.exitCode, 1);
    QCOMPARE(bytesOf(picture), grey);
    QCOMPARE(QDir(looked).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("clip.png")});
}

// A request made while one runs ends that one's tool at once; only the newest is reported.
void TestClipPreview::newerRequestWins() {
    RunDir run;
    const QString slow = run.path() + QStringLiteral("/slow");
    const QString pidFile = run.path() + QStringLiteral("/pid");
    // The frame runs hang while the flag file is there; everything else is the real tool.
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "case \"$*\" in *-frames:v*) if [ -e '%1' ]; then echo $$ > '%2'; "
                                          "exec sleep 120; fi;; esac\n"
                                          "exec '%3' \"$@\"\n")
                               .arg(slow, pidFile, ffmpegPath());
    QFile::remove(toolPath());
    QVERIFY(writeFile(toolPath(), script.toUtf8()));
    QVERIFY(QFile::setPermissions(toolPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(writeFile(slow, "1"));

    ClipPreviewer previewer;
    QSignalSpy finished(&previewer, &ClipPreviewer::finished);
    ClipPreviewRequest request;
    request.source = media(QStringLiteral("clip.mp4"));
    request.options.hflip = true;
    const quint64 first = previewer.request(request);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), 30000); // its frame run hangs

    QFile::remove(slow);
    request.options.hflip = false;
    request.options.vflip = true;
    QElapsedTimer timer;
    timer.start();
    const quint64 second = previewer.request(request);
    QVERIFY(second > first);
    QVERIFY(finished.wait(60000));
    QVERIFY2(timer.elapsed() < 60000, "the hanging run was not ended");
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<quint64>(), second);
    const ClipPreview shown = finished.first().at(1).value<ClipPreview>();
    QVERIFY2(shown.problem.isEmpty(), qPrintable(shown.problem));
    QVERIFY(QFileInfo(shown.edited).size() > 0);
    QVERIFY(QFileInfo(shown.original).size() > 0);
    QCOMPARE(previewer.busy(), false);

    // A changed option makes a new picture; the source's frame is kept.
    request.options.vflip = false;
    request.options.removeColour = true;
    const quint64 third = previewer.request(request);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.last().at(0).value<quint64>(), third);
    const ClipPreview grey = finished.last().at(1).value<ClipPreview>();
    QVERIFY(grey.edited != shown.edited);
    QCOMPARE(grey.original, shown.original);
    QVERIFY(!bytesOf(grey.edited).isEmpty());
    QVERIFY(bytesOf(grey.edited) != bytesOf(shown.edited));
}

// Only the last two previews' files stay in the previewer's folder, the trial's animation too.
void TestClipPreview::trialFilesDoNotPileUp() {
    RunDir run;
    ClipPreviewer previewer;
    QSignalSpy finished(&previewer, &ClipPreviewer::finished);
    ClipPreviewRequest request;
    request.source = media(QStringLiteral("clip.mp4"));
    request.trialSeconds = 0.5;
    request.loopBound = QSize(80, 60);
    request.sourceFrame = false;
    request.options.hflip = true;
    for (int i = 0; i < 3; ++i) {
        request.at = 0.5 + i * 0.5;
        previewer.request(request);
        QVERIFY(finished.wait(60000));
        const ClipPreview made = finished.last().at(1).value<ClipPreview>();
        QVERIFY2(made.problem.isEmpty(), qPrintable(made.problem));
        QVERIFY(QFileInfo(made.loop).size() > 0);
    }
    const QDir folder(previewer.folder());
    QCOMPARE(folder.entryList({QStringLiteral("*.gif")}, QDir::Files).size(), 2);
    QCOMPARE(folder.entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 2);
}

void TestClipPreview::saysWhyNot_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<double>("at");
    QTest::addColumn<QString>("words"); // a piece of the reason
    QTest::addColumn<bool>("original"); // the source's frame is shown all the same
    QTest::newRow("missing watermark") << "watermark" << -1.0 << "不存在" << true;
    QTest::newRow("width out of range") << "width" << -1.0 << "视频宽度" << true;
    QTest::newRow("trim as long as the video") << "trim" << -1.0 << "不短于视频时长" << true;
    QTest::newRow("moment cut away") << "head" << 0.5 << "片头减时剪去" << true;
    QTest::newRow("no video") << "picture" << -1.0 << "图片" << false;
}

void TestClipPreview::saysWhyNot() {
    QFETCH(QString, setting);
    QFETCH(double, at);
    QFETCH(QString, words);
    QFETCH(bool, original);
    RunDir run;
    ClipPreviewRequest request;
    request.source = media(QStringLiteral("clip.mp4"));
    request.at = at;
    ClipOptions &o = request.options;
    if (setting == QLatin1String("watermark")) {
        o.watermark = true;
        o.watermarkPath = media(QStringLiteral("missing.png"));
    } else if (setting == QLatin1String("width")) {
        o.resize = true;
        o.width = QStringLiteral("99999");
    } else if (setting == QLatin1String("trim")) {
        o.trimHead = true;
        o.headSeconds = QStringLiteral("2");
        o.trimTail = true;
        o.tailSeconds = QStringLiteral("1");
    } else if (setting == QLatin1String("head")) {
        o.trimHead = true;
        o.headSeconds = QStringLiteral("1");
    } else {
        request.source = media(QStringLiteral("logo.png"));
        o.hflip = true;
    }
    const ClipPreview preview = makeClipPreview(request, run.path(), QStringLiteral("p"), toolPath());
    QVERIFY2(preview.problem.contains(words), qPrintable(preview.problem));
    QVERIFY(preview.edited.isEmpty());
    QCOMPARE(!preview.original.isEmpty(), original);
    QCOMPARE(preview.cutAway, setting == QLatin1String("head"));
}

QTEST_GUILESS_MAIN(TestClipPreview)
#include "test_clip_preview.moc"
