// The job frame: items in order, stop after the current item, and a "stop now" that ends
// only the asking job's tool, politely first and by force after the grace.
#include "jobs/frame/batch_job.h"
#include "support/test_support.h"
#include "tool/output_safety.h"
#include "tool/tool_description.h"
#include "tool/work_folder.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace yz;

namespace {

// A job whose items each run one shell script.
class ScriptJob final : public BatchJob {
public:
    explicit ScriptJob(QStringList scripts) : m_scripts(std::move(scripts)) {}
    ~ScriptJob() override { finishWorker(); }

    bool start(int workers = 1) { return launch(static_cast<int>(m_scripts.size()), workers); }
    /// Scripts added while the run goes on; false when the run took them no more.
    bool add(const QStringList &scripts) {
        QMutexLocker locker(&m_mutex);
        const qsizetype before = m_scripts.size();
        m_scripts += scripts;
        if (extendRun(int(scripts.size())))
            return true;
        m_scripts.resize(before);
        return false;
    }
    using BatchJob::monitor;

    QList<ToolResult> results;
    QStringList outputs;
    QList<int> counts;

private:
    int beginRun() override {
        results.clear();
        outputs.clear();
        return static_cast<int>(m_scripts.size());
    }
    void runItem(int index, int count) override {
        QString script;
        {
            QMutexLocker locker(&m_mutex);
            counts.append(count);
            script = m_scripts.at(index);
        }
        QString output;
        const ToolResult result =
            run(QStringLiteral("/bin/sh"), ArgLine().arg(QStringLiteral("-c")).arg(script), {}, &output);
        QMutexLocker locker(&m_mutex);
        results.append(result);
        outputs.append(output);
    }

    QMutex m_mutex;
    QStringList m_scripts;
};

bool waitFinished(BatchJob &job, QSignalSpy &finished) {
    if (finished.isEmpty() && !finished.wait(30000))
        return false;
    job.wait();
    return job.state() == BatchJob::State::Idle;
}

} // namespace

class TestBatchJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stopAfterTheCurrentItem() {
        QTemporaryDir dir;
        const QString started = dir.filePath(QStringLiteral("started"));
        ScriptJob job({QStringLiteral(": > '%1'; sleep 1").arg(started), QStringLiteral("true"),
                       QStringLiteral("true")});
        QSignalSpy finished(&job, &BatchJob::finished);
        QVERIFY(job.start());
        QVERIFY(!job.start()); // one run at a time
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
        job.requestStop();
        QCOMPARE(job.state(), BatchJob::State::Stopping);
        QVERIFY(waitFinished(job, finished));
        QCOMPARE(job.results.size(), 1);
        QVERIFY(job.results.first().succeeded()); // the item was let finish
        QCOMPARE(job.counts, QList<int>{3});
    }

    // Items added while a run goes on join its end, also with two workers when one of them had
    // found nothing more to do; once the run has ended it takes none.
    void itemsAddedDuringARunAreMade_data() {
        QTest::addColumn<int>("workers");
        QTest::newRow("one worker") << 1;
        QTest::newRow("two workers") << 2;
    }
    void itemsAddedDuringARunAreMade() {
        QFETCH(int, workers);
        QTemporaryDir dir;
        const QString started = dir.filePath(QStringLiteral("started"));
        const QString go = dir.filePath(QStringLiteral("go"));
        ScriptJob job(
            {QStringLiteral(": > '%1'; while [ ! -e '%2' ]; do sleep 0.05; done").arg(started, go)});
        QSignalSpy finished(&job, &BatchJob::finished);
        QSignalSpy items(job.monitor(), &ProgressMonitor::itemChanged);
        // A slot the monitor calls straight away may ask the job for its state, also while
        // items are added.
        std::atomic<int> asked{0};
        connect(
            job.monitor(), &ProgressMonitor::itemChanged, &job,
            [&] {
                if (!job.paused())
                    ++asked;
            },
            Qt::DirectConnection);
        QVERIFY(job.start(workers));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
        const int askedBefore = asked;
        QVERIFY(job.add({QStringLiteral("echo second"), QStringLiteral("echo third")}));
        QVERIFY(asked > askedBefore);
        QVERIFY(test::writeFile(go, "x"));
        QVERIFY(waitFinished(job, finished));
        QCOMPARE(job.results.size(), 3);
        for (const ToolResult &result : std::as_const(job.results))
            QVERIFY(result.succeeded());
        QVERIFY(job.outputs.join(QString()).contains(QStringLiteral("third")));
        QCOMPARE(items.last().at(1).toInt(), 3); // the counter counts them
        QVERIFY(!job.add({QStringLiteral("echo late")}));
        QCOMPARE(job.results.size(), 3);
    }

    // A pause suspends the running tool and starts no item; the run goes on when resumed. A stop
    // while paused lets the item under way finish.
    void pauseHoldsTheRun() {
        if (!BatchJob::canPause())
            QSKIP("no job control here");
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        const QString second = dir.filePath(QStringLiteral("second"));
        ScriptJob job({QStringLiteral("echo $$ > '%1'; exec sleep 1").arg(pidFile),
                       QStringLiteral(": > '%1'").arg(second), QStringLiteral("true")});
        QSignalSpy finished(&job, &BatchJob::finished);
        QSignalSpy paused(&job, &BatchJob::pausedChanged);
        QVERIFY(job.start());
        QTRY_VERIFY_WITH_TIMEOUT(test::readPidFile(pidFile) > 0, 20000);
        job.pause();
        QVERIFY(job.paused());
        QCOMPARE(paused.size(), 1);
        QTRY_COMPARE(test::processState(test::readPidFile(pidFile)), 'T');
        QTest::qWait(1500); // longer than the item would take
        QVERIFY(!QFile::exists(second));
        job.requestStop(); // ends the pause: the item finishes, no other starts
        QVERIFY(!job.paused());
        QVERIFY(waitFinished(job, finished));
        QCOMPARE(job.results.size(), 1);
        QVERIFY(job.results.first().succeeded());
        QVERIFY(!QFile::exists(second));
    }

    // A job reads its runs' output whole: a description cut by a read boundary is joined again.
    void runOutputIsJoined() {
        ScriptJob job({QStringLiteral("printf '  Durat'; sleep 0.3; printf 'ion: 00:00:05.00, start'")});
        QSignalSpy finished(&job, &BatchJob::finished);
        QVERIFY(job.start());
        QVERIFY(waitFinished(job, finished));
        QCOMPARE(durationFromOutput(job.outputs.value(0)), QStringLiteral("00:00:05"));
    }

    // Two jobs at once: "stop now" on one ends its tool; the other's tool runs on and
    // writes its output whole.
    void stopNowEndsOnlyTheAskingJob() {
        QTemporaryDir dir;
        const QString aStarted = dir.filePath(QStringLiteral("a"));
        const QString bStarted = dir.filePath(QStringLiteral("b"));
        const QString bOutput = dir.filePath(QStringLiteral("b.out"));
        ScriptJob a({QStringLiteral(": > '%1'; exec sleep 600").arg(aStarted)});
        ScriptJob b({QStringLiteral(": > '%1'; sleep 2; printf whole > '%2'").arg(bStarted, bOutput)});
        QSignalSpy aFinished(&a, &BatchJob::finished);
        QSignalSpy bFinished(&b, &BatchJob::finished);
        QVERIFY(a.start());
        QVERIFY(b.start());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(aStarted), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bStarted), 20000);

        a.abortNow();
        QVERIFY(waitFinished(a, aFinished));
        QCOMPARE(a.results.first().end, ToolResult::End::Killed);
        QCOMPARE(b.state(), BatchJob::State::Running);

        QVERIFY(waitFinished(b, bFinished));
        QVERIFY(b.results.first().succeeded());
        QFile out(bOutput);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("whole"));
    }

    // A tool that ignores the request to finish is killed once the grace is over, and no
    // later item of the stopped job starts a tool.
    void toolIgnoringTheRequestIsKilled() {
        QTemporaryDir dir;
        const QString started = dir.filePath(QStringLiteral("started"));
        const QString second = dir.filePath(QStringLiteral("second"));
        ScriptJob job({QStringLiteral("trap '' TERM; : > '%1'; exec sleep 600").arg(started),
                       QStringLiteral(": > '%1'").arg(second)});
        QSignalSpy finished(&job, &BatchJob::finished);
        QVERIFY(job.start());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
        job.abortNow();
        QVERIFY(waitFinished(job, finished));
        QCOMPARE(job.results.size(), 1);
        QCOMPARE(job.results.first().end, ToolResult::End::Killed);
        QVERIFY(!QFile::exists(second));
        QCOMPARE(toolProcesses::runningCount(), 0);
    }

    // ffmpeg asked to finish closes its file: an MP4 cut short still gets its index and reads
    // as a video of the length written so far.
    void ffmpegAskedToFinishClosesItsFile() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.mp4"));
        const QString progress = dir.filePath(QStringLiteral("progress"));
        const QString script =
            QStringLiteral("exec '%1' -v error -re -f lavfi -i testsrc=size=160x120:rate=25 -t 60 "
                           "-progress '%2' -y '%3'")
                .arg(test::ffmpegPath(), progress, out);
        ScriptJob job({script});
        QSignalSpy finished(&job, &BatchJob::finished);
        QVERIFY(job.start());
        // A second or more written (the progress file grows every half second).
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(progress).size() > 1000, 20000);
        job.abortNow();
        QVERIFY(waitFinished(job, finished));
        QCOMPARE(job.results.first().end, ToolResult::End::Killed);
        const double seconds = test::mediaDuration(out);
        QVERIFY2(seconds > 0 && seconds < 60, qPrintable(QString::number(seconds)));
    }

    void describedFacts_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("audioCodec");

        const QString head =
            QStringLiteral("Input #0, matroska,webm, from 'a.mkv':\r\n  Duration: 00:00:02.00, "
                           "start: 0.000000, bitrate: 95 kb/s\r\n");
        QTest::newRow("h264 + aac mono")
            << head + QStringLiteral(
                          "  Stream #0:0: Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), "
                          "320x240 [SAR 1:1 DAR 4:3], 25 fps, 25 tbr, 1k tbn\r\n  Stream #0:1: Audio: aac "
                          "(LC), 44100 Hz, mono, fltp (default)\r\n")
            << "yuv420p" << 25.0 << 44100 << 1 << "aac";
        QTest::newRow("yuvj422p, 29.97, latm stereo")
            << head + QStringLiteral(
                          "  Stream #0:0: Video: mjpeg (Baseline), yuvj422p(pc, bt470bg/unknown/unknown), "
                          "160x120, 29.97 fps, 29.97 tbr\r\n  Stream #0:1: Audio: aac_latm, 48000 Hz, "
                          "stereo, fltp\r\n")
            << "yuvj422p" << 29.97 << 48000 << 2 << "aac_latm";
        QTest::newRow("no audio; output part ignored")
            << head + QStringLiteral(
                          "  Stream #0:0: Video: h264, yuv444p, 160x120, 30 fps\r\nOutput #0, mp4, to "
                          "'b.mp4':\r\n  Stream #0:1: Audio: aac, 48000 Hz, stereo\r\n")
            << "yuv444p" << 30.0 << 0 << 0 << "";
    }
    void describedFacts() {
        QFETCH(QString, output);
        const MediaFacts facts = readToolDescription(output);
        QCOMPARE(facts.duration, 2.0);
        QVERIFY(facts.hasVideo());
        QTEST(facts.video()->pixelFormat, "pixelFormat");
        QTEST(facts.video()->fps, "fps");
        StreamFacts audio;
        bool nonAac = false;
        for (const StreamFacts &s : facts.streams) {
            if (s.kind == StreamFacts::Kind::Audio) {
                if (audio.kind != StreamFacts::Kind::Audio)
                    audio = s;
                nonAac = nonAac || s.codec != QLatin1String("aac");
            }
        }
        QTEST(audio.sampleRate, "sampleRate");
        QTEST(audio.channels, "channels");
        QTEST(audio.codec, "audioCodec");
        QCOMPARE(facts.hasAudio(), audio.sampleRate > 0);
        QCOMPARE(nonAac, audio.codec == QLatin1String("aac_latm"));
    }

    // Targets never replace a file; temporary outputs are hidden beside their target.
    void outputNames() {
        QTemporaryDir dir;
        const QString wanted = dir.filePath(QStringLiteral("a.b.mp4"));
        QVERIFY(test::writeFile(wanted, "x"));
        PathSet taken;
        taken.insert(dir.filePath(QStringLiteral("a.b_new.mp4")));
        QCOMPARE(uniqueTarget(wanted, taken), dir.filePath(QStringLiteral("a.b_new_new.mp4")));
        const QString partial = temporaryOutput(wanted);
        QVERIFY(QFileInfo(partial).fileName().startsWith(QLatin1String(".a.b.part")));
        QVERIFY(partial.endsWith(QLatin1String(".mp4")));
        QCOMPARE(QFileInfo(partial).absolutePath(), dir.path());
    }

    void workFolders() {
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("v_temp1/"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("sub")));
        QVERIFY(test::writeFile(work + QStringLiteral("1.mkv"), "x"));
        QVERIFY(test::writeFile(work + QStringLiteral("sub/keep"), "x"));
        QVERIFY(emptyWorkFolder(work));
        QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(QFile::exists(work + QStringLiteral("sub/keep")));
        QVERIFY(!emptyWorkFolder(QString()));
        QVERIFY(!removeWorkFolder(QStringLiteral("/")));
        QVERIFY(!removeWorkFolder(QString()));
        QVERIFY(removeWorkFolder(work));
        QVERIFY(!QFileInfo::exists(work));
    }
};

QTEST_GUILESS_MAIN(TestBatchJob)
#include "test_batch_job.moc"
