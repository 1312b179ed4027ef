// The fast exact trim: where it encodes and where it copies for a source's key frames, how it
// reads ffprobe's packets, and that a result failing its check is thrown away.

#include "jobs/clip/clip_values.h"
#include "jobs/clip/fast_trim.h"
#include "support/test_support.h"
#include "tool/join_check.h"
#include "tool/stream_probe.h"
#include "tool/video_encoder.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace yz;
using namespace yz::test;

namespace {

// Ten pictures a second for five seconds; a key frame wherever `keyEvery` frames begin (0:
// only the first).
FastTrimSource tenPerSecond(int keyEvery) {
    // read set to true marks the source as successfully probed. The stream fields are H.264 High
    // at level 30 in yuv420p, which row tests elsewhere vary.
    FastTrimSource source;
    source.read = true;
    source.codec = QStringLiteral("h264");
    source.profile = QStringLiteral("High");
    source.level = 30;
    source.pixelFormat = QStringLiteral("yuv420p");
    // With keyEvery 10 the key frames fall at 0, 1, 2, 3 and 4 s. With 30 they fall at 0 and 3 s,
    // and with 0 only at 0 s.
    for (int n = 0; n < 50; ++n)
        source.frames.append({n / 10.0, n == 0 || (keyEvery > 0 && n % keyEvery == 0)});
    return source;
}

// head and tail are seconds taken off the start and the end of a 5 s source. Each end is trimmed
// only when its amount is positive.
TrimPlan trimOf(double head, double tail) {
    return planTrim(head > 0, head, tail > 0, tail, 5.0);
}

// Runs the real tool through runToolJoined. checkedResult's runner calls it first and then alters
// the captured output.
ToolResult runReal(const QString &program, const ArgLine &line, const OutputHandler &handler,
                   QString *output) {
    return runToolJoined(program, line, handler, output);
}

} // namespace

class TestFastTrim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plan_data();
    void plan();
    void packets();
    void decodeCheck();
    void checkedResult_data();
    void checkedResult();
};

// copyTo is -1 when the copy runs to the end of the source. copyFrom is 0 when it starts at the
// beginning.
void TestFastTrim::plan_data() {
    QTest::addColumn<int>("keyEvery");
    QTest::addColumn<double>("head");
    QTest::addColumn<double>("tail");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QList<int>>("frames"); // encoded head, copied, encoded tail
    QTest::addColumn<double>("copyFrom");
    QTest::addColumn<double>("copyTo");

    // Cutting 1.5 s with a key frame every second encodes the frames at 1.5 to 1.9 s (5 frames).
    // It then copies from the key frame at 2.0 s to the end (30 frames).
    QTest::newRow("head between key frames")
        << 10 << 1.5 << 0.0 << QString() << QList<int>{5, 30, 0} << 2.0 << -1.0;
    QTest::newRow("head on a key frame")
        << 10 << 1.0 << 0.0 << QString() << QList<int>{0, 40, 0} << 1.0 << -1.0;
    QTest::newRow("tail ending at a key frame")
        << 10 << 0.0 << 1.0 << QString() << QList<int>{0, 40, 0} << 0.0 << 4.0;
    // The kept span is 1.0 to 3.5 s. The copy runs between the key frames at 1.0 and 3.0 s (20
    // frames), and the frames at 3.0 to 3.4 s are encoded (5 frames).
    QTest::newRow("tail between key frames")
        << 10 << 1.0 << 1.5 << QString() << QList<int>{0, 20, 5} << 1.0 << 3.0;
    // The frame starting at 1.9 s begins before the 1.95 s cut and is dropped. The kept span
    // therefore starts on the key frame at 2.0 s and ends at 3.0 s, giving 10 copied frames.
    QTest::newRow("head off a frame's start")
        << 10 << 1.95 << 2.0 << QString() << QList<int>{0, 10, 0} << 2.0 << 3.0;
    // The kept span, 2.3 to 3.8 s, holds only the key frame at 3.0 s.
    QTest::newRow("no key frame before the end")
        << 10 << 2.3 << 1.2 << QStringLiteral("结尾之前没有关键帧") << QList<int>{} << 0.0 << 0.0;
    QTest::newRow("one key frame, head")
        << 0 << 1.0 << 0.0 << QStringLiteral("剪切点之后没有关键帧") << QList<int>{} << 0.0 << 0.0;
    QTest::newRow("one key frame, tail")
        << 0 << 0.0 << 1.0 << QStringLiteral("结尾之前没有关键帧") << QList<int>{} << 0.0 << 0.0;
    // With key frames at 0 and 3 s, a 0.2 s head leaves 2.8 s to encode before the first copyable
    // key frame, and this plan is refused.
    QTest::newRow("mostly encoded") << 30 << 0.2 << 0.0 << QStringLiteral("关键帧之间的部分太短")
                                    << QList<int>{} << 0.0 << 0.0;
}

void TestFastTrim::plan() {
    QFETCH(int, keyEvery);
    QFETCH(double, head);
    QFETCH(double, tail);
    QFETCH(QString, problem);
    QFETCH(QList<int>, frames);
    QFETCH(double, copyFrom);
    QFETCH(double, copyTo);
    const FastTrimPlan plan = planFastTrim(tenPerSecond(keyEvery), trimOf(head, tail));
    QCOMPARE(plan.problem, problem);
    // When a problem is reported, the frame counts and copy bounds are not checked.
    if (!problem.isEmpty())
        return;
    QCOMPARE((QList<int>{plan.headFrames, plan.copyFrames, plan.tailFrames}), frames);
    QCOMPARE(plan.frames(), frames.at(0) + frames.at(1) + frames.at(2));
    QVERIFY(qAbs(plan.copyFrom - copyFrom) < 1e-9);
    QVERIFY(qAbs(plan.copyTo - copyTo) < 1e-9);
    // cutBefore is expected exactly when the copy starts after the source's first frame.
    QCOMPARE(plan.cutBefore, copyFrom > 0);
}

// Times count from the file's start; pictures the container discards are no pictures; what
// cannot be matched is said.
void TestFastTrim::packets() {
    // Packets arrive out of time order, and one carries the D flag. Times have the format's 1.4 s
    // start_time taken off, so 1.40, 1.44 and 1.48 s become 0, 0.04 and 0.08 s; the discarded 1.36
    // s packet is not counted.
    const QString json = QStringLiteral(
        R"({"packets":[{"pts_time":"1.480000","flags":"__"},{"pts_time":"1.400000","flags":"K_"},)"
        R"({"pts_time":"1.360000","flags":"_D"},{"pts_time":"1.440000","flags":"__"}],)"
        R"("streams":[{"codec_name":"h264","profile":"Main","level":31,"pix_fmt":"yuv420p",)"
        R"("field_order":"progressive"}],"format":{"start_time":"1.400000"}})");
    // A warning line comes before the JSON and must be skipped when reading.
    const FastTrimSource source = readFastTrimSource(QStringLiteral("a warning first\n") + json);
    QVERIFY(source.read);
    QCOMPARE(source.frames.size(), 3);
    QVERIFY(source.frames.at(0).key && qAbs(source.frames.at(0).time) < 1e-9);
    QVERIFY(qAbs(source.frames.at(2).time - 0.08) < 1e-9);
    QCOMPARE(source.level, 31);
    // The Main profile and level 31 become "-profile:v main -level:v 3.1" next to the source's
    // pixel format.
    const ArgLine options = matchingEncodeOptions(source, softwareEncodeOptions(VideoEncoder()));
    QCOMPARE(options.text(), QStringLiteral(" -c:v libx264 -pix_fmt yuv420p -profile:v main -level:v 3.1"));

    // A 10-bit pixel format or a codec other than H.264 makes planning refuse, even for a trim of
    // 0.01 s.
    FastTrimSource tenBit = source;
    tenBit.pixelFormat = QStringLiteral("p010le");
    QCOMPARE(planFastTrim(tenBit, trimOf(0, 0.01)).problem, QStringLiteral("画面参数无法匹配"));
    FastTrimSource hevc = source;
    hevc.codec = QStringLiteral("hevc");
    QCOMPARE(planFastTrim(hevc, trimOf(0, 0.01)).problem, QStringLiteral("不是 H.264 视频"));
}

// The decode's progress, however the reads joined it with a complaint, and the complaint.
void TestFastTrim::decodeCheck() {
    // The complaint shares its line with a progress line, separated only by spaces. Frames and
    // seconds come from the last progress line (80 frames, 3.20 s), and the "Last message
    // repeated" line is no complaint of its own.
    const DecodeCheck check = readDecodeCheck(QStringLiteral(
        "frame=    1 fps=0.0 q=-0.0 size=N/A time=00:00:00.04 bitrate=N/A speed=1.45x    [h264 @ 0x55] error "
        "while decoding MB 3 4\nframe=   80 fps=0.0 q=-0.0 Lsize=N/A time=00:00:03.20 bitrate=N/A "
        "speed=34.4x    "
        "\n    Last message repeated 2 times\n"));
    QCOMPARE(check.frames, 80);
    QVERIFY(qAbs(check.seconds - 3.2) < 1e-9);
    QCOMPARE(check.complaints, QStringList{QStringLiteral("[h264 @ 0x55] error while decoding MB 3 4")});
    QVERIFY(
        readDecodeCheck(QStringLiteral("frame=   80 fps=0.0 q=-0.0 Lsize=N/A time=00:00:03.20 speed=34x \n"))
            .complaints.isEmpty());
}

// The runner fakes a fault only on the run whose argument line contains the staged text. An empty
// staged value leaves every run untouched.
void TestFastTrim::checkedResult_data() {
    QTest::addColumn<QString>("staged"); // the line whose output is replaced by a complaint
    QTest::addColumn<bool>("made");
    QTest::newRow("clean") << QString() << true;
    QTest::newRow("the decode complains") << QStringLiteral("-reinit_filter") << false;
    // Expected output is (5.0 - 1.5 - 0.3) × 25 = 80 frames, so the staged count of 79 is one
    // picture short.
    QTest::newRow("a picture missing") << QStringLiteral("-count_packets") << false;
    // Every "All:" figure in that run's output is replaced by 0.2, so the comparison of first
    // pictures fails.
    QTest::newRow("another first picture") << QStringLiteral("ssim@first") << false;
}

// The trim made for real, on a clip with a key frame every second; a check that finds a fault
// throws the result away and leaves no piece behind.
void TestFastTrim::checkedResult() {
    QFETCH(QString, staged);
    QFETCH(bool, made);
    // The test is skipped when no probing program can be found next to ffmpeg.
    const QString prober = probeProgramFor(ffmpegPath());
    if (prober.isEmpty())
        QSKIP("no ffprobe");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    // A 5 s clip with -g 25 and -keyint_min 25, which at 25 frames a second gives the key frame
    // every second named above.
    QVERIFY(makeClip(
        source, 5.0, QSize(160, 120), QStringLiteral("yuv420p"), true,
        {QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-keyint_min"), QStringLiteral("25")}));
    const QString out = dir.filePath(QStringLiteral("out.mkv"));

    FastTrimTask task;
    task.tool = ffmpegPath();
    task.prober = prober;
    task.in = source;
    task.out = out;
    task.outFile = out;
    // Working pieces are named with this prefix inside the temporary folder. The check below
    // requires that none remain, whether or not the result was kept.
    task.workPrefix = dir.filePath(QStringLiteral("1-"));
    task.trim = trimOf(1.5, 0.3);
    task.encoderPart = softwareEncodeOptions(VideoEncoder());
    task.runner = [&staged](const QString &program, const ArgLine &line, const OutputHandler &handler,
                            QString *output) {
        const ToolResult result = runReal(program, line, handler, output);
        if (!staged.isEmpty() && line.text().contains(staged))
            *output += QStringLiteral("\n[h264 @ 0x1] staged complaint\n");
        if (staged == QLatin1String("-count_packets") && line.text().contains(staged))
            *output = QString::number(qRound((5.0 - 1.5 - 0.3) * 25) - 1) + u'\n';
        if (!staged.isEmpty() && staged.startsWith(QLatin1String("ssim")) && line.text().contains(staged))
            output->replace(QRegularExpression(QStringLiteral("All:[0-9.]+")), QStringLiteral("All:0.2"));
        return result;
    };
    // outcome.note is printed on failure so that the reason for a kept or dropped result shows in
    // the test log.
    const FastTrimOutcome outcome = runFastTrim(task);
    QVERIFY2(outcome.made == made, qPrintable(outcome.note));
    QCOMPARE(QFile::exists(out), made);
    QVERIFY2(
        outcome.note.startsWith(made ? QStringLiteral("快速修减") : QStringLiteral("修减：全部重新编码")),
        qPrintable(outcome.note));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("1-*")}, QDir::Files), QStringList());
    if (made) {
        const QString decoded = runFfmpeg(
            {QStringLiteral("-i"), out, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        // A decode of the kept file must yield the 80 pictures of the 3.2 s left after trimming
        // 1.5 s and 0.3 s.
        QCOMPARE(writtenFrames(decoded), qRound((5.0 - 1.5 - 0.3) * 25));
        QVERIFY(qAbs(mediaDuration(out) - 3.2) < 0.05);
        QCOMPARE(streamKinds(out).size(), 2); // the sound came along
    }
}

// Unlike the text-only tests, this main creates a QCoreApplication without any GUI.
QTEST_GUILESS_MAIN(TestFastTrim)
#include "test_fast_trim.moc"
