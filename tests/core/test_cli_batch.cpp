// yanzhou-cli in array jobs: --shard splits a run alike on every task, --skip-done makes only
// what is missing, --json writes one object per item and a summary.

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace yz::test;

namespace {

// The environment of a task that no scheduler started.
QProcessEnvironment plainEnvironment(const RunDir &run) {
    QProcessEnvironment env = cliEnvironment(run.path());
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("SLURM_")) || key == QLatin1String("JOB_COMPLETION_INDEX"))
            env.remove(key);
    }
    return env;
}

CliRun runIn(const RunDir &run, const QStringList &args, const QProcessEnvironment &extra = {}) {
    QProcessEnvironment env = plainEnvironment(run);
    env.insert(extra);
    return runCli(args, env);
}

// Every line of the output as a JSON object; an empty list when a line is none.
QList<QJsonObject> jsonLines(const CliRun &r) {
    QList<QJsonObject> objects;
    for (const QString &line : r.lines()) {
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
        if (!doc.isObject())
            return {};
        objects.append(doc.object());
    }
    return objects;
}

// The statuses by source file name, and the summary object.
QHash<QString, QString> statusBySource(const QList<QJsonObject> &objects, QJsonObject *summary) {
    QHash<QString, QString> statuses;
    for (const QJsonObject &o : objects) {
        if (o.value("summary").toBool())
            *summary = o;
        else
            statuses.insert(QFileInfo(o.value("source").toString()).fileName(), o.value("status").toString());
    }
    return statuses;
}

bool truncateFile(const QString &path, qint64 size) {
    QFile file(path);
    return file.resize(size);
}

} // namespace

class TestCliBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usageErrors_data();
    void usageErrors();
    void convertShardsMakeEveryItemOnce();
    void shardFromSlurmAndEmptyShare();
    void mergeShardNormalisesOnlyItsParts();
    void convertSkipDoneMakesOnlyWhatIsMissing();
    void mergeAndClipSkipDone();
};

void TestCliBatch::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("kubernetesIndex"); // JOB_COMPLETION_INDEX, when set
    QTest::addColumn<QString>("message");
    QTest::newRow("index = count") << QStringList{"convert", "--shard", "2/2", "a.mp4"} << ""
                                   << "below 2";
    QTest::newRow("no shard value") << QStringList{"merge", "--first", "a", "--second", "b", "--shard"} << ""
                                    << "--shard needs I/N or auto";
    QTest::newRow("auto outside a scheduler") << QStringList{"convert", "--shard", "auto", "a.mp4"} << ""
                                              << "no array task here";
    QTest::newRow("kubernetes without count") << QStringList{"clip", "--shard", "auto", "a.mp4"} << "1"
                                              << "needs --shard-count";
    QTest::newRow("count without auto") << QStringList{"convert", "--shard-count", "3", "a.mp4"} << ""
                                        << "--shard-count goes with --shard auto";
    QTest::newRow("count beside I/N")
        << QStringList{"convert", "--shard", "0/2", "--shard-count", "2", "a"} << ""
        << "--shard I/N names the count";
    QTest::newRow("bad count") << QStringList{"clip", "--shard", "auto", "--shard-count", "0", "a"} << "1"
                               << "at least 1";
    QTest::newRow("flag with a value") << QStringList{"convert", "--skip-done=yes", "a.mp4"} << ""
                                       << "--skip-done takes no value";
    QTest::newRow("info has no shards") << QStringList{"info", "--json", "a.mp4"} << ""
                                        << "unknown option \"--json\" for info";
}

void TestCliBatch::usageErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, kubernetesIndex);
    QFETCH(QString, message);
    RunDir run;
    QProcessEnvironment extra;
    if (!kubernetesIndex.isEmpty())
        extra.insert("JOB_COMPLETION_INDEX", kubernetesIndex);
    const CliRun r = runIn(run, args, extra);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

// Dry runs of three shards over a folder whose names sort differently by locale and by bytes,
// and two sources of one title: together they plan every video once, and the two sources of
// one title get the two names the whole run gives them.
void TestCliBatch::convertShardsMakeEveryItemOnce() {
    RunDir run;
    const QString src = run.path() + "/src";
    QVERIFY(QDir().mkpath(src + "/b"));
    QStringList names{"B.mp4", "a.mp4", "é.mp4", "中.mp4", "a b.mp4", "z.mkv", "clip.mp4", "b/clip.mp4"};
    for (const QString &name : names)
        QVERIFY(writeFile(src + "/" + name, "x"));
    const QString out = run.path() + "/out";

    QStringList sources;
    QStringList targets;
    for (int index = 0; index < 3; ++index) {
        const CliRun r = runIn(run, {"convert", "--dry-run", "--json", "--shard",
                                     QStringLiteral("%1/3").arg(index), "--into", out, src});
        QCOMPARE(r.exitCode, 0);
        const QList<QJsonObject> objects = jsonLines(r);
        QVERIFY2(!objects.isEmpty(), qPrintable(r.out));
        QVERIFY(objects.constLast().value("summary").toBool());
        QCOMPARE(objects.constLast().value("shard").toString(), QStringLiteral("%1/3").arg(index));
        for (const QJsonObject &o : objects.mid(0, objects.size() - 1)) {
            const QString command = o.value("command").toString();
            QVERIFY2(command.contains(" -i "), qPrintable(command));
            for (const QString &name : names) {
                if (command.contains("\"" + src + "/" + name + "\""))
                    sources.append(name);
            }
            targets.append(command.section(u'"', -2, -2));
        }
    }
    sources.sort();
    names.sort();
    QCOMPARE(sources, names);
    QCOMPARE(targets.size(), names.size());
    QVERIFY2(targets.contains(out + "/clip.mp4") && targets.contains(out + "/clip_new.mp4"),
             qPrintable(targets.join(u'\n')));
    targets.removeDuplicates();
    QCOMPARE(targets.size(), names.size());
}

// --shard auto reads Slurm's variables; a share without items ends at once with status 0.
void TestCliBatch::shardFromSlurmAndEmptyShare() {
    RunDir run;
    const QString a = run.path() + "/a.mp4";
    const QString b = run.path() + "/b.mp4";
    QVERIFY(writeFile(a, "x") && writeFile(b, "x"));
    QProcessEnvironment slurm;
    slurm.insert("SLURM_ARRAY_TASK_ID", "1");
    slurm.insert("SLURM_ARRAY_TASK_MIN", "0");
    slurm.insert("SLURM_ARRAY_TASK_COUNT", "2");
    CliRun r = runIn(run, {"convert", "--dry-run", "--shard", "auto", b, a}, slurm);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines().size(), 1);
    QVERIFY2(r.out.contains("\"" + b + "\""), qPrintable(r.out));

    r = runIn(run, {"convert", "--json", "--shard", "3/4", a, b});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("share 3/4 of 2 videos is empty"), qPrintable(r.err));
    const QList<QJsonObject> objects = jsonLines(r);
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects.first().value("items").toInt(-1), 0);
}

// Two first parts and three second parts make six pairs; share 1/3 makes pairs 2 and 5
// (both with the second part b2), so it re-encodes a1, a2 and b2 only.
void TestCliBatch::mergeShardNormalisesOnlyItsParts() {
    RunDir run;
    QStringList clips;
    for (const QString name : {"a2", "a1", "b3", "b1", "b2"}) {
        clips << run.path() + "/" + name + ".mp4";
        QVERIFY(makeClip(clips.last(), 0.5));
    }
    const QString out = run.path() + "/out";
    const CliRun r = runIn(run, {"merge", "--dry-run", "--shard", "1/3", "--into", out, "--first", clips[0],
                                 clips[1], "--second", clips[2], clips[3], clips[4]});
    QCOMPARE(r.exitCode, 0);
    const auto mentions = [&](const QString &name) {
        return r.out.contains("\"" + run.path() + "/" + name + ".mp4\"");
    };
    QVERIFY(mentions("a1") && mentions("a2") && mentions("b2"));
    QVERIFY2(!mentions("b1") && !mentions("b3"), qPrintable(r.out));
    QVERIFY2(r.out.contains(out + "/1_2_b2.mp4") && r.out.contains(out + "/2_2_b2.mp4"), qPrintable(r.out));
    QVERIFY(!r.out.contains("_1_b1") && !r.out.contains("_3_b3"));
}

// A rerun with --skip-done passes by the output that reads back whole and makes again the one
// cut short, the one of another length and the missing one (a hidden unfinished file beside
// it does not count).
void TestCliBatch::convertSkipDoneMakesOnlyWhatIsMissing() {
    RunDir run;
    const QString src = run.path() + "/src";
    const QString out = run.path() + "/out";
    QVERIFY(QDir().mkpath(src));
    for (const QString name : {"a", "b", "c", "d"})
        QVERIFY(makeClip(src + "/" + name + ".mp4", 2.0));
    CliRun r = runIn(run, {"convert", "--json", "--into", out, src});
    QCOMPARE(r.exitCode, 0);
    QJsonObject summary;
    QHash<QString, QString> statuses = statusBySource(jsonLines(r), &summary);
    QCOMPARE(statuses.size(), 4);
    QCOMPARE(summary.value("made").toInt(), 4);
    for (const QJsonObject &o : jsonLines(r)) {
        if (!o.value("summary").toBool()) {
            QVERIFY(o.value("output").toString().startsWith(out + "/"));
            QVERIFY(o.value("seconds").toDouble(-1) >= 0);
            QVERIFY(o.contains("reason") && o.contains("streams"));
        }
    }

    const QDateTime aMade = QFileInfo(out + "/a.mp4").lastModified();
    QVERIFY(truncateFile(out + "/b.mp4", QFileInfo(out + "/b.mp4").size() / 2));
    QVERIFY(QFile::remove(out + "/c.mp4"));
    QVERIFY(QFile::copy(out + "/a.mp4", out + "/.c.mp4.part.mp4"));
    QVERIFY(QFile::remove(out + "/d.mp4"));
    QVERIFY(makeClip(out + "/d.mp4", 0.5));

    r = runIn(run, {"convert", "--skip-done", "--json", "--into", out, src});
    QCOMPARE(r.exitCode, 0);
    statuses = statusBySource(jsonLines(r), &summary);
    QCOMPARE(statuses.value("a.mp4"), QStringLiteral("已完成，跳过"));
    for (const QString name : {"b.mp4", "c.mp4", "d.mp4"})
        QCOMPARE(statuses.value(name), QStringLiteral("任务完成"));
    QCOMPARE(summary.value("made").toInt(), 3);
    QCOMPARE(summary.value("skipped").toInt(), 1);
    QCOMPARE(summary.value("failed").toInt(), 0);
    QCOMPARE(QFileInfo(out + "/a.mp4").lastModified(), aMade);
    for (const QString name : {"a", "b", "c", "d"})
        QVERIFY(qAbs(mediaDuration(out + "/" + name + ".mp4") - 2.0) < 0.2);

    // The text lines name the skip too; a dry run lists it with no command.
    r = runIn(run, {"convert", "--skip-done", "--dry-run", "--into", out, src + "/a.mp4"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines(), QStringList{"已完成，跳过\t" + out + "/a.mp4\t" + src + "/a.mp4"});
}

// Merge and clip never replace an existing file ("_new" instead); with --skip-done a rerun
// takes their finished outputs as done instead of making "_new" copies.
void TestCliBatch::mergeAndClipSkipDone() {
    RunDir run;
    const QString first = run.path() + "/first.mp4";
    const QString b1 = run.path() + "/b1.mp4";
    const QString b2 = run.path() + "/b2.mp4";
    QVERIFY(makeClip(first, 1.0) && makeClip(b1, 1.0) && makeClip(b2, 1.0));
    const QString merged = run.path() + "/merged";
    const QStringList mergeArgs{"merge", "--skip-done", "--into", merged, "--first",
                                first,   "--second",    b1,       b2};
    CliRun r = runIn(run, mergeArgs);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(filesIn(merged), (QStringList{"1_1_b1.mp4", "1_2_b2.mp4"}));
    QVERIFY(QFile::remove(merged + "/1_1_b1.mp4"));
    r = runIn(run, mergeArgs);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines(), (QStringList{"任务完成\t" + merged + "/1_1_b1.mp4\t" + first + "+" + b1,
                                     "已完成，跳过\t" + merged + "/1_2_b2.mp4\t" + first + "+" + b2}));
    QCOMPARE(filesIn(merged), (QStringList{"1_1_b1.mp4", "1_2_b2.mp4"}));
    QVERIFY(qAbs(mediaDuration(merged + "/1_1_b1.mp4") - 2.0) < 0.2);

    const QString clipped = run.path() + "/clipped";
    const QStringList clipArgs{"clip", "--skip-done", "--hflip", "--into", clipped, b1, b2};
    r = runIn(run, clipArgs);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(truncateFile(clipped + "/b2.mp4", 100));
    r = runIn(run, clipArgs);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines(), (QStringList{"已完成，跳过\t" + clipped + "/b1.mp4\t" + b1,
                                     ">任务完成<\t" + clipped + "/b2_new.mp4\t" + b2}));
}

QTEST_MAIN(TestCliBatch)
#include "test_cli_batch.moc"
