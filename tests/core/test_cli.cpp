// yanzhou-cli as a user runs it: usage errors, the lines it prints for good and bad inputs,
// its exit status, --dry-run, info, a missing ffmpeg and Ctrl+C.

#include "jobs/clip/clip_job.h"
#include "jobs/convert/convert_job.h"
#include "jobs/merge/merge_job.h"
#include "support/test_support.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <tuple>

#include <unistd.h>

using namespace yz::test;

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usageErrors_data();
    void usageErrors();
    void help();
    void mixOfGoodAndBadInputs();
    void allGoodExitsZero();
    void deletionKeepsWhatTheContainerCannotHold();
    void lockedFolderIsSaidSo();
    void dryRun();
    void info();
    void noFfmpeg();
    void ctrlCFinishesTheCurrentVideo();
    void secondCtrlCEndsTheToolAtOnce();
    void ctrlZPausesTheRunWithItsTool();
    void retryFailedMakesOnlyWhatWasNotMade();
};

void TestCli::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing") << QStringList() << "no command given";
    QTest::newRow("unknown command") << QStringList{"transcode", "a.mp4"} << "unknown command \"transcode\"";
    QTest::newRow("no path") << QStringList{"convert", "--format", "mkv"}
                             << "needs at least one file or folder";
    QTest::newRow("unknown format") << QStringList{"convert", "--format", "avi", "a.mp4"}
                                    << "unknown format \"avi\"";
    QTest::newRow("format without value") << QStringList{"convert", "a.mp4", "--format"} << "--format needs";
    QTest::newRow("into without folder")
        << QStringList{"convert", "a.mp4", "--into"} << "--into needs a folder";
    QTest::newRow("into and beside") << QStringList{"convert", "--into", "/tmp/o", "--beside", "a.mp4"}
                                     << "exclude each other";
    QTest::newRow("unknown option") << QStringList{"convert", "--fast", "a.mp4"}
                                    << "unknown option \"--fast\"";
    QTest::newRow("convert option for info")
        << QStringList{"info", "--dry-run", "a.mp4"} << "unknown option \"--dry-run\"";
}

void TestCli::usageErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    RunDir run;
    const CliRun r = runCli(args, run);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.contains("--help"));
    QCOMPARE(r.out, QString());
}

void TestCli::help() {
    RunDir run;
    const CliRun r = runCli({"--help"}, run);
    QCOMPARE(r.exitCode, 0);
    for (const char *text : {"yanzhou-cli convert [--format", "yanzhou-cli info PATH", "--delete-sources",
                             "--dry-run", "duration=HH:MM:SS.FF size=WxH path=PATH", "Ctrl+C", "Exit status"})
        QVERIFY2(r.out.contains(QString::fromUtf8(text)), text);

    // Every status a job can end an item with is explained in its command's help. The full help
    // begins with convert's part, followed by merge's.
    const QString merge = runCli({"merge", "--help"}, run).out;
    const QString clip = runCli({"clip", "--help"}, run).out;
    QVERIFY(!merge.isEmpty() && r.out.contains(merge) && r.out.contains(clip));
    const QString convert = r.out.left(r.out.indexOf(merge));
    const std::tuple<const char *, QString, QStringList> commands[] = {
        {"convert", convert, yz::ConvertJob::itemStatuses()},
        {"merge", merge, yz::MergeJob::itemStatuses()},
        {"clip", clip, yz::ClipJob::itemStatuses()},
    };
    for (const auto &[name, text, statuses] : commands) {
        for (const QString &status : statuses)
            QVERIFY2(text.contains(status), qPrintable(QLatin1String(name) + u' ' + status));
    }
}

// A good file, a corrupt one, a missing one and a folder (with a subfolder) of good ones:
// one line per video in list order, outputs only for the good ones, status 1.
void TestCli::mixOfGoodAndBadInputs() {
    RunDir run;
    const QString in = run.path() + "/in";
    const QString out = run.path() + "/out";
    QVERIFY(QDir().mkpath(in + "/folder/sub"));
    const QString good = in + "/good.mp4";
    const QString corrupt = in + "/corrupt.mp4";
    const QString missing = in + "/missing.mp4";
    QVERIFY(makeClip(good));
    QVERIFY(makeClip(in + "/folder/sub/deep.mov"));
    QVERIFY(makeClip(in + "/folder/top.mp4"));
    QVERIFY(writeFile(corrupt, QByteArray(2048, 'x')));

    const CliRun r = runCli({"convert", "--format", "mkv", "--into", out, "--delete-sources", good, corrupt,
                             missing, in + "/folder"},
                            run);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.lines(),
             (QStringList{"任务完成\t" + out + "/good.mkv\t" + good + "\t",
                          "不是视频文件\t-\t" + corrupt + "\t无法读取：文件为空、不完整或不是媒体文件",
                          "文件不存在\t-\t" + missing + "\t文件不存在",
                          "任务完成\t" + out + "/deep.mkv\t" + in + "/folder/sub/deep.mov\t",
                          "任务完成\t" + out + "/top.mkv\t" + in + "/folder/top.mp4\t"}));
    QCOMPARE(filesIn(out), (QStringList{"deep.mkv", "good.mkv", "top.mkv"}));
    QVERIFY(qAbs(mediaDuration(out + "/good.mkv") - 1.0) < 0.1);
    QVERIFY(!QFile::exists(good));
    QVERIFY(QFile::exists(corrupt));
    // Not a terminal: plain progress lines on standard error.
    QVERIFY2(r.err.contains("progress 5 / 5"), qPrintable(r.err));
}

// A second sound track and a subtitle fit MKV but not FLV: converting into FLV keeps the
// source, says why, and names what was left out; into MKV the source goes.
void TestCli::deletionKeepsWhatTheContainerCannotHold() {
    RunDir run;
    const QString clip = run.path() + "/clip.mp4";
    const QString srt = run.path() + "/words.srt";
    QVERIFY(makeClip(clip));
    QVERIFY(writeFile(srt, "1\n00:00:00,000 --> 00:00:00,900\nhello\n"));
    const auto makeSource = [&](const QString &path) {
        int code = -1;
        runFfmpeg({"-v",   "error", "-i",   clip,   "-f",   "lavfi", "-i",   "sine=frequency=300:duration=1",
                   "-i",   srt,     "-map", "0:v",  "-map", "0:a",   "-map", "1:a",
                   "-map", "2:s",   "-c:v", "copy", "-c:a", "aac",   "-c:s", "srt",
                   "-y",   path},
                  &code);
        return code == 0;
    };
    const QString flvSource = run.path() + "/tracks.mkv";
    QVERIFY(makeSource(flvSource));
    const CliRun flv = runCli(
        {"convert", "--format", "flv", "--into", run.path() + "/flv", "--delete-sources", flvSource}, run);
    QCOMPARE(flv.exitCode, 0);
    const QStringList fields = flv.lines().value(0).split(u'\t');
    QCOMPARE(fields.value(0), QStringLiteral("任务完成"));
    QVERIFY2(fields.value(3).startsWith("FLV 格式放不下：") && fields.value(3).endsWith("原视频未删除"),
             qPrintable(flv.out));
    QVERIFY2(fields.value(4).contains("容器放不下："), qPrintable(flv.out));
    QVERIFY(QFile::exists(flvSource));

    const QString mkvSource = run.path() + "/in/tracks.mkv";
    QVERIFY(QDir().mkpath(run.path() + "/in") && makeSource(mkvSource));
    const CliRun mkv = runCli(
        {"convert", "--format", "mkv", "--into", run.path() + "/mkv", "--delete-sources", mkvSource}, run);
    QCOMPARE(mkv.exitCode, 0);
    QCOMPARE(mkv.lines().value(0).split(u'\t').value(3), QString());
    QVERIFY(!QFile::exists(mkvSource));
    QCOMPARE(streamKinds(run.path() + "/mkv/tracks.mkv").size(), 4);
}

void TestCli::allGoodExitsZero() {
    RunDir run;
    const QString clip = run.path() + "/clip one.mov";
    QVERIFY(makeClip(clip));
    const CliRun r = runCli({"convert", clip}, run);
    QCOMPARE(r.exitCode, 0);
    const QString target = run.path() + "/clip one_new.mp4";
    QCOMPARE(r.lines(), QStringList{"任务完成\t" + target + "\t" + clip + "\t"});
    QCOMPARE(streamKinds(target), (QStringList{"Video", "Audio"}));
}

// A folder the user may not change: an output folder there is refused in the user's words; a
// source there is converted and kept, its line and the summary say so, and the run still
// counts as made.
void TestCli::lockedFolderIsSaidSo() {
    RunDir run;
    const QString locked = run.path() + "/locked";
    QVERIFY(QDir().mkpath(locked));
    const QString source = locked + "/clip.mp4";
    QVERIFY(makeClip(source));
    // Root may write and delete anything: the runs go to an ordinary user then, who owns the files.
    QString program = cliPath();
    QStringList before;
    if (::geteuid() == 0) {
        program = QStandardPaths::findExecutable("runuser");
        if (program.isEmpty() || QProcess::execute("chown", {"-R", "nobody", run.path()}) != 0)
            QSKIP("no ordinary user to run as");
        QFile::setPermissions(run.path(), QFile::permissions(run.path()) | QFileDevice::ExeOther);
        before = QStringList{"-u", "nobody", "--", cliPath()};
    }
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const auto cli = [&](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(cliEnvironment(run.path()));
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program, before + args);
        CliRun r;
        if (!p.waitForFinished(180000))
            return r;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    };

    // Into the folder: refused before any run, in the user's words.
    const CliRun into = cli({"convert", "--format", "mkv", "--into", locked, source});
    QCOMPARE(into.exitCode, 1);
    QVERIFY2(into.err.contains("保存位置“" + locked + "”无法写入：没有写入权限。"), qPrintable(into.err));

    // Out of it: converted, and the source that could not be deleted is said on its line and in
    // the summary.
    const CliRun r =
        cli({"convert", "--format", "mkv", "--into", run.path() + "/out", "--delete-sources", source});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines(), QStringList{"任务完成\t" + run.path() + "/out/clip.mkv\t" + source +
                                    "\t原视频无法删除：没有权限"});
    QVERIFY2(r.err.contains("原视频未删除 1 个"), qPrintable(r.err));
    QVERIFY(QFile::exists(source));
}

void TestCli::dryRun() {
    RunDir run;
    const QString ts = run.path() + "/a.ts";
    const QString odd = run.path() + "/say \"hi\".mp4";
    QVERIFY(writeFile(ts, "x"));
    QVERIFY(writeFile(odd, "y"));
    const QString out = run.path() + "/out";
    const CliRun r =
        runCli({"convert", "--dry-run", "--format=mkv", "--into", out, "--delete-sources", ts, odd}, run);
    QCOMPARE(r.exitCode, 0);
    const QString tool = yz::toolPath();
    QCOMPARE(r.lines(),
             (QStringList{tool + " -fflags +genpts -i \"" + ts + "\" -vcodec copy -y \"" + out + "/a.mkv\"",
                          tool + " -threads 0 -fflags +genpts -i \"" + odd +
                              "\" -c copy -y -bsf:a aac_adtstoasc \"" + out + "/say \"hi\".mkv\""}));
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(QFile::exists(ts) && QFile::exists(odd));
}

void TestCli::info() {
    RunDir run;
    const QString clip = run.path() + "/clip.mp4";
    QVERIFY(makeClip(clip, 2.0, QSize(160, 120)));
    const QString missing = run.path() + "/missing.mp4";

    CliRun r = runCli({"info", clip}, run);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines(), QStringList{"duration=00:00:02.00 size=160x120 path=" + clip});

    r = runCli({"info", clip, missing}, run);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.lines(), (QStringList{"duration=00:00:02.00 size=160x120 path=" + clip,
                                     "duration= size=0x0 path=" + missing}));
}

void TestCli::noFfmpeg() {
    QTemporaryDir runDir, emptyPath;
    QProcessEnvironment env = cliEnvironment(runDir.path());
    env.insert("PATH", emptyPath.path());
    const CliRun r = runCli({"convert", "a.mp4"}, env);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("ffmpeg not found"), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

// The first Ctrl+C lets the running conversion finish and starts no other.
void TestCli::ctrlCFinishesTheCurrentVideo() {
    RunDir run;
    QVERIFY(installScriptTool(QStringLiteral("sleep 1; exec '%1' \"$@\"").arg(ffmpegPath())));
    QStringList clips;
    for (int i = 1; i <= 3; ++i) {
        clips << run.path() + QStringLiteral("/c%1.mp4").arg(i);
        QVERIFY(makeClip(clips.last()));
    }
    const QString out = run.path() + "/out";
    QProcess p;
    startCliInOwnGroup(p, QStringList{"convert", "--into", out} + clips, run);
    QString err;
    QVERIFY(waitForError(p, err, "progress 1 / 3"));
    ctrlC(p);
    QVERIFY(p.waitForFinished(30000));
    err += QString::fromUtf8(p.readAllStandardError());

    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), "任务完成\t" + out + "/c1.mp4\t" + clips[0] +
                                                               "\t\n未开始\t-\t" + clips[1] +
                                                               "\t\n未开始\t-\t" + clips[2] + "\t\n");
    QVERIFY2(err.contains("完成 1 个，失败 0 个，已停止 0 个，未开始 2 个"), qPrintable(err));
    QVERIFY2(err.contains("stopping after the current video"), qPrintable(err));
    QVERIFY2(err.contains("2 of 3 videos not converted"), qPrintable(err));
    QCOMPARE(filesIn(out), QStringList{"c1.mp4"});
    QVERIFY(mediaDuration(out + "/c1.mp4") > 0.9);
}

// The second Ctrl+C ends the tool at once: its unfinished output goes, the source and an
// earlier output stay.
void TestCli::secondCtrlCEndsTheToolAtOnce() {
    RunDir run;
    const QString started = run.path() + "/started";
    QVERIFY(installScriptTool(
        QStringLiteral("printf partial > \"$last\"; : > '%1'; exec sleep 600").arg(started)));
    const QString clip = run.path() + "/clip.mp4";
    QVERIFY(makeClip(clip));
    const QString out = run.path() + "/out";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(writeFile(out + "/clip.mp4", "earlier"));

    QProcess p;
    startCliInOwnGroup(p, {"convert", "--into", out, "--delete-sources", clip}, run);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 30000);
    QCOMPARE(filesIn(out).size(), 2);
    ctrlC(p);
    QString err;
    QVERIFY(waitForError(p, err, "stopping after the current video"));
    ctrlC(p);
    QVERIFY(p.waitForFinished(10000));

    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), "已停止\t-\t" + clip + "\t\n");
    QCOMPARE(filesIn(out), QStringList{"clip.mp4"});
    QFile earlier(out + "/clip.mp4");
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    QVERIFY(QFile::exists(clip));
}

// Ctrl+Z stops the program and its ffmpeg (which runs in a process group of its own, out of
// the terminal's reach); fg lets both go on, and the video comes out whole.
void TestCli::ctrlZPausesTheRunWithItsTool() {
    RunDir run;
    const QString pidFile = run.path() + "/tool.pid";
    // ffmpeg reads the source at its own pace: the conversion takes the clip's 3 seconds.
    QVERIFY(
        installScriptTool(QStringLiteral("echo $$ > '%1'; exec '%2' -re \"$@\"").arg(pidFile, ffmpegPath())));
    const QString clip = run.path() + "/clip.mp4";
    QVERIFY(makeClip(clip, 3.0));
    const QString out = run.path() + "/out";
    QProcess p;
    startCliInOwnGroup(p, {"convert", "--format", "mkv", "--into", out, clip}, run);
    QTRY_VERIFY_WITH_TIMEOUT(readPidFile(pidFile) > 0, 30000);
    const qint64 tool = readPidFile(pidFile);
    const pid_t group = static_cast<pid_t>(p.processId());

    ::kill(-group, SIGTSTP); // as the terminal sends it to the foreground job
    QTRY_COMPARE(processState(p.processId()), 'T');
    QTRY_COMPARE(processState(tool), 'T');
    QTest::qWait(3500); // longer than the whole conversion
    QCOMPARE(processState(tool), 'T');
    QCOMPARE(p.state(), QProcess::Running);

    ::kill(-group, SIGCONT); // fg
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(err.contains("paused") && err.contains("going on"), qPrintable(err));
    QVERIFY(std::abs(mediaDuration(out + "/clip.mkv") - 3.0) < 0.2);
}

// --retry-failed reads an earlier run's --json: with no video given it makes what that run did
// not; with videos given it leaves out those it made.
void TestCli::retryFailedMakesOnlyWhatWasNotMade() {
    RunDir run;
    const QString good1 = run.path() + "/good1.mp4";
    const QString good2 = run.path() + "/good2.mp4";
    const QString bad = run.path() + "/bad.mp4";
    QVERIFY(makeClip(good1));
    QVERIFY(makeClip(good2));
    QVERIFY(writeFile(bad, "no video"));
    const QString out = run.path() + "/out";
    const auto items = [](const CliRun &r) {
        QStringList made;
        for (const QString &line : r.lines()) {
            const QJsonObject item = QJsonDocument::fromJson(line.toUtf8()).object();
            if (item.contains(QStringLiteral("source")))
                made << QFileInfo(item.value(QStringLiteral("source")).toString()).fileName() + u':' +
                            (item.value(QStringLiteral("output")).isString() ? "made" : "not made");
        }
        return made;
    };
    const CliRun first =
        runCli({"convert", "--format", "mkv", "--json", "--into", out, good1, bad, good2}, run);
    QCOMPARE(first.exitCode, 1);
    QCOMPARE(items(first), (QStringList{"good1.mp4:made", "bad.mp4:not made", "good2.mp4:made"}));
    const QString firstJson = run.path() + "/first.json";
    QVERIFY(writeFile(firstJson, first.out.toUtf8()));
    const QDateTime good1Made = QFileInfo(out + "/good1.mkv").lastModified();

    QVERIFY(QFile::remove(bad));
    QVERIFY(makeClip(bad));
    const CliRun retry =
        runCli({"convert", "--format", "mkv", "--json", "--into", out, "--retry-failed", firstJson}, run);
    QVERIFY2(retry.exitCode == 0, qPrintable(retry.out + retry.err));
    QCOMPARE(items(retry), QStringList{"bad.mp4:made"});
    QCOMPARE(QFileInfo(out + "/good1.mkv").lastModified(), good1Made);

    // Given videos: those the earlier run made are left out, one it never reached is made.
    const QString retryJson = run.path() + "/retry.json";
    QVERIFY(writeFile(retryJson, retry.out.toUtf8()));
    const CliRun given = runCli(
        {"convert", "--format", "mkv", "--json", "--into", out, "--retry-failed", retryJson, good1, bad},
        run);
    QCOMPARE(given.exitCode, 0);
    QCOMPARE(items(given), QStringList{"good1.mp4:made"});

    const CliRun unreadable = runCli({"convert", "--retry-failed", run.path() + "/absent.json", good1}, run);
    QCOMPARE(unreadable.exitCode, 2);
    QVERIFY2(unreadable.err.contains("cannot read"), qPrintable(unreadable.err));
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
