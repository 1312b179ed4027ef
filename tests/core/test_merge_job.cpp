// The merge job on tiny generated clips: the pairs a run makes and their names, every output
// checked with ffmpeg, parts of other frame sizes and of mixed formats, failing sources,
// names already taken, and stopping.

#include "jobs/merge/merge_job.h"
#include "support/test_support.h"
#include "tool/run_directory.h"
#include "tool/stream_probe.h"
#include "tool/work_folder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

using namespace yz;
using namespace yz::test;

namespace {

struct PairResult {
    int pair;
    QString status;
    QString output;
    QString parts;
};

// Runs the job to its end and gives what it reported for each pair, in order.
QList<PairResult> runJob(MergeJob &job, const MergeOptions &options, int timeoutMs = 120000) {
    QList<PairResult> results;
    const QMetaObject::Connection c =
        QObject::connect(&job, &MergeJob::itemFinished, &job,
                         [&](int pair, const QString &status, const QString &output, const QString &parts) {
                             results.append({pair, status, output, parts});
                         });
    QEventLoop loop;
    QObject::connect(&job, &MergeJob::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!job.start(options))
        return results;
    loop.exec();
    job.wait();
    QObject::disconnect(c);
    return results;
}

QStringList names(const QList<PairResult> &results) {
    QStringList n;
    for (const PairResult &r : results)
        n.append(QFileInfo(r.output).fileName());
    return n;
}

QStringList statuses(const QList<PairResult> &results) {
    QStringList s;
    for (const PairResult &r : results)
        s.append(r.status);
    return s;
}

bool workFoldersGone() {
    return !QFileInfo::exists(workFolder(QStringLiteral("v_temp1"))) &&
           !QFileInfo::exists(workFolder(QStringLiteral("v_temp2")));
}

QSize frameSizeOf(const QString &path) {
    return readFrameSize(runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), path}));
}

// What the decoder says while reading the whole file; empty for a clean stream.
QString decodeErrors(const QString &path) {
    return runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")})
        .trimmed();
}

bool hasKind(const QString &path, const QString &kind) {
    return streamKinds(path).contains(kind);
}

} // namespace

class TestMergeJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairs_data();
    void pairs();
    void frameSizes_data();
    void frameSizes();
    void mixedSources();
    void sourcesWithoutSound();
    void failingSources();
    void takenNamesGetNew();
    void stopFinishesThePair();
    void sourcesAddedDuringTheRun_data();
    void sourcesAddedDuringTheRun();
    void abortLeavesNothing();
    void dryRunTouchesNothing();
};

void TestMergeJob::pairs_data() {
    QTest::addColumn<int>("firstItems");
    QTest::addColumn<int>("secondItems");
    QTest::addColumn<bool>("joinFirst");
    QTest::addColumn<bool>("joinSecond");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("encodes");

    // Second parts titled like work files ("1", "2a", "output") must not meet them.
    QTest::newRow("2x3") << 2 << 3 << false << false << "mp4"
                         << QStringList{"1_1_1.mp4", "1_2_2a.mp4", "1_3_output.mp4",
                                        "2_1_1.mp4", "2_2_2a.mp4", "2_3_output.mp4"}
                         << 5;
    // Every further first part is scaled to the first one's size, even at that size.
    QTest::newRow("join first 3x2") << 3 << 2 << true << false << "mkv"
                                    << QStringList{"1_1_1.mkv", "1_2_2a.mkv"} << 3 + 2 + 2;
    QTest::newRow("join second 2x3") << 2 << 3 << false << true << "flv"
                                     << QStringList{"1_1_output.flv", "2_1_output.flv"} << 5;
    QTest::newRow("both 2x3") << 2 << 3 << true << true << "mov" << QStringList{"1_1_output.mov"}
                              << 2 + 1 + 3;
    QTest::newRow("join first with one item")
        << 1 << 1 << true << false << "ts" << QStringList{"1_1_1.ts"} << 2;
    QTest::newRow("1x1 wmv") << 1 << 1 << false << false << "wmv" << QStringList{"1_1_1.wmv"} << 2;
}

void TestMergeJob::pairs() {
    QFETCH(int, firstItems);
    QFETCH(int, secondItems);
    QFETCH(bool, joinFirst);
    QFETCH(bool, joinSecond);
    QFETCH(QString, format);
    QFETCH(QStringList, expected);
    QFETCH(int, encodes);

    RunDir run;
    const QString out = run.path() + "/out/new"; // made by the run
    MergeOptions o;
    o.format = format;
    o.folder = out;
    o.joinFirst = joinFirst;
    o.joinSecond = joinSecond;
    const QStringList secondTitles = {"1", "2a", "output"};
    for (int i = 0; i < firstItems; ++i) {
        o.firstSources << run.path() + QStringLiteral("/first %1.mp4").arg(i + 1);
        QVERIFY(makeClip(o.firstSources.last(), 1.0));
    }
    for (int j = 0; j < secondItems; ++j) {
        o.secondSources << run.path() + "/" + secondTitles[j] + ".mp4";
        QVERIFY(makeClip(o.secondSources.last(), 0.6));
    }

    MergeJob job;
    QList<int> started;
    connect(&job, &MergeJob::itemStarted, &job, [&](int pair) { started.append(pair); });
    const QList<PairResult> results = runJob(job, o);

    QCOMPARE(names(results), expected);
    QCOMPARE(statuses(results), QStringList(expected.size(), status::Done));
    QCOMPARE(started.size(), expected.size());
    QCOMPARE(job.encodeCount(), encodes);
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(filesIn(out), sorted);
    const double firstLength = joinFirst ? firstItems * 1.0 : 1.0;
    const double secondLength = joinSecond ? secondItems * 0.6 : 0.6;
    for (const PairResult &r : results) {
        QVERIFY2(qAbs(mediaDuration(r.output) - (firstLength + secondLength)) < 0.2,
                 qPrintable(r.output + QStringLiteral(": %1 s").arg(mediaDuration(r.output))));
        QVERIFY2(hasKind(r.output, "Video") && hasKind(r.output, "Audio"), qPrintable(r.output));
        QVERIFY2(decodeErrors(r.output).isEmpty(), qPrintable(decodeErrors(r.output)));
    }
    const QString firstText = joinFirst ? o.firstSources.join('+') : o.firstSources.first();
    const QString secondText = joinSecond ? o.secondSources.join('+') : o.secondSources.first();
    QCOMPARE(results.first().parts, firstText + '+' + secondText);
    QVERIFY(workFoldersGone());
}

// Each second part is brought to its first part's frame size; one of the same size is not
// scaled, and a scaled one is made once per size.
void TestMergeJob::frameSizes_data() {
    QTest::addColumn<bool>("joinSecond");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("encodes");
    // Four sources once each; b2 scaled up for the big first part, b1 down for the small one.
    QTest::newRow("pairs") << false
                           << QList<QSize>{QSize(160, 120), QSize(160, 120), QSize(96, 72), QSize(96, 72)}
                           << 2.0 << 4 + 2;
    // The joined second list is made again at the second first part's size.
    QTest::newRow("join second") << true << QList<QSize>{QSize(160, 120), QSize(96, 72)} << 3.0 << 4 + 2;
}

void TestMergeJob::frameSizes() {
    QFETCH(bool, joinSecond);
    QFETCH(QList<QSize>, sizes);
    QFETCH(double, length);
    QFETCH(int, encodes);
    RunDir run;
    MergeOptions o;
    o.folder = run.path() + "/out";
    o.joinSecond = joinSecond;
    o.firstSources = {run.path() + "/big.mp4", run.path() + "/small.mp4"};
    o.secondSources = {run.path() + "/b1.mp4", run.path() + "/b2.mp4"};
    QVERIFY(makeClip(o.firstSources[0], 1.0, QSize(160, 120)));
    QVERIFY(makeClip(o.firstSources[1], 1.0, QSize(96, 72)));
    QVERIFY(makeClip(o.secondSources[0], 1.0, QSize(160, 120)));
    QVERIFY(makeClip(o.secondSources[1], 1.0, QSize(96, 72)));

    MergeJob job;
    const QList<PairResult> results = runJob(job, o);
    QCOMPARE(statuses(results), QStringList(sizes.size(), status::Done));
    for (qsizetype k = 0; k < sizes.size(); ++k) {
        QCOMPARE(frameSizeOf(results[k].output), sizes[k]);
        QVERIFY2(decodeErrors(results[k].output).isEmpty(), qPrintable(results[k].output));
        QVERIFY(qAbs(mediaDuration(results[k].output) - length) < 0.2);
    }
    QCOMPARE(job.encodeCount(), encodes);
    QVERIFY(workFoldersGone());
}

// Sources that differ in sample rate, channels, frame rate and pixel format, or have no sound,
// join into files that decode cleanly from start to end, with sound throughout.
void TestMergeJob::mixedSources() {
    RunDir run;
    MergeOptions o;
    o.folder = run.path() + "/out";
    const QString mono44 = run.path() + "/mono 44k.mp4";
    const QString silent25 = run.path() + "/silent.mkv";
    const QString stereo48 = run.path() + "/stereo 48k 30fps.mov";
    const QString yuvj = run.path() + "/yuvj422p.mp4";
    QVERIFY(makeClip(mono44, 1.0));
    QVERIFY(makeClip(silent25, 1.0, QSize(160, 120), "yuv420p", false));
    QVERIFY(
        makeClip(stereo48, 1.0, QSize(160, 120), "yuv420p", true, {"-ar", "48000", "-ac", "2", "-r", "30"}));
    QVERIFY(makeClip(yuvj, 1.0, QSize(160, 120), "yuvj422p", true, {"-r", "30"}));
    o.firstSources = {mono44, silent25};
    o.secondSources = {stereo48, yuvj, silent25};

    MergeJob job;
    const QList<PairResult> results = runJob(job, o);
    QCOMPARE(statuses(results), QStringList(6, status::Done));
    for (const PairResult &r : results) {
        QCOMPARE(decodeErrors(r.output), QString());
        QVERIFY2(qAbs(mediaDuration(r.output) - 2.0) < 0.2, qPrintable(r.output));
        QVERIFY2(hasKind(r.output, "Audio"), qPrintable(r.output));
        // The audio runs to the end: its decoded length matches the file's.
        const QString audio = runFfmpeg({"-hide_banner", "-i", r.output, "-vn", "-f", "null", "-"});
        const qsizetype at = audio.lastIndexOf("time=");
        QVERIFY(at >= 0);
        QVERIFY2(toSeconds(audio.mid(at + 5, 8)) >= 1, qPrintable(audio.mid(at, 20)));
    }
}

// When no source has sound, the joins have none either.
void TestMergeJob::sourcesWithoutSound() {
    RunDir run;
    MergeOptions o;
    o.folder = run.path() + "/out";
    o.firstSources = {run.path() + "/a.mp4"};
    o.secondSources = {run.path() + "/b.mp4"};
    QVERIFY(makeClip(o.firstSources[0], 1.0, QSize(160, 120), "yuv420p", false));
    QVERIFY(makeClip(o.secondSources[0], 1.0, QSize(96, 72), "yuv444p", false));
    MergeJob job;
    const QList<PairResult> results = runJob(job, o);
    QCOMPARE(statuses(results), QStringList{status::Done});
    QCOMPARE(streamKinds(results[0].output), QStringList{"Video"});
    QCOMPARE(decodeErrors(results[0].output), QString());
}

// A source that cannot be read fails every pair it belongs to, naming the step, and writes
// nothing; the other pairs are made. A broken source is tried once per run.
void TestMergeJob::failingSources() {
    RunDir run;
    MergeOptions o;
    o.folder = run.path() + "/out";
    o.firstSources = {run.path() + "/a1.mp4", run.path() + "/a2.mp4"};
    o.secondSources = {run.path() + "/good.mp4", run.path() + "/corrupt.mp4", run.path() + "/missing.mp4"};
    QVERIFY(makeClip(o.firstSources[0], 0.5));
    QVERIFY(makeClip(o.firstSources[1], 0.5));
    QVERIFY(makeClip(o.secondSources[0], 0.5));
    QVERIFY(writeFile(o.secondSources[1], QByteArray("not a video at all").repeated(100)));

    MergeJob job;
    const QList<PairResult> results = runJob(job, o);
    QCOMPARE(statuses(results), (QStringList{status::Done, mediaStatus::NotVideo, status::NoSuchFile,
                                             status::Done, mediaStatus::NotVideo, status::NoSuchFile}));
    QCOMPARE(results[1].output, QString());
    QCOMPARE(results[1].parts, o.firstSources[0] + '+' + o.secondSources[1]);
    QCOMPARE(filesIn(o.folder), (QStringList{"1_1_good.mp4", "2_1_good.mp4"}));
    QCOMPARE(job.encodeCount(), 2 + 3);
    QVERIFY(workFoldersGone());

    // A broken first part of a joined list fails the whole part.
    o.joinFirst = true;
    o.firstSources = {run.path() + "/a1.mp4", o.secondSources[1]};
    o.secondSources = {o.secondSources[0]};
    const QList<PairResult> joined = runJob(job, o);
    QCOMPARE(statuses(joined), QStringList{mediaStatus::NotVideo});
    QCOMPARE(joined[0].output, QString());
    QCOMPARE(filesIn(o.folder), (QStringList{"1_1_good.mp4", "2_1_good.mp4"}));
}

// A source's name gets "_new" and the source is not touched; an earlier run's output under
// the name is replaced by the verified new one.
void TestMergeJob::takenNamesGetNew() {
    RunDir run;
    MergeOptions o;
    o.folder = run.path() + "/out";
    QVERIFY(QDir().mkpath(o.folder));
    const QString earlier = o.folder + "/1_1_b.mp4";
    QVERIFY(writeFile(earlier, "earlier output"));
    // A first part that sits in the output folder under the second pair's name.
    o.firstSources = {o.folder + "/1_2_c.mp4"};
    o.secondSources = {run.path() + "/b.mp4", run.path() + "/c.mp4"};
    QVERIFY(makeClip(o.firstSources[0], 0.5));
    QVERIFY(makeClip(o.secondSources[0], 0.5));
    QVERIFY(makeClip(o.secondSources[1], 0.5));
    const double sourceLength = mediaDuration(o.firstSources[0]);

    MergeJob job;
    const QList<PairResult> results = runJob(job, o);
    QCOMPARE(names(results), (QStringList{"1_1_b.mp4", "1_2_c_new.mp4"}));
    QCOMPARE(statuses(results), QStringList(2, status::Done));
    QVERIFY(mediaDuration(earlier) > 0.9);
    QCOMPARE(mediaDuration(o.firstSources[0]), sourceLength);
    QCOMPARE(filesIn(o.folder), (QStringList{"1_1_b.mp4", "1_2_c.mp4", "1_2_c_new.mp4"}));
}

// A stop asked during a pair lets that pair finish; no further pair starts, and the work
// folders go.
void TestMergeJob::stopFinishesThePair() {
    RunDir run;
    MergeOptions o;
    o.folder = run.path() + "/out";
    o.firstSources = {run.path() + "/a1.mp4", run.path() + "/a2.mp4"};
    o.secondSources = {run.path() + "/b1.mp4", run.path() + "/b2.mp4"};
    for (const QString &clip : o.firstSources + o.secondSources)
        QVERIFY(makeClip(clip, 0.5));
    MergeJob job;
    connect(
        &job, &MergeJob::itemStarted, &job,
        [&](int pair) {
            if (pair == 1)
                job.requestStop();
        },
        Qt::DirectConnection);
    const QList<PairResult> results = runJob(job, o);
    // The pairs the stop never reached are reported as not started.
    QCOMPARE(names(results), (QStringList{"1_1_b1.mp4", "1_2_b2.mp4", "", ""}));
    QCOMPARE(statuses(results),
             (QStringList{status::Done, status::Done, frameStatus::NotStarted, frameStatus::NotStarted}));
    QCOMPARE(results[3].parts, o.firstSources[1] + "+" + o.secondSources[1]);
    QCOMPARE(filesIn(o.folder), (QStringList{"1_1_b1.mp4", "1_2_b2.mp4"}));
    QVERIFY(qAbs(mediaDuration(o.folder + "/1_2_b2.mp4") - 1.0) < 0.2);
    QVERIFY(workFoldersGone());
}

void TestMergeJob::sourcesAddedDuringTheRun_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("joinSecond");
    QTest::addColumn<QStringList>("expected");

    // a3 leaves before its pairs are reached; b3 (another frame size) and a4 (the only source
    // with sound) come while the first pair is made.
    const QStringList all{"1_1_b1.mp4", "1_2_b2.mp4", "1_3_b3.mp4", "2_1_b1.mp4", "2_2_b2.mp4",
                          "2_3_b3.mp4", "4_1_b1.mp4", "4_2_b2.mp4", "4_3_b3.mp4"};
    QTest::newRow("one worker") << 1 << false << all;
    QTest::newRow("two workers") << 2 << false << all;
    // The joined second list stays as it started: b3 is not taken.
    QTest::newRow("joined second list") << 2 << true << QStringList{"1_1_b2.mp4", "2_1_b2.mp4", "4_1_b2.mp4"};
}

// Sources added during the run make their pairs with every part of the other list at its end,
// also after the pairs made from parts prepared side by side; a source gone before its pairs
// were reached makes none, and is not counted.
void TestMergeJob::sourcesAddedDuringTheRun() {
    QFETCH(int, workers);
    QFETCH(bool, joinSecond);
    QFETCH(QStringList, expected);

    RunDir run;
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.2; exec '%1' \"$@\"").arg(ffmpegPath())));
    MergeOptions o;
    o.folder = run.path() + "/out";
    o.workers = workers;
    o.joinSecond = joinSecond;
    const auto clip = [&](const QString &name, QSize size = QSize(160, 120), bool sound = false) {
        const QString path = run.path() + "/" + name + ".mp4";
        return makeClip(path, 0.6, size, "yuv420p", sound) ? path : QString();
    };
    o.firstSources = {clip("a1"), clip("a2"), clip("a3")};
    o.secondSources = {clip("b1"), clip("b2")};
    const QString b3 = clip("b3", QSize(96, 72));
    const QString a4 = clip("a4", QSize(160, 120), true);
    QVERIFY(!o.firstSources.contains(QString()) && !o.secondSources.contains(QString()));
    QVERIFY(!b3.isEmpty() && !a4.isEmpty());

    MergeJob job;
    QList<int> takenB3;
    QList<int> takenA4;
    connect(&job, &MergeJob::itemStarted, &job, [&](int pair) {
        if (pair != 0)
            return;
        job.dropSource(true, 2);
        takenB3 = job.addSources(false, {b3});
        takenA4 = job.addSources(true, {a4});
    });
    const QList<PairResult> results = runJob(job, o);

    // Each new pair is named after its second source (the joined list's last one).
    QCOMPARE(takenB3, joinSecond ? QList<int>{} : (QList<int>{2, 2, 2}));
    QCOMPARE(takenA4, joinSecond ? QList<int>{1} : (QList<int>{0, 1, 2}));
    QCOMPARE(statuses(results), QStringList(expected.size(), status::Done));
    QCOMPARE(filesIn(o.folder), expected);
    QCOMPARE(job.monitor()->itemCount(), expected.size());
    const double length = joinSecond ? 1.8 : 1.2;
    for (const PairResult &r : results) {
        QVERIFY2(qAbs(mediaDuration(r.output) - length) < 0.2, qPrintable(r.output));
        QVERIFY2(decodeErrors(r.output).isEmpty(), qPrintable(decodeErrors(r.output)));
        QCOMPARE(frameSizeOf(r.output), QSize(160, 120));
        if (r.parts.startsWith(a4))
            QVERIFY2(hasKind(r.output, "Audio"), qPrintable(r.output));
    }
    QVERIFY(workFoldersGone());
}

// A forced stop ends the running tool: no partial output, no work folders, the pair reported
// as stopped.
void TestMergeJob::abortLeavesNothing() {
    RunDir run;
    const QString started = run.path() + "/final started";
    // The final step hangs after writing a little; every other step is the real tool.
    QVERIFY(installScriptTool(QStringLiteral("case \"$*\" in *'-vcodec copy'*) printf partial > \"$last\"; "
                                             ": > '%1'; exec sleep 600;; esac\nexec '%2' \"$@\"")
                                  .arg(started, ffmpegPath())));
    MergeOptions o;
    o.folder = run.path() + "/out";
    o.firstSources = {run.path() + "/a.mp4"};
    o.secondSources = {run.path() + "/b1.mp4", run.path() + "/b2.mp4"};
    for (const QString &clip : o.firstSources + o.secondSources)
        QVERIFY(makeClip(clip, 0.5));

    MergeJob job;
    QList<PairResult> results;
    connect(&job, &MergeJob::itemFinished, &job,
            [&](int pair, const QString &status, const QString &output, const QString &parts) {
                results.append({pair, status, output, parts});
            });
    QVERIFY(job.start(o));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 60000);
    job.abortNow();
    QTRY_VERIFY_WITH_TIMEOUT(job.state() == BatchJob::State::Idle, 20000);
    job.wait();
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(results[0].status, mergeStatus::Stopped);
    QCOMPARE(results[1].status, frameStatus::NotStarted);
    QCOMPARE(results[0].output, QString());
    QCOMPARE(filesIn(o.folder), QStringList());
    QVERIFY(workFoldersGone());
}

// A dry run reports every line of every pair and writes nothing.
void TestMergeJob::dryRunTouchesNothing() {
    RunDir run;
    MergeOptions o;
    o.folder = run.path() + "/out";
    o.dryRun = true;
    o.firstSources = {run.path() + "/a.mp4"};
    o.secondSources = {run.path() + "/b1.mp4", run.path() + "/b2.mp4"};
    QVERIFY(makeClip(o.firstSources[0], 0.5, QSize(160, 120)));
    QVERIFY(makeClip(o.secondSources[0], 0.5, QSize(160, 120)));
    QVERIFY(makeClip(o.secondSources[1], 0.5, QSize(96, 72)));
    MergeJob job;
    QStringList lines;
    connect(&job, &MergeJob::commandPlanned, &job,
            [&](int, const QString &, const QString &line) { lines.append(line); });
    QVERIFY(runJob(job, o).isEmpty());
    // a, b1 (same size: no scale), join, final; b2, its scaling, join, final.
    QCOMPARE(lines.size(), 8);
    QVERIFY2(lines[0].startsWith(" -i \"" + o.firstSources[0] + "\" -vf "), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(" -vcodec h264 "), qPrintable(lines[0]));
    QVERIFY(lines[5].contains("-vf scale=160:120:force_original_aspect_ratio=decrease"));
    QVERIFY(lines[7].endsWith("-vcodec copy -y \"" + o.folder + "/1_2_b2.mp4\""));
    QVERIFY(!QFileInfo::exists(o.folder));
    QVERIFY(workFoldersGone());
}

QTEST_GUILESS_MAIN(TestMergeJob)
#include "test_merge_job.moc"
