// Items side by side (--jobs N): the frame runs N items at once and keeps its stop rules; each
// job makes every output once, with the statuses of a run one at a time, and leaves no work
// file behind.
#include "jobs/frame/batch_job.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>

using namespace yz;
using namespace yz::test;

namespace {

// Items that each run one shell script, two workers at a time. An item starts its script only
// once the other worker is inside an item too (or none is left for it), so a run that never
// has two items at once stalls visibly instead of passing.
class PairedJob final : public BatchJob {
public:
    explicit PairedJob(QStringList scripts) : m_scripts(std::move(scripts)) {}
    ~PairedJob() override { finishWorker(); }

    bool start() { return launch(static_cast<int>(m_scripts.size()), 2); }

    int mostAtOnce = 0;
    QList<int> ran;
    QList<ToolResult::End> ends;

private:
    int beginRun() override { return static_cast<int>(m_scripts.size()); }
    void runItem(int index, int count) override {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_running;
            mostAtOnce = std::max(mostAtOnce, m_running);
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(20),
                               [&] { return m_running >= 2 || index == count - 1; });
        }
        const ToolResult result =
            run(QStringLiteral("/bin/sh"), ArgLine().arg(QStringLiteral("-c")).arg(m_scripts.at(index)));
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        ran.append(index);
        ends.append(result.end);
        finishItem(index, result.succeeded() ? QStringLiteral("done") : QStringLiteral("ended"), {}, {});
    }

    QStringList m_scripts;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
};

bool waitFinished(BatchJob &job, QSignalSpy &finished) {
    if (finished.isEmpty() && !finished.wait(60000))
        return false;
    job.wait();
    return job.state() == BatchJob::State::Idle;
}

QStringList statusesOf(const QSignalSpy &items, int count) {
    QStringList statuses(count);
    for (const QList<QVariant> &item : items) {
        const int index = item.at(0).toInt();
        statuses[index] += item.at(1).toString(); // an item reported twice shows doubled
    }
    return statuses;
}

int startedCount(const QString &folder) {
    return int(QDir(folder).entryList({QStringLiteral("started.*")}, QDir::Files).size());
}

QList<QJsonObject> jsonItems(const CliRun &r) {
    QList<QJsonObject> items;
    for (const QString &line : r.lines()) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (!o.value("summary").toBool())
            items.append(o);
    }
    return items;
}

// What ffprobe-free checks can say of a video: its length to the tenth and its streams.
QString facts(const QString &path) {
    return QStringLiteral("%1 %2")
        .arg(qRound(mediaDuration(path) * 10) / 10.0)
        .arg(streamKinds(path).join(u','));
}

} // namespace

class TestSideBySide : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Five items on two workers: every item runs once, two at a time; a stop while two run
    // lets both end and starts none of the rest, which are reported as not started.
    void frameRunsTwoAtOnceAndStopsLikeOne() {
        QTemporaryDir dir;
        QStringList scripts;
        for (int k = 0; k < 5; ++k)
            scripts << QStringLiteral(": > '%1/started.%2'; [ -e '%1/hold' ] && sleep 1; true")
                           .arg(dir.path())
                           .arg(k);
        {
            PairedJob job(scripts);
            QSignalSpy finished(&job, &BatchJob::finished);
            QSignalSpy items(&job, &BatchJob::itemFinished);
            QVERIFY(job.start());
            QVERIFY(waitFinished(job, finished));
            QCOMPARE(job.mostAtOnce, 2);
            QCOMPARE(statusesOf(items, 5), QStringList(5, QStringLiteral("done")));
        }
        for (int k = 0; k < 5; ++k)
            QFile::remove(dir.filePath(QStringLiteral("started.%1").arg(k)));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("hold")), ""));

        PairedJob job(scripts);
        QSignalSpy finished(&job, &BatchJob::finished);
        QSignalSpy items(&job, &BatchJob::itemFinished);
        QVERIFY(job.start());
        QTRY_COMPARE_WITH_TIMEOUT(startedCount(dir.path()), 2, 20000);
        job.requestStop();
        QVERIFY(waitFinished(job, finished));
        QCOMPARE(startedCount(dir.path()), 2);
        const QStringList statuses = statusesOf(items, 5);
        QCOMPARE(statuses.count(QStringLiteral("done")), 2);
        QCOMPARE(statuses.count(frameStatus::NotStarted), 3);
    }

    // "Stop now" with two items running ends both tools; nothing further starts.
    void stopNowEndsEveryRunningItem() {
        QTemporaryDir dir;
        QStringList scripts;
        for (int k = 0; k < 4; ++k)
            scripts << QStringLiteral(": > '%1/started.%2'; exec sleep 600").arg(dir.path()).arg(k);
        PairedJob job(scripts);
        QSignalSpy finished(&job, &BatchJob::finished);
        QSignalSpy items(&job, &BatchJob::itemFinished);
        QVERIFY(job.start());
        QTRY_COMPARE_WITH_TIMEOUT(startedCount(dir.path()), 2, 20000);
        job.abortNow();
        QVERIFY(waitFinished(job, finished));
        QCOMPARE(job.ends, (QList<ToolResult::End>{ToolResult::End::Killed, ToolResult::End::Killed}));
        const QStringList statuses = statusesOf(items, 4);
        QCOMPARE(statuses.count(QStringLiteral("ended")), 2);
        QCOMPARE(statuses.count(frameStatus::NotStarted), 2);
        QCOMPARE(toolProcesses::runningCount(), 0);
    }

    // Conversion on two workers: two sources of one name from different folders still get
    // two outputs, a source that is no video fails alone, every item is reported once.
    void convertMakesEveryOutputOnce() {
        if (BatchJob::maxWorkers() < 2)
            QSKIP("this machine has one processor");
        RunDir run;
        QVERIFY(QDir().mkpath(run.path() + "/in") && QDir().mkpath(run.path() + "/other"));
        QStringList sources;
        for (int k = 1; k <= 4; ++k) {
            sources << run.path() + QStringLiteral("/in/c%1.mp4").arg(k);
            QVERIFY(makeClip(sources.last()));
        }
        sources << run.path() + "/other/c1.mp4";
        QVERIFY(makeClip(sources.last(), 1.0, QSize(96, 64)));
        sources << run.path() + "/in/empty.mp4";
        QVERIFY(writeFile(sources.last(), ""));
        const QString out = run.path() + "/out";
        const CliRun r = runCli(
            QStringList{"convert", "--jobs", "2", "--json", "--format", "mkv", "--into", out} + sources, run);
        QCOMPARE(r.exitCode, 1);
        const QList<QJsonObject> items = jsonItems(r);
        QCOMPARE(items.size(), 6);
        QSet<int> numbers;
        QStringList outputs;
        for (const QJsonObject &item : items) {
            numbers.insert(item.value("item").toInt());
            if (item.value("source").toString().endsWith("empty.mp4"))
                QCOMPARE(item.value("status").toString(), QStringLiteral("不是视频文件"));
            else
                QCOMPARE(item.value("status").toString(), QStringLiteral("任务完成"));
            if (!item.value("output").isNull())
                outputs << QFileInfo(item.value("output").toString()).fileName();
        }
        QCOMPARE(numbers.size(), 6);
        outputs.sort();
        QCOMPARE(outputs, (QStringList{"c1.mkv", "c1_new.mkv", "c2.mkv", "c3.mkv", "c4.mkv"}));
        QCOMPARE(filesIn(out), outputs);
    }

    // Clip and merge on two workers give what one worker gives: the same outputs, lengths
    // and streams; the clip rows mix the music each into a work file of their own, and the
    // merge pairs fit second parts of another size. No work folder is left behind.
    void clipAndMergeMatchOneAtATime() {
        if (BatchJob::maxWorkers() < 2)
            QSKIP("this machine has one processor");
        RunDir run;
        QStringList clips;
        for (int k = 1; k <= 3; ++k) {
            clips << run.path() + QStringLiteral("/c%1.mp4").arg(k);
            QVERIFY(makeClip(clips.last(), 1.0 + 0.5 * k, k == 2 ? QSize(128, 96) : QSize(160, 120)));
        }
        const QString music = run.path() + "/music.mp3";
        runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=5", "-y", music});
        QVERIFY(QFileInfo(music).size() > 0);

        for (const QString &jobs : {QStringLiteral("1"), QStringLiteral("2")}) {
            const CliRun clip = runCli(QStringList{"clip", "--jobs", jobs, "--hflip", "--audio", music,
                                                   "--into", run.path() + "/clip" + jobs} +
                                           clips,
                                       run);
            QVERIFY2(clip.exitCode == 0, qPrintable(clip.out + clip.err));
            const CliRun merge =
                runCli({"merge", "--jobs", jobs, "--join-second", "--into", run.path() + "/merge" + jobs,
                        "--first", clips[0], clips[1], "--second", clips[1], clips[2]},
                       run);
            QVERIFY2(merge.exitCode == 0, qPrintable(merge.out + merge.err));
        }
        for (const QString &kind : {QStringLiteral("clip"), QStringLiteral("merge")}) {
            const QStringList one = filesIn(run.path() + u'/' + kind + u'1');
            QVERIFY(!one.isEmpty());
            QCOMPARE(filesIn(run.path() + u'/' + kind + u'2'), one);
            for (const QString &name : one)
                QCOMPARE(facts(run.path() + u'/' + kind + u'2' + u'/' + name),
                         facts(run.path() + u'/' + kind + u'1' + u'/' + name));
        }
        for (const char *work : {"v_tempx", "v_temp1", "v_temp2"})
            QVERIFY2(!QFileInfo::exists(run.path() + u'/' + QLatin1String(work)), work);
    }

    // The command line's first Ctrl+C lets both running videos finish and starts no other;
    // the second ends both tools, and their unfinished outputs go.
    void ctrlCWithTwoVideosRunning() {
        if (BatchJob::maxWorkers() < 2)
            QSKIP("this machine has one processor");
        for (const bool twice : {false, true}) {
            RunDir run;
            const QString marks = run.path() + "/marks";
            QVERIFY(QDir().mkpath(marks));
            QVERIFY(installScriptTool(
                twice ? QStringLiteral(": > '%1/started.'$$; printf partial > \"$last\"; exec sleep 600")
                            .arg(marks)
                      : QStringLiteral(": > '%1/started.'$$; sleep 2; exec '%2' \"$@\"")
                            .arg(marks, ffmpegPath())));
            QStringList clips;
            for (int k = 1; k <= 5; ++k) {
                clips << run.path() + QStringLiteral("/c%1.mp4").arg(k);
                QVERIFY(makeClip(clips.last()));
            }
            const QString out = run.path() + "/out";
            QProcess p;
            startCliInOwnGroup(p, QStringList{"convert", "--jobs", "2", "--into", out} + clips, run);
            QTRY_COMPARE_WITH_TIMEOUT(startedCount(marks), 2, 30000);
            ctrlC(p);
            if (twice) {
                QString err;
                QVERIFY(waitForError(p, err, "stopping once the videos under way are done"));
                ctrlC(p);
            }
            QVERIFY(p.waitForFinished(30000));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            const QStringList lines =
                QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(p.exitCode(), 1);
            QCOMPARE(startedCount(marks), 2);
            QCOMPARE(lines.size(), 5);
            const QString ended = twice ? QStringLiteral("已停止\t-\t") : QStringLiteral("任务完成\t");
            QCOMPARE(lines.filter(QRegularExpression("^" + ended)).size(), 2);
            QCOMPARE(lines.filter(QRegularExpression("^未开始\t")).size(), 3);
            QCOMPARE(filesIn(out).size(), twice ? 0 : 2);
            if (!twice)
                QVERIFY2(err.contains("完成 2 个，失败 0 个，已停止 0 个，未开始 3 个"), qPrintable(err));
        }
    }
};

QTEST_GUILESS_MAIN(TestSideBySide)
#include "test_side_by_side.moc"
