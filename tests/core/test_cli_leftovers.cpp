// Whatever ends yanzhou-cli or stands among its sources: no tool outlives it, the next run
// leaves nothing of an earlier one behind, no source hangs a job, any name the file system
// allows is made, and two runs on one run directory both make everything.

#include "support/test_support.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace yz::test;

namespace {

// The tool at bin/ffmpeg: the real one, except for a final output (the hidden temporary name),
// where it writes a little, leaves its pid in `pidFile` and waits to be ended.
bool installSlowFinalTool(const QString &pidFile) {
    const QString script =
        QStringLiteral("#!/bin/sh\n"
                       "for last; do :; done\n"
                       "case \"$last\" in */.*.part-*)\n"
                       "  printf partial > \"$last\"; echo $$ > '%1.tmp'; mv '%1.tmp' '%1'\n"
                       "  exec sleep 600;;\n"
                       "esac\n"
                       "exec '%2' \"$@\"\n")
            .arg(pidFile, ffmpegPath());
    QFile::remove(yz::toolPath());
    return writeFile(yz::toolPath(), script.toUtf8()) &&
           QFile::setPermissions(yz::toolPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The tool at bin/ffmpeg as a wrapper script that starts the program as its child instead of
// replacing itself with it: the real ffmpeg, except for a final output, where the child writes
// a little, ignores a request to finish and waits to be killed; its pid goes to `pidFile`.
bool installWrapperTool(const QString &pidFile) {
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "for last; do :; done\n"
                                          "case \"$last\" in */.*.part-*)\n"
                                          "  printf partial > \"$last\"\n"
                                          "  (trap '' TERM; exec sleep 600) &\n"
                                          "  echo $! > '%1.tmp'; mv '%1.tmp' '%1'; wait $!; exit 1;;\n"
                                          "esac\n"
                                          "'%2' \"$@\"\n")
                               .arg(pidFile, ffmpegPath());
    QFile::remove(yz::toolPath());
    return writeFile(yz::toolPath(), script.toUtf8()) &&
           QFile::setPermissions(yz::toolPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool useRealTool() {
    QFile::remove(yz::toolPath());
    return QFile::link(ffmpegPath(), yz::toolPath());
}

// What a run may leave in the run directory and the output folder: work folders, their locks,
// hidden unfinished outputs.
QStringList leftovers(const QString &runDir, const QString &out) {
    QStringList found;
    for (const QString &name : QDir(runDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(QLatin1String("v_temp")))
            found << name;
    for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(u'.'))
            found << QStringLiteral("out/") + name;
    return found;
}

QStringList privateLinkFolders() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("yanzhou-names-*")}, QDir::Dirs);
}

// The command of each job over the given sources into `out`.
QStringList jobArgs(const QString &job, const QString &out, const QStringList &sources) {
    if (job == QLatin1String("convert"))
        return QStringList{"convert", "--format", "mkv", "--into", out} + sources;
    if (job == QLatin1String("merge"))
        return {"merge", "--into", out, "--first", sources.first(), "--second", sources.last()};
    return QStringList{"clip", "--into", out, "--hflip"} + sources;
}

// Runs yanzhou-cli through the shell, so an argument can carry bytes that are not UTF-8
// (written as printf escapes in `rawArg`, passed as the last argument).
CliRun runCliWithRawArg(const QStringList &args, const QString &rawArg, const RunDir &run) {
    QProcess p;
    p.setProcessEnvironment(cliEnvironment(run.path()));
    p.setStandardInputFile(QProcess::nullDevice());
    p.setWorkingDirectory(run.path());
    p.start(QStringLiteral("/bin/sh"),
            QStringList{"-c", QStringLiteral("exec \"$@\" \"$(printf '%1')\"").arg(rawArg), "sh", cliPath()} +
                args);
    p.waitForFinished(180000);
    CliRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestCliLeftovers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalDuringAJob_data();
    void signalDuringAJob();
    void wrapperToolLeavesNoChild_data();
    void wrapperToolLeavesNoChild();
    void sourcesThatAreNoFiles_data();
    void sourcesThatAreNoFiles();
    void oddNames_data();
    void oddNames();
    void twoMergesOnOneRunDirectory();
    void outputFolderInsideTheScannedFolder();
};

void TestCliLeftovers::signalDuringAJob_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<int>("signal");
    for (const char *job : {"convert", "merge", "clip"}) {
        QTest::addRow("%s, hang-up", job) << job << SIGHUP;
        QTest::addRow("%s, quit", job) << job << SIGQUIT;
        QTest::addRow("%s, kill", job) << job << SIGKILL;
    }
}

// A hang-up and a quit end the run as a second Ctrl+C does: the tool ends, the item reads
// "已停止", nothing is left. A kill gives no chance to tidy up: the tool still goes with the
// program, and the next run removes what was left.
void TestCliLeftovers::signalDuringAJob() {
    QFETCH(QString, job);
    QFETCH(int, signal);
    RunDir run;
    const QString pidFile = run.path() + "/tool.pid";
    QVERIFY(installSlowFinalTool(pidFile));
    const QStringList sources{run.path() + "/a.mp4", run.path() + "/b.mp4"};
    for (const QString &s : sources)
        QVERIFY(makeClip(s));
    const QString out = run.path() + "/out";
    const QStringList args = jobArgs(job, out, sources);

    QProcess p;
    p.setProcessEnvironment(cliEnvironment(run.path()));
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(cliPath(), args);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 60000);
    const qint64 tool = readPidFile(pidFile);
    QVERIFY(tool > 0);
    ::kill(static_cast<pid_t>(p.processId()), signal);
    QVERIFY(p.waitForFinished(30000));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(tool), 10000);

    if (signal == SIGKILL) {
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(QString::fromUtf8(p.readAllStandardOutput()).startsWith(QStringLiteral("已停止\t-\t")),
                 qPrintable(job));
        QCOMPARE(leftovers(run.path(), out), QStringList());
    }

    // The next run makes everything and leaves nothing, its own or the earlier run's.
    QVERIFY(useRealTool());
    const CliRun next = runCli(args, run);
    QVERIFY2(next.exitCode == 0, qPrintable(next.out + next.err));
    QCOMPARE(leftovers(run.path(), out), QStringList());
    for (const QString &s : sources)
        QVERIFY(QFile::exists(s));
}

void TestCliLeftovers::wrapperToolLeavesNoChild_data() {
    QTest::addColumn<QString>("how");
    for (const char *how : {"ctrl+c twice", "terminate", "kill", "watchdog"})
        QTest::newRow(how) << how;
}

// A bin/ffmpeg that is a wrapper starting ffmpeg as its child: whatever ends the run (a second
// Ctrl+C, a request to end, a kill of the program, the silence watchdog), the child goes too.
void TestCliLeftovers::wrapperToolLeavesNoChild() {
    QFETCH(QString, how);
    RunDir run;
    const QString pidFile = run.path() + "/child.pid";
    QVERIFY(installWrapperTool(pidFile));
    const QString source = run.path() + "/a.mp4";
    QVERIFY(makeClip(source));
    const QString out = run.path() + "/out";

    if (how == QLatin1String("watchdog"))
        qputenv("YANZHOU_TOOL_SILENCE_SECONDS", "2");
    QProcess p;
    startCliInOwnGroup(p, {"convert", "--format", "mkv", "--into", out, source}, run);
    qunsetenv("YANZHOU_TOOL_SILENCE_SECONDS");
    const auto killed = qScopeGuard([&] {
        if (const qint64 child = readPidFile(pidFile); child > 0 && !processGone(child))
            ::kill(static_cast<pid_t>(child), SIGKILL);
    });
    QTRY_VERIFY_WITH_TIMEOUT(readPidFile(pidFile) > 0, 60000);
    const qint64 child = readPidFile(pidFile);
    QVERIFY(!processGone(child));
    if (how == QLatin1String("ctrl+c twice")) {
        QString err;
        ctrlC(p);
        QVERIFY(waitForError(p, err, "Ctrl+C again"));
        ctrlC(p);
    } else if (how == QLatin1String("terminate")) {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    } else if (how == QLatin1String("kill")) {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    }
    QVERIFY(p.waitForFinished(60000));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(child), 10000);
    if (how != QLatin1String("kill")) {
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(leftovers(run.path(), out), QStringList());
    }
}

void TestCliLeftovers::sourcesThatAreNoFiles_data() {
    QTest::addColumn<QString>("job");
    for (const char *job : {"convert", "merge", "clip"})
        QTest::newRow(job) << job;
}

// A pipe named as a source would block every tool that opens it: it is refused at once, by
// name. A folder given as a path is a folder to scan, whatever its name.
void TestCliLeftovers::sourcesThatAreNoFiles() {
    QFETCH(QString, job);
    RunDir run;
    const QString good = run.path() + "/good.mp4";
    QVERIFY(makeClip(good));
    const QString fifo = run.path() + "/pipe.mp4";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString out = run.path() + "/out";

    const CliRun r = runCli(jobArgs(job, out, {good, fifo}), run, 60000);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains("不是视频文件\t-\t" + (job == "merge" ? good + "+" + fifo : fifo) + "\t"),
             qPrintable(r.out));
    if (job != "merge")
        QVERIFY2(r.out.contains("\t" + good + "\t"), qPrintable(r.out));
    QCOMPARE(leftovers(run.path(), out), QStringList());

    const QString folder = run.path() + "/x.mp4";
    QVERIFY(QDir().mkpath(folder));
    const CliRun d = runCli(jobArgs(job, out, {folder, folder}), run, 60000);
    QCOMPARE(d.exitCode, 1);
    QVERIFY2(d.err.contains("no video files in " + folder), qPrintable(d.err));
}

void TestCliLeftovers::oddNames_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("longName");
    QTest::addColumn<QString>("status");
    for (const char *job : {"convert", "merge", "clip"}) {
        const QString done = QString::fromUtf8(job) == "clip" ? ">任务完成<" : "任务完成";
        QTest::addRow("%s, not UTF-8", job) << job << false << done;
        // The merge output's name adds "1-1-" to the title: it cannot be written.
        QTest::addRow("%s, 255 bytes", job)
            << job << true << (QString::fromUtf8(job) == "merge" ? "文件名过长" : done);
    }
}

// A name whose bytes are not UTF-8 is listed (with replacement characters) and made from its
// own bytes, named directly and found in a folder; a name of 255 bytes is made, its hidden
// temporary name shortened, unless the output's own name cannot fit.
void TestCliLeftovers::oddNames() {
    QFETCH(QString, job);
    QFETCH(bool, longName);
    QFETCH(QString, status);
    RunDir run;
    const QString clips = run.path() + "/clips";
    QVERIFY(QDir().mkpath(clips));
    const QString first = run.path() + "/first.mp4";
    QVERIFY(makeClip(first));
    const QString made = clips + "/made.mp4";
    QVERIFY(makeClip(made));
    const QByteArray rawName = longName ? QByteArray(251, 'a') + ".mp4" : QByteArray("\xff\xfe.mp4");
    QCOMPARE(::rename(QFile::encodeName(made).constData(),
                      QByteArray(QFile::encodeName(clips) + '/' + rawName).constData()),
             0);
    const QString shown = clips + u'/' + QFile::decodeName(rawName);
    const QString out = run.path() + "/out";
    const QStringList linksBefore = privateLinkFolders();

    const QStringList args = job == "merge"
                                 ? QStringList{"merge", "--into", out, "--first", first, "--second"}
                             : job == "convert" ? QStringList{"convert", "--format", "mkv", "--into", out}
                                                : QStringList{"clip", "--into", out, "--hflip"};
    // Named directly, then found in a folder scan.
    const QString escaped = longName ? QString::fromLatin1(rawName) : QStringLiteral("\\377\\376.mp4");
    for (const bool scanned : {false, true}) {
        QDir(out).removeRecursively();
        const CliRun r = scanned ? runCli(args + QStringList{clips}, run)
                                 : runCliWithRawArg(args, "clips/" + escaped, run);
        QCOMPARE(r.lines().size(), 1);
        const QStringList fields = r.lines().first().split(u'\t');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(0), status);
        QCOMPARE(fields.at(2), job == "merge" ? first + "+" + shown : shown);
        if (status != "文件名过长") {
            QCOMPARE(r.exitCode, 0);
            QVERIFY2(mediaDuration(fields.at(1)) > 0.5, qPrintable(fields.at(1)));
        } else {
            QCOMPARE(r.exitCode, 1);
        }
        QCOMPARE(leftovers(run.path(), out), QStringList());
    }
    QCOMPARE(privateLinkFolders(), linksBefore);
}

// Two merges on one run directory, the second started while the first works: each holds its
// own work folders, both make every pair, neither leaves a folder or a lock behind.
void TestCliLeftovers::twoMergesOnOneRunDirectory() {
    RunDir run;
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.3; exec '%1' \"$@\"").arg(ffmpegPath())));
    QStringList firsts, seconds;
    for (int i = 1; i <= 2; ++i) {
        firsts << run.path() + QStringLiteral("/f%1.mp4").arg(i);
        seconds << run.path() + QStringLiteral("/s%1.mp4").arg(i);
        QVERIFY(makeClip(firsts.last()));
        QVERIFY(makeClip(seconds.last(), 1.0, QSize(176, 144)));
    }
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->setProcessEnvironment(cliEnvironment(run.path()));
        p->setStandardInputFile(QProcess::nullDevice());
    }
    const auto args = [&](const QString &out) {
        return QStringList{"merge", "--into", out, "--first"} + firsts + QStringList{"--second"} + seconds;
    };
    a.start(cliPath(), args(run.path() + "/outA"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(run.path() + "/v_temp1"), 60000);
    b.start(cliPath(), args(run.path() + "/outB"));
    QVERIFY(a.waitForFinished(180000));
    QVERIFY(b.waitForFinished(180000));
    for (QProcess *p : {&a, &b}) {
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(out.count(QStringLiteral("任务完成\t")), 4);
    }
    QCOMPARE(filesIn(run.path() + "/outA").size(), 4);
    QCOMPARE(filesIn(run.path() + "/outB").size(), 4);
    QCOMPARE(leftovers(run.path(), run.path() + "/outA"), QStringList());
}

// The run's own output folder inside the scanned folder is not scanned again on the next run.
void TestCliLeftovers::outputFolderInsideTheScannedFolder() {
    RunDir run;
    const QString clips = run.path() + "/clips";
    QVERIFY(QDir().mkpath(clips));
    QVERIFY(makeClip(clips + "/a.mp4"));
    const QStringList args{"convert", "--into", clips + "/out", clips};
    QVERIFY(runCli(args, run).exitCode == 0);
    const CliRun second = runCli(args, run);
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.lines().size(), 1);
    QVERIFY2(second.lines().first().endsWith("\t" + clips + "/a.mp4\t"), qPrintable(second.out));
}

QTEST_GUILESS_MAIN(TestCliLeftovers)
#include "test_cli_leftovers.moc"
