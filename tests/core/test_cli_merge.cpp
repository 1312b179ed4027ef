// yanzhou-cli merge as a user runs it: usage errors, the lines and exit status of a run with
// folders and files, a failing source, --dry-run, and Ctrl+C once and twice.

#include "support/test_support.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace yz::test;

namespace {

// Every test runs the tool through this, so the subcommand word always comes first and the given
// arguments follow in their order, which the "path before any list" row depends on.
CliRun runMerge(const QStringList &args, const RunDir &run) {
    return runCli(QStringList{QStringLiteral("merge")} + args, run);
}

// True only when neither v_temp1 nor v_temp2 is left in the run directory. It is checked after
// real runs, after a dry run and after both kinds of stop.
bool workFoldersGone(const RunDir &run) {
    return !QFileInfo::exists(run.path() + "/v_temp1") && !QFileInfo::exists(run.path() + "/v_temp2");
}

} // namespace

class TestCliMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usageErrors_data();
    void usageErrors();
    void foldersAndFiles();
    void failingSourceExitsOne();
    void dryRun_data();
    void dryRun();
    void ctrlCFinishesThePair();
    void secondCtrlCEndsTheTool();
};

// Each row is an argument list with one usage mistake and a piece of the error text expected for
// it. mp3 is refused with the same message as a format that does not exist, and a flag such as
// --join-first refuses an "=value" part.
void TestCliMerge::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no first") << QStringList{"--second", "b.mp4"} << "merge needs --first";
    QTest::newRow("no second") << QStringList{"--first", "a.mp4"} << "merge needs --second";
    QTest::newRow("path before any list")
        << QStringList{"a.mp4", "--first", "b.mp4"} << "name --first or --second before the paths";
    QTest::newRow("unknown format") << QStringList{"--format", "avi", "--first", "a", "--second", "b"}
                                    << "unknown format \"avi\"";
    QTest::newRow("mp3 is no merge format")
        << QStringList{"--format", "mp3", "--first", "a", "--second", "b"} << "unknown format \"mp3\"";
    QTest::newRow("flag with a value")
        << QStringList{"--join-first=yes", "--first", "a", "--second", "b"} << "--join-first takes no value";
    QTest::newRow("into without folder")
        << QStringList{"--first", "a", "--second", "b", "--into"} << "--into needs a value";
    QTest::newRow("unknown option") << QStringList{"--first", "a", "--second", "b", "--beside"}
                                    << "unknown option \"--beside\"";
}

// A usage error gives exit status 2 and prints nothing on standard output. This keeps it apart
// from a run in which a pair fails, which gives status 1 (see failingSourceExitsOne).
void TestCliMerge::usageErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    RunDir run;
    const CliRun r = runMerge(args, run);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

// First parts from a folder, second parts as files under two --second options; one line per
// new video in pair order.
void TestCliMerge::foldersAndFiles() {
    RunDir run;
    // The blank in this folder name, and the blank and apostrophe in the second parts' names,
    // check that such paths reach the lines and file names unchanged.
    const QString firsts = run.path() + "/first parts";
    QVERIFY(QDir().mkpath(firsts));
    QVERIFY(makeClip(firsts + "/a1.mp4", 0.5));
    QVERIFY(makeClip(firsts + "/a2.mkv", 0.5));
    const QString b1 = run.path() + "/b 1.mp4";
    const QString b2 = run.path() + "/it's b2.mov";
    QVERIFY(makeClip(b1, 0.5));
    QVERIFY(makeClip(b2, 0.5));
    const QString out = run.path() + "/out";
    // The format is given in capitals and the last path uses the "--second=path" form; both are
    // accepted, and every output takes .mkv whatever its sources were.
    const CliRun r = runMerge(
        {"--format", "MKV", "--into", out, "--first", firsts, "--second", b1, "--second=" + b2}, run);
    QCOMPARE(r.exitCode, 0);
    const QString a1 = firsts + "/a1.mp4";
    const QString a2 = firsts + "/a2.mkv";
    // Fields are status, output path, both sources joined by "+", and an empty last field. Names
    // are "<first index>_<second index>_<second's title>", with the first index changing slowest:
    // a2 with b2 gives 2_2.
    QCOMPARE(r.lines(), (QStringList{"任务完成\t" + out + "/1_1_b 1.mkv\t" + a1 + "+" + b1 + "\t",
                                     "任务完成\t" + out + "/1_2_it's b2.mkv\t" + a1 + "+" + b2 + "\t",
                                     "任务完成\t" + out + "/2_1_b 1.mkv\t" + a2 + "+" + b1 + "\t",
                                     "任务完成\t" + out + "/2_2_it's b2.mkv\t" + a2 + "+" + b2 + "\t"}));
    QCOMPARE(filesIn(out), (QStringList{"1_1_b 1.mkv", "1_2_it's b2.mkv", "2_1_b 1.mkv", "2_2_it's b2.mkv"}));
    // Two 0.5 s clips joined give about 1 s.
    QVERIFY(qAbs(mediaDuration(out + "/2_2_it's b2.mkv") - 1.0) < 0.2);
    QVERIFY(workFoldersGone(run));
}

void TestCliMerge::failingSourceExitsOne() {
    RunDir run;
    const QString a = run.path() + "/a.mp4";
    const QString bad = run.path() + "/bad.mp4";
    const QString good = run.path() + "/good.mp4";
    QVERIFY(makeClip(a, 0.5));
    QVERIFY(makeClip(good, 0.5));
    // A text file with a video suffix, so this pair fails when its source is read, not when the
    // arguments are parsed.
    QVERIFY(writeFile(bad, "not a video"));
    const QString out = run.path() + "/out";
    // Several paths may follow one --second; bad is second part 1 and good is second part 2.
    const CliRun r = runMerge({"--into", out, "--first", a, "--second", bad, good}, run);
    QCOMPARE(r.exitCode, 1);
    // The failed pair shows "-" for its output and a reason in the last field. The good pair is
    // still named 1_2, by its place in the list.
    QCOMPARE(r.lines(),
             (QStringList{"不是视频文件\t-\t" + a + "+" + bad + "\t无法读取：文件为空、不完整或不是媒体文件",
                          "任务完成\t" + out + "/1_2_good.mp4\t" + a + "+" + good + "\t"}));
    QCOMPARE(filesIn(out), QStringList{"1_2_good.mp4"});
}

// --dry-run prints every command of every pair and makes nothing; the merge-all flags decide
// the pairs.
void TestCliMerge::dryRun_data() {
    // With a1, a2 and b1, b2, no flag gives all four pairs. --join-first makes one first part and
    // gives 1_1 and 1_2. --join-second makes one second part named after b2. Both flags give a
    // single pair.
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("pairs") << QStringList()
                           << QStringList{"1_1_b1.mp4", "1_2_b2.mp4", "2_1_b1.mp4", "2_2_b2.mp4"};
    QTest::newRow("join first") << QStringList{"--join-first"} << QStringList{"1_1_b1.mp4", "1_2_b2.mp4"};
    QTest::newRow("join second") << QStringList{"--join-second"} << QStringList{"1_1_b2.mp4", "2_1_b2.mp4"};
    QTest::newRow("both") << QStringList{"--join-first", "--join-second"} << QStringList{"1_1_b2.mp4"};
}

void TestCliMerge::dryRun() {
    QFETCH(QStringList, flags);
    QFETCH(QStringList, outputs);
    RunDir run;
    QStringList clips;
    for (const QString name : {"a1", "a2", "b1", "b2"}) {
        clips << run.path() + "/" + name + ".mp4";
        QVERIFY(makeClip(clips.last(), 0.5));
    }
    const QString out = run.path() + "/out";
    const CliRun r = runMerge(flags + QStringList{"--dry-run", "--into", out, "--first", clips[0], clips[1],
                                                  "--second", clips[2], clips[3]},
                              run);
    QCOMPARE(r.exitCode, 0);
    QStringList finals;
    for (const QString &line : r.lines()) {
        QVERIFY2(line.startsWith(QDir::toNativeSeparators(yz::toolPath()) + " -"), qPrintable(line));
        // The final write of a pair copies the video with -vcodec copy before -y; its output is
        // the last quoted argument, picked by section(-2, -2) because the text after the closing
        // quote is empty.
        if (line.contains(" -vcodec copy -y "))
            finals << QFileInfo(line.section('"', -2, -2)).fileName();
    }
    QCOMPARE(finals, outputs);
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(workFoldersGone(run));
}

// The first Ctrl+C lets the pair under way finish and starts no other.
void TestCliMerge::ctrlCFinishesThePair() {
    RunDir run;
    // Each tool call waits 0.5 s before running the real ffmpeg, so the Ctrl+C arrives while pair
    // 1 is under way.
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.5; exec '%1' \"$@\"").arg(ffmpegPath())));
    QStringList clips;
    for (const QString name : {"a", "b1", "b2", "b3"}) {
        clips << run.path() + "/" + name + ".mp4";
        QVERIFY(makeClip(clips.last(), 0.5));
    }
    const QString out = run.path() + "/out";
    QProcess p;
    startCliInOwnGroup(
        p, {"merge", "--into", out, "--first", clips[0], "--second", clips[1], clips[2], clips[3]}, run);
    QString err;
    QVERIFY(waitForError(p, err, "progress 1 / 3"));
    ctrlC(p);
    QVERIFY(p.waitForFinished(60000));
    // Adds what standard error printed after the wait to the text already collected, so both
    // messages below can be found.
    err += QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
             "任务完成\t" + out + "/1_1_b1.mp4\t" + clips[0] + "+" + clips[1] + "\t\n未开始\t-\t" + clips[0] +
                 "+" + clips[2] + "\t\n未开始\t-\t" + clips[0] + "+" + clips[3] + "\t\n");
    QVERIFY2(err.contains("stopping after the current pair"), qPrintable(err));
    QVERIFY2(err.contains("2 of 3 videos not made"), qPrintable(err));
    QCOMPARE(filesIn(out), QStringList{"1_1_b1.mp4"});
    QVERIFY(workFoldersGone(run));
}

// The second Ctrl+C ends the tool at once: no unfinished output, no work folders.
void TestCliMerge::secondCtrlCEndsTheTool() {
    RunDir run;
    const QString started = run.path() + "/started";
    // When the arguments contain -vcodec copy (the final write), the script writes "partial" to
    // $last, creates the marker file and sleeps 600 s; every other call runs the real ffmpeg.
    QVERIFY(installScriptTool(QStringLiteral("case \"$*\" in *'-vcodec copy'*) printf partial > \"$last\"; "
                                             ": > '%1'; exec sleep 600;; esac\nexec '%2' \"$@\"")
                                  .arg(started, ffmpegPath())));
    const QString a = run.path() + "/a.mp4";
    const QString b = run.path() + "/b.mp4";
    QVERIFY(makeClip(a, 0.5));
    QVERIFY(makeClip(b, 0.5));
    const QString out = run.path() + "/out";
    QProcess p;
    startCliInOwnGroup(p, {"merge", "--into", out, "--first", a, "--second", b}, run);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 60000);
    ctrlC(p);
    QString err;
    // The second signal is sent only once the tool has shown that it took the first one.
    QVERIFY(waitForError(p, err, "stopping after the current pair"));
    ctrlC(p);
    // 30 s is far below the script's 600 s sleep, so ending in time shows that the hanging call
    // was ended.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), "已停止\t-\t" + a + "+" + b + "\t\n");
    QCOMPARE(filesIn(out), QStringList());
    QVERIFY(workFoldersGone(run));
}

QTEST_GUILESS_MAIN(TestCliMerge)
#include "test_cli_merge.moc"
