// The encoder settings as every job uses them: speed and quality reach each encode of a
// conversion, a merge and both clip modes; a hardware encoder "auto" found is used, and an
// item whose hardware encode fails is made again with libx264 while the others keep it.

#include "support/test_support.h"
#include "tool/stream_probe.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace yz;
using namespace yz::test;

namespace {

// The arguments of the job for one item, or for two items when `second` is given.
QStringList jobArgs(const QString &job, const QString &into, const QString &first, const QString &second) {
    QStringList args;
    if (job == QLatin1String("convert"))
        args = {QStringLiteral("convert"),
                QStringLiteral("--format"),
                QStringLiteral("mp4"),
                QStringLiteral("--into"),
                into,
                first};
    else if (job == QLatin1String("merge"))
        args = {QStringLiteral("merge"),
                QStringLiteral("--into"),
                into,
                QStringLiteral("--first"),
                first,
                QStringLiteral("--second"),
                first};
    else if (job == QLatin1String("clip"))
        args = {QStringLiteral("clip"), QStringLiteral("--into"), into, QStringLiteral("--hflip"), first};
    else
        args = {QStringLiteral("clip"),    QStringLiteral("--one-pass"),
                QStringLiteral("--into"),  into,
                QStringLiteral("--hflip"), first};
    if (!second.isEmpty())
        args.append(second);
    return args;
}

QStringList logged(const QString &log) {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                       : QStringList();
}

// The fake tool lists NVENC and passes every line to the real tool, failing those that hold
// `failMatch` and logging every line into `log`; the hardware trials run.
QProcessEnvironment nvencEnvironment(const QString &runDir, const QString &failMatch, const QString &log) {
    QProcessEnvironment env = cliEnvironment(runDir);
    env.insert(QStringLiteral("FAKE_TOOL_MODE"), QStringLiteral("forward"));
    env.insert(QStringLiteral("FAKE_TOOL_FORWARD"), ffmpegPath());
    env.insert(QStringLiteral("FAKE_TOOL_ENCODERS"), QStringLiteral("h264_nvenc"));
    env.insert(QStringLiteral("FAKE_TOOL_FAIL_MATCH"), failMatch);
    env.insert(QStringLiteral("FAKE_TOOL_LOG"), log);
    env.insert(QStringLiteral("YANZHOU_HW_TRIALS"), QStringLiteral("all"));
    return env;
}

} // namespace

class TestEncoderJobs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void settingsReachEveryEncode_data();
    void settingsReachEveryEncode();
    void hardwareFallsBackPerItem_data();
    void hardwareFallsBackPerItem();
    void mergeFallbackHoldsForTheRun();

private:
    QTemporaryDir m_media;
};

void TestEncoderJobs::initTestCase() {
    QVERIFY(makeClip(m_media.filePath(QStringLiteral("good.mp4")), 1.0));
    QVERIFY(makeClip(m_media.filePath(QStringLiteral("bad.mp4")), 1.0));
    // A container conversion copies; a WMV source into MP4 is encoded.
    QVERIFY(makeClip(
        m_media.filePath(QStringLiteral("good.wmv")), 1.0, QSize(160, 120), QStringLiteral("yuv420p"), true,
        {QStringLiteral("-c:v"), QStringLiteral("wmv2"), QStringLiteral("-c:a"), QStringLiteral("wmav2")}));
    QVERIFY(QFile::copy(m_media.filePath(QStringLiteral("good.wmv")),
                        m_media.filePath(QStringLiteral("bad.wmv"))));
}

void TestEncoderJobs::settingsReachEveryEncode_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("encodes"); // at least this many lines encode the picture
    QTest::newRow("convert") << QStringLiteral("convert") << QStringLiteral(".wmv") << 1;
    QTest::newRow("merge") << QStringLiteral("merge") << QStringLiteral(".mp4") << 2;
    QTest::newRow("clip chain") << QStringLiteral("clip") << QStringLiteral(".mp4") << 1;
    QTest::newRow("clip one pass") << QStringLiteral("one-pass") << QStringLiteral(".mp4") << 1;
}

// A dry run with a speed and a quality: every line that encodes H.264 names libx264 with both,
// and no line encodes without them.
void TestEncoderJobs::settingsReachEveryEncode() {
    QFETCH(QString, job);
    QFETCH(QString, extension);
    QFETCH(int, encodes);
    RunDir run;
    const QStringList args =
        jobArgs(job, run.path() + QStringLiteral("/out"),
                m_media.filePath(QStringLiteral("good") + extension), QString()) +
        QStringList{QStringLiteral("--dry-run"), QStringLiteral("--encoder"), QStringLiteral("libx264"),
                    QStringLiteral("--speed"),   QStringLiteral("veryfast"),  QStringLiteral("--quality"),
                    QStringLiteral("23")};
    const CliRun r = runCli(args, run);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    static const QRegularExpression anyEncode(QStringLiteral(R"(-(vcodec|c:v|codec:v) (h264|libx264)\b)"));
    int found = 0;
    for (const QString &line : r.lines()) {
        if (!anyEncode.match(line).hasMatch())
            continue;
        ++found;
        QVERIFY2(line.contains(QStringLiteral("libx264 -preset:v veryfast -crf:v 23")), qPrintable(line));
    }
    QVERIFY2(found >= encodes, qPrintable(r.out));
}

void TestEncoderJobs::hardwareFallsBackPerItem_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("extension");
    // What the encode lines of each item hold: the chain encodes its work files.
    QTest::addColumn<QString>("goodText");
    QTest::addColumn<QString>("badText");
    const QString good = QStringLiteral("good");
    const QString bad = QStringLiteral("bad");
    QTest::newRow("convert") << QStringLiteral("convert") << QStringLiteral(".wmv") << good << bad;
    QTest::newRow("merge") << QStringLiteral("merge") << QStringLiteral(".mp4") << good << bad;
    QTest::newRow("clip chain") << QStringLiteral("clip") << QStringLiteral(".mp4")
                                << QStringLiteral("/1.mkv") << QStringLiteral("/2.mkv");
    QTest::newRow("clip one pass") << QStringLiteral("one-pass") << QStringLiteral(".mp4") << good << bad;
}

// The fake tool lists NVENC and makes its videos with the real tool; every hardware encode of
// the "bad" item fails. auto takes NVENC for both items; the bad one is made with libx264 and
// says so, the good one is made with NVENC.
void TestEncoderJobs::hardwareFallsBackPerItem() {
    QFETCH(QString, job);
    QFETCH(QString, extension);
    QFETCH(QString, goodText);
    QFETCH(QString, badText);
    RunDir run(fakeToolPath());
    QVERIFY(linkProbeFromSystemPath(run.toolPath()));
    const QString log = run.path() + QStringLiteral("/tool.log");
    const QProcessEnvironment env = nvencEnvironment(run.path(), badText, log);
    const QString out = run.path() + QStringLiteral("/out");
    const QString good = m_media.filePath(QStringLiteral("good") + extension);
    const QString bad = m_media.filePath(QStringLiteral("bad") + extension);
    const CliRun r = runCli(jobArgs(job, out, good, bad), env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));

    const QStringList lines = r.lines();
    QCOMPARE(lines.size(), 2);
    for (const QString &line : lines) {
        const bool isBad = line.contains(QStringLiteral("bad"));
        QVERIFY2(line.contains(QStringLiteral("h264_nvenc 编码失败，用 libx264 重新编码")) == isBad,
                 qPrintable(line));
    }
    QCOMPARE(filesIn(out).size(), 2);
    for (const QString &name : filesIn(out))
        QVERIFY2(mediaDuration(out + u'/' + name) > 0.5, qPrintable(name));

    // The good item's picture went to NVENC; the bad one's went to NVENC once, then libx264.
    bool goodOnHardware = false;
    bool badOnSoftware = false;
    for (const QString &line : logged(log)) {
        if (line.contains(QStringLiteral(" -f null -")))
            continue; // the trial
        if (line.contains(goodText) && line.contains(QStringLiteral("h264_nvenc")))
            goodOnHardware = true;
        if (line.contains(badText) && !line.contains(QStringLiteral("h264_nvenc")) &&
            !line.contains(QStringLiteral("copy")))
            badOnSoftware = true;
    }
    QVERIFY2(goodOnHardware, qPrintable(logged(log).join(u'\n')));
    QVERIFY2(badOnSoftware, qPrintable(logged(log).join(u'\n')));
}

// A merge's pieces share one encoder for the run: once NVENC failed (every hardware encode
// fails here), the later pieces go to libx264 straight away instead of failing on it first.
void TestEncoderJobs::mergeFallbackHoldsForTheRun() {
    RunDir run(fakeToolPath());
    QVERIFY(linkProbeFromSystemPath(run.toolPath()));
    const QString log = run.path() + QStringLiteral("/tool.log");
    const QProcessEnvironment env = nvencEnvironment(run.path(), QStringLiteral(".mkv"), log);
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r =
        runCli(jobArgs(QStringLiteral("merge"), out, m_media.filePath(QStringLiteral("good.mp4")),
                       m_media.filePath(QStringLiteral("bad.mp4"))),
               env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QCOMPARE(filesIn(out).size(), 2);
    int onHardware = 0;
    for (const QString &line : logged(log)) {
        if (line.contains(QStringLiteral("h264_nvenc")) && !line.contains(QStringLiteral(" -f null -")))
            ++onHardware;
    }
    QVERIFY2(onHardware == 1, qPrintable(logged(log).join(u'\n')));
}

QTEST_GUILESS_MAIN(TestEncoderJobs)
#include "test_encoder_jobs.moc"
