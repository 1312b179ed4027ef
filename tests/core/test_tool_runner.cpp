// The tool runner: how argument lines reach the tool, how output is cut into chunks and
// read, how a run ends, and which processes the program may end.

#include "support/test_support.h"
#include "tool/tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>

using namespace yz;

// QTest::addColumn and QFETCH need a registered metatype for each column type, and the scanner
// rows carry their successive reads as a QList<QByteArray>.
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// Everything one call to runTool yields: its result, each report in the order the callback got it,
// and the collected output text.
struct Run {
    ToolResult result;
    QList<ToolReport> reports;
    QString output;
};

// Wraps runTool with a callback that appends each report to the returned Run, and collects output
// into the same Run; the Run starts empty on every call.
Run run(const QString &program, const ArgLine &args) {
    Run r;
    r.result = runTool(
        program, args, [&](const ToolReport &report) { r.reports.append(report); }, &r.output);
    return r;
}

// The fake tool in one of its modes; the mode argument is not passed on to it.
ArgLine fakeArgs(const QString &mode, const QStringList &tokens = {}) {
    ArgLine a;
    // The mode goes first as its own token, ahead of any tokens the tool is meant to see.
    a.arg(QStringLiteral("--mode=") + mode);
    for (const QString &t : tokens)
        a.arg(t);
    return a;
}

// The arguments the echo mode of the fake tool printed.
QStringList echoed(const QString &output) {
    // Lines are cut at CR LF because the runner ends each chunk with CR LF; empty pieces between
    // separators are skipped.
    QStringList args;
    const QStringList lines = output.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // The first '=' is the one after "arg[n]", so a value that itself holds '=' (such as
        // "drawtext=text='a b'") is kept whole by mid(eq + 1).
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(QStringLiteral("arg[")) && eq > 0)
            args.append(line.mid(eq + 1));
    }
    return args;
}

// A shell script standing for a bin/ffmpeg that starts the real program as its child (not with
// exec): the child's pid goes to `pidFile`, and the script waits for it.
ArgLine wrapperArgs(const QString &childCommand, const QString &pidFile) {
    // The pid goes to a .tmp file and is then renamed, so a reader polling `pidFile` sees either
    // no file or the whole number, never a half-written one. `$!` is the pid of the background
    // child, and `wait $!` keeps the shell alive as its parent until the child ends.
    return ArgLine()
        .arg(QStringLiteral("-c"))
        .arg(QStringLiteral("%1 & echo $! > '%2.tmp'; mv '%2.tmp' '%2'; wait $!").arg(childCommand, pidFile));
}

// The status of every report of a run, in order, so a test can count or look up a status in one
// call.
QStringList statuses(const Run &r) {
    QStringList list;
    for (const ToolReport &rep : r.reports)
        list.append(rep.status);
    return list;
}

} // namespace

// Two kinds of tests: pure ones drive ArgLine and OutputScanner directly, and the rest start the
// fake tool or the real ffmpeg through runTool. Several tests change process-wide settings
// (silence limit, shutdown, environment variables) and put them back with scope guards, so later
// tests start from the same state.
class TestToolRunner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Pure parts: command line splitting, argument rendering, the output scanner.
    void splitCommandLine_data();
    void splitCommandLine();
    void argLineRendersClassicText();
    void scanner_data();
    void scanner();
    void completionMarkers();
    void speedOfProgressLines_data();
    void speedOfProgressLines();

    // Runs of the fake tool.
    void argumentsReachToolAsTokens_data();
    void argumentsReachToolAsTokens();
    void fileNameWithQuoteIsOneArgument();
    void workingFolderIsProgramFolder();
    void chunksAndLineEnds();
    void stagedOutput();
    void largeOutputInSmallChunks();
    void howRunsEnd_data();
    void howRunsEnd();
    void programsThatCannotRun();
    void fakeToolStandsInForFfmpeg();
    void endAllEndsOnlyToolRuns();
    void shutDownRefusesNewRuns();
    void watchdogEndsASilentTool();
    void pauseSuspendsTheWholeGroup();
    void everyEndReachesAWrappersChild_data();
    void everyEndReachesAWrappersChild();

    // Runs of the real ffmpeg.
    void realToolStatuses();

private:
    // Holds every file the tests create; it is removed with the test object.
    QTemporaryDir m_dir;
};

void TestToolRunner::initTestCase() {
    // Later tests build their file paths inside this folder, so it must exist.
    QVERIFY(m_dir.isValid());
    // The fake tool also takes its mode from this variable, so a value left in the environment
    // must not steer the runs that pass their mode as an argument.
    qunsetenv("FAKE_TOOL_MODE");
}

void TestToolRunner::splitCommandLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("tokens");
    // The leading blank makes no empty first token: tokens come only from non-blank text or from
    // quotes.
    QTest::newRow("leading blank yields nothing") << " -i a.mp4 -y" << QStringList{"-i", "a.mp4", "-y"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only blanks") << "   " << QStringList{};
    QTest::newRow("quotes group blanks")
        << " -i \"C:\\my videos\\a b.mp4\" -vcodec copy \"out 1.mp4\""
        << QStringList{"-i", "C:\\my videos\\a b.mp4", "-vcodec", "copy", "out 1.mp4"};
    QTest::newRow("runs of blanks and tabs") << "a  \t b" << QStringList{"a", "b"};
    // Quotes only group text; they are dropped and the pieces around them join into one token.
    QTest::newRow("quote inside a token") << "-vf scale=\"1 2\"x" << QStringList{"-vf", "scale=1 2x"};
    QTest::newRow("empty quotes are an empty argument") << "a \"\" b" << QStringList{"a", "", "b"};
    QTest::newRow("escaped quote") << "a\\\"b" << QStringList{"a\"b"};
    // In C++ this line is "a\\" b: the two backslashes before the closing quote become one, and
    // that quote still closes the token.
    QTest::newRow("backslashes before a quote halve") << "\"a\\\\\" b" << QStringList{"a\\", "b"};
    QTest::newRow("backslashes elsewhere stay") << "C:\\v\\a.mp4" << QStringList{"C:\\v\\a.mp4"};
    // A quote with no partner takes everything to the end of the line, blanks included, into one
    // token.
    QTest::newRow("unclosed quote runs to the end") << "-i \"a b" << QStringList{"-i", "a b"};
    QTest::newRow("chinese text") << " -i \"视频 一.mp4\"" << QStringList{"-i", "视频 一.mp4"};
}

void TestToolRunner::splitCommandLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, tokens);
    // Both the static splitter and an ArgLine built from text must give the same tokens for every
    // row.
    QCOMPARE(ArgLine::splitCommandLine(line), tokens);
    QCOMPARE(ArgLine::fromText(line).tokens(), tokens);
}

void TestToolRunner::argLineRendersClassicText() {
    // opts() splits its text into tokens the way splitCommandLine does, while path() and arg()
    // each add exactly one token, whatever blanks they hold.
    const ArgLine a = ArgLine()
                          .opts(QStringLiteral("-i"))
                          .path(QStringLiteral("/v/a b.mp4"))
                          .opts(QStringLiteral("-vcodec  copy -y"))
                          .arg(QStringLiteral("drawtext=text=a b"))
                          .path(QStringLiteral("/o/x.mp4"));
    // In the text form a path is wrapped in quotes, arg() text stands bare, and the double blank
    // inside the opts() text is gone, since text() is built from the tokens.
    QCOMPARE(a.text(), QStringLiteral(" -i \"/v/a b.mp4\" -vcodec copy -y drawtext=text=a b \"/o/x.mp4\""));
    QCOMPARE(a.tokens(),
             (QStringList{"-i", "/v/a b.mp4", "-vcodec", "copy", "-y", "drawtext=text=a b", "/o/x.mp4"}));
    // The probe's way: the path stands bare in the text but stays one token.
    const ArgLine probe = ArgLine().opts(QStringLiteral("-i")).barePath(QStringLiteral("/v/a b.mp4"));
    // barePath() leaves out the quotes in text(), so the text splits into three words, but
    // tokens() still counts the path as one.
    QCOMPARE(probe.text(), QStringLiteral(" -i /v/a b.mp4"));
    QCOMPARE(probe.tokens().size(), 2);
    // A path holding a quote is still one token, whatever its rendering looks like.
    const ArgLine quoted = ArgLine().path(QStringLiteral("/v/say \"hi\".mp4"));
    QCOMPARE(quoted.tokens(), QStringList{QStringLiteral("/v/say \"hi\".mp4")});
}

void TestToolRunner::scanner_data() {
    // Each row: the bytes of successive reads, and per read that gives text the expected
    // text, status and time ("-" marks a read that gives no report).
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("times");

    // Shorthands for the status values that the rows compare against.
    const QString run = status::Running;
    const QString done = status::Done;
    const QByteArray progress =
        "frame=   10 fps=0.0 q=28.0 size=       1kB time=00:01:23.45 bitrate= 200.0kbits/s";

    QTest::newRow("progress line") << QList<QByteArray>{progress}
                                   << QStringList{QString::fromLatin1(progress)} << QStringList{run}
                                   << QStringList{"00:01:23"};
    // One chunk holding both an I/O error and the completion marker reports Done: the marker is
    // checked first.
    QTest::newRow("completion wins over io error")
        << QList<QByteArray>{"Input/output error video:1kB global headers:0kB muxing"}
        << QStringList{"Input/output error video:1kB global headers:0kB muxing"} << QStringList{done}
        << QStringList{""};
    QTest::newRow("completion in KiB") << QList<QByteArray>{"video:0KiB global headers:0KiB muxing overhead"}
                                       << QStringList{"video:0KiB global headers:0KiB muxing overhead"}
                                       << QStringList{done} << QStringList{""};
    // A trailing LF in a read comes back as CR LF in the text.
    QTest::newRow("io error") << QList<QByteArray>{"a.mp4: Input/output error\n"}
                              << QStringList{"a.mp4: Input/output error\r\n"} << QStringList{status::IoError}
                              << QStringList{""};
    QTest::newRow("no such file") << QList<QByteArray>{"a.mp4: No such file or directory\n"}
                                  << QStringList{"a.mp4: No such file or directory\r\n"}
                                  << QStringList{status::NoSuchFile} << QStringList{""};
    // Once a time is read it stays in later reports until a new valid one appears; a time starting
    // with '-' is not taken, so the third read keeps 00:01:23.
    QTest::newRow("time carried, dash ignored")
        << QList<QByteArray>{"Duration: 00:00:02.00", progress, "size=0kB time=-577014:32:22.77 bitrate=-0.0",
                             "no time here"}
        << QStringList{"Duration: 00:00:02.00", QString::fromLatin1(progress),
                       "size=0kB time=-577014:32:22.77 bitrate=-0.0", "no time here"}
        << QStringList{run, run, run, run} << QStringList{"", "00:01:23", "00:01:23", "00:01:23"};
    QTest::newRow("time of 100 hours and more") << QList<QByteArray>{"size=1kB time=123:04:05.06 bitrate=1"}
                                                << QStringList{"size=1kB time=123:04:05.06 bitrate=1"}
                                                << QStringList{run} << QStringList{"123:04:05"};
    // The time is not checked for digits, so a non-numeric value is copied over as it stands,
    // including part of the next field.
    QTest::newRow("time N/A is taken as it stands")
        << QList<QByteArray>{"size=N/A time=N/A bitrate=N/A"} << QStringList{"size=N/A time=N/A bitrate=N/A"}
        << QStringList{run} << QStringList{"N/A bitr"};
    // Two progress lines in one read, split by CR: only the first time= in the chunk is read, so
    // the report gives 00:00:01, not 00:00:02.
    QTest::newRow("first time= of a chunk counts")
        << QList<QByteArray>{"time=00:00:01.00 x\rtime=00:00:02.00 y"}
        << QStringList{"time=00:00:01.00 x\rtime=00:00:02.00 y"} << QStringList{run}
        << QStringList{"00:00:01"};
    // A read that starts with a zero byte gives no text and no report, and the time after the zero
    // byte is never read.
    QTest::newRow("zero byte first gives nothing")
        << QList<QByteArray>{QByteArray("\0time=00:00:09.00", 17), "after"} << QStringList{"-", "after"}
        << QStringList{"-", run} << QStringList{"-", ""};
    // Text stops at the first zero byte, so neither the time after it nor any text is kept.
    QTest::newRow("zero byte cuts the chunk") << QList<QByteArray>{QByteArray("before\0time=00:00:09.00", 23)}
                                              << QStringList{"before"} << QStringList{run} << QStringList{""};
    QTest::newRow("empty read gives nothing") << QList<QByteArray>{"", "x"} << QStringList{"-", "x"}
                                              << QStringList{"-", run} << QStringList{"-", ""};
    // Traced: "a\n" turns into "a\r\n", "b\r\n" into "b\r\r\n", and "frame=1    \r" drops its CR
    // because blanks stand before it; the last "c\r" has no blank before the CR and keeps it.
    QTest::newRow("LF becomes CR LF, blank CR loses its CR")
        << QList<QByteArray>{"a\nb\r\nframe=1    \rframe=2    \rc\r"}
        << QStringList{"a\r\nb\r\r\nframe=1    frame=2    c\r"} << QStringList{run} << QStringList{""};
    // The scanner keeps the tail of the previous read, so a marker cut by a read boundary is still
    // found in the read that completes it, while each read's text holds only its own bytes.
    QTest::newRow("marker split across two reads")
        << QList<QByteArray>{"video:1kB global hea", "ders:0kB muxing overhead", "more text"}
        << QStringList{"video:1kB global hea", "ders:0kB muxing overhead", "more text"}
        << QStringList{run, done, run} << QStringList{"", "", ""};
    QTest::newRow("KiB marker split")
        << QList<QByteArray>{"global headers:0K", "iB muxing"}
        << QStringList{"global headers:0K", "iB muxing"} << QStringList{run, done} << QStringList{"", ""};
    QTest::newRow("io error split") << QList<QByteArray>{"Input/outp", "ut error"}
                                    << QStringList{"Input/outp", "ut error"}
                                    << QStringList{run, status::IoError} << QStringList{"", ""};
    // Done is given once for a marker; the next read, which has no marker, falls back to Running.
    QTest::newRow("marker reported once")
        << QList<QByteArray>{"global headers:0kB", "x"} << QStringList{"global headers:0kB", "x"}
        << QStringList{done, run} << QStringList{"", ""};
    QTest::newRow("time value split across reads")
        << QList<QByteArray>{"frame=1 time=00:0", "1:23.45 bitrate=1"}
        << QStringList{"frame=1 time=00:0", "1:23.45 bitrate=1"} << QStringList{run, run}
        << QStringList{"", "00:01:23"};
    QTest::newRow("time marker split across reads")
        << QList<QByteArray>{"frame=1 ti", "me=00:00:05.00 bitrate=1"}
        << QStringList{"frame=1 ti", "me=00:00:05.00 bitrate=1"} << QStringList{run, run}
        << QStringList{"", "00:00:05"};
    // The carried-over tail is used only for finding a marker, not for reading the time again:
    // "time=-1" is ignored and 00:00:05 stays.
    QTest::newRow("time of a previous chunk is not read again")
        << QList<QByteArray>{"time=00:00:05.00 b", "x time=-1"}
        << QStringList{"time=00:00:05.00 b", "x time=-1"} << QStringList{run, run}
        << QStringList{"00:00:05", "00:00:05"};
    const QByteArray chinese = QStringLiteral("输入文件").toUtf8(); // 12 bytes
    // The first 4 bytes hold one whole 3-byte character and one byte of the next; that byte is
    // held back until the following read completes the character.
    QTest::newRow("character split across reads")
        << QList<QByteArray>{chinese.left(4), chinese.mid(4)} << QStringList{"输", "入文件"}
        << QStringList{run, run} << QStringList{"", ""};
}

void TestToolRunner::scanner() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, times);
    OutputScanner scanner;
    for (int i = 0; i < reads.size(); ++i) {
        QString text;
        ToolReport report;
        // feed() fills the text and report only when it returns true; each read gets a fresh text
        // and report so nothing left from the last read can pass the checks.
        const bool gave = scanner.feed(reads.at(i), &text, &report);
        const QByteArray where = "read " + QByteArray::number(i);
        // A "-" row means this read must give nothing; its other columns are not checked.
        if (texts.at(i) == QStringLiteral("-")) {
            QVERIFY2(!gave, where);
            continue;
        }
        QVERIFY2(gave, where);
        QCOMPARE(text, texts.at(i));
        QCOMPARE(report.status, statuses.at(i));
        QCOMPARE(report.time, times.at(i));
    }
}

void TestToolRunner::completionMarkers() {
    // A completion marker takes zero-sized global headers followed by "muxing", in kB or KiB.
    QVERIFY(hasCompletionMarker(QStringLiteral("x global headers:0kB muxing")));
    QVERIFY(hasCompletionMarker(QStringLiteral("x global headers:0KiB muxing")));
    QVERIFY(!hasCompletionMarker(QStringLiteral("global headers:1kB")));
    QVERIFY(hasEmptyVideoMarker(QStringLiteral("video:0kB audio:12kB")));
    QVERIFY(hasEmptyVideoMarker(QStringLiteral("video:0KiB audio:12KiB")));
    // Only a zero video size counts, even when another stream is empty.
    QVERIFY(!hasEmptyVideoMarker(QStringLiteral("video:10kB audio:0kB")));
}

void TestToolRunner::argumentsReachToolAsTokens_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << " -i in.mp4 -vcodec copy -y out.mp4"
                           << QStringList{"-i", "in.mp4", "-vcodec", "copy", "-y", "out.mp4"};
    QTest::newRow("quoted paths with blanks")
        << " -i \"/tmp/my videos/a b.mp4\" -y \"/tmp/新 媒体/a b.mp4\""
        << QStringList{"-i", "/tmp/my videos/a b.mp4", "-y", "/tmp/新 媒体/a b.mp4"};
    QTest::newRow("filter value with quotes")
        << " -vf \"drawtext=text='a b'\"" << QStringList{"-vf", "drawtext=text='a b'"};
    QTest::newRow("escaped quote") << " a\\\"b" << QStringList{"a\"b"};
}

void TestToolRunner::argumentsReachToolAsTokens() {
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QString output;
    // Here the line is given as plain text, which runTool splits into tokens before starting the
    // tool.
    const ToolResult r =
        runTool(test::fakeToolPath(), QStringLiteral(" --mode=echo-args") + line, {}, &output);
    QVERIFY(r.succeeded());
    QCOMPARE(echoed(output), expected);
    // The echo mode prints its argument count too; it equals the expected tokens, so the --mode
    // token is not counted and no extra token slipped in.
    QVERIFY(output.contains(QStringLiteral("argc=%1\r\n").arg(expected.size())));
}

void TestToolRunner::fileNameWithQuoteIsOneArgument() {
    // A name that would inject "-y" and a second output if it were pasted into a command line.
    const QString name = m_dir.filePath(QStringLiteral("clip \" -y \"evil.mp4"));
    const ArgLine args = fakeArgs(QStringLiteral("echo-args"))
                             .opts(QStringLiteral("-i"))
                             .path(name)
                             .opts(QStringLiteral("-vcodec copy -y"))
                             .path(m_dir.filePath(QStringLiteral("out.mp4")));
    const Run r = run(test::fakeToolPath(), args);
    QVERIFY(r.result.succeeded());
    // The tool sees the whole name as one argument and only the one -y of the opts() text.
    QCOMPARE(echoed(r.output),
             (QStringList{"-i", name, "-vcodec", "copy", "-y", m_dir.filePath(QStringLiteral("out.mp4"))}));
}

void TestToolRunner::workingFolderIsProgramFolder() {
    const test::RunDir dir(test::fakeToolPath());
    QString output;
    // The tool prints its working folder; the runner starts it in the folder that holds the
    // program, the run directory's bin.
    runTool(dir.toolPath(), fakeArgs(QStringLiteral("cwd")), {}, &output);
    QCOMPARE(output, QStringLiteral("cwd=") + dir.path() + QStringLiteral("/bin\r\n\r\n"));

    // A relative program path still names the same program after the change of folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // After the change of folder, "bin/ffmpeg" is relative to the run directory; the runner has to
    // resolve it before it changes into bin, or it would look for bin/bin/ffmpeg.
    const ToolResult r = runTool(QStringLiteral("bin/ffmpeg"), fakeArgs(QStringLiteral("cwd")), {}, &output);
    // Restored right after the run, before any check can return early and leave later tests in the
    // wrong folder.
    QDir::setCurrent(previous);
    QVERIFY(r.succeeded());
    QCOMPARE(output, QStringLiteral("cwd=") + dir.path() + QStringLiteral("/bin\r\n\r\n"));
}

void TestToolRunner::chunksAndLineEnds() {
    // Each write of the tool arrives as one chunk, followed by CR LF in the output; standard
    // error arrives in the same stream.
    const Run r =
        run(test::fakeToolPath(), fakeArgs(QStringLiteral("chunks"), {"one\\n", "two  \\r", "three"}));
    QVERIFY(r.result.succeeded());
    // Traced: "one\n" gives "one\r\n" plus the chunk's own CR LF; "two  \r" loses its CR because
    // blanks stand before it; one report per chunk, three in all.
    QCOMPARE(r.output, QStringLiteral("one\r\n\r\ntwo  \r\nthree\r\n"));
    QCOMPARE(r.reports.size(), 3);

    // Output that ends inside what looks like a multi-byte character loses nothing.
    const Run cut = run(test::fakeToolPath(), fakeArgs(QStringLiteral("chunks"), {"abc\\xE4\\xB8"}));
    QVERIFY(cut.output.startsWith(QStringLiteral("abc\r\n")));
    QVERIFY(cut.output.endsWith(QStringLiteral("\r\n")));
    // The unfinished character comes out as a replacement character instead of being dropped or
    // held forever.
    QVERIFY(cut.output.contains(QChar::ReplacementCharacter));

    QString merged;
    runTool(test::fakeToolPath(), fakeArgs(QStringLiteral("stdout-stderr")), {}, &merged);
    // Output on the two streams may come in either order, so only the presence of each line is
    // checked.
    for (const char *line : {"stdout 0", "stderr 1", "stdout 2", "stderr 3"})
        QVERIFY2(merged.contains(QLatin1String(line)), line);
}

void TestToolRunner::stagedOutput() {
    // Through a real pipe: a marker cut by a read boundary, a zero byte, a negative time and
    // progress lines ending in blanks and CR.
    Run r = run(test::fakeToolPath(), fakeArgs(QStringLiteral("split-marker")));
    QVERIFY(r.reports.size() >= 2);
    QCOMPARE(r.reports.last().status, status::Done);
    // The marker is cut across two writes, but it is found once and gives the final report.
    QCOMPARE(statuses(r).count(status::Done), 1);

    r = run(test::fakeToolPath(), fakeArgs(QStringLiteral("zero-byte")));
    // The text after the zero byte in that chunk is dropped, while the next chunk's time is read.
    QVERIFY(!r.output.contains(QStringLiteral("time=00:00:02")));
    QVERIFY(r.output.contains(QStringLiteral("time=00:00:03")));
    QCOMPARE(r.reports.size(), 2);
    QCOMPARE(r.reports.last().time, QStringLiteral("00:00:03"));

    r = run(test::fakeToolPath(), fakeArgs(QStringLiteral("time-dash")));
    QCOMPARE(r.reports.size(), 2);
    // The first progress line carries a negative time, which is not taken, so no time is reported
    // until the second line.
    QCOMPARE(r.reports.first().time, QString());
    QCOMPARE(r.reports.last().time, QStringLiteral("00:00:01"));

    r = run(test::fakeToolPath(), fakeArgs(QStringLiteral("cr-progress")));
    QVERIFY(r.result.succeeded());
    QCOMPARE(r.reports.last().status, status::Done);
    // Lines ending in blanks and CR lost the CR; the bare CR of the last one stays.
    QVERIFY(r.output.contains(QStringLiteral("speed=1.00x    \r\n")));
    QVERIFY(r.output.contains(QStringLiteral("speed=1.00x\r\r\n")));
    // The second-to-last report is the last progress line; the final one is the completion.
    QCOMPARE(r.reports.at(r.reports.size() - 2).time, QStringLiteral("00:00:02"));
}

void TestToolRunner::largeOutputInSmallChunks() {
    const int bytes = 200000;
    const Run r = run(test::fakeToolPath(), fakeArgs(QStringLiteral("large:%1").arg(bytes)));
    QVERIFY(r.result.succeeded());
    // The tool writes its output in many small writes; the test expects at least one report for
    // each 1023 bytes.
    QVERIFY2(r.reports.size() >= bytes / 1023, QByteArray::number(r.reports.size()));
    // Nothing lost: apart from the chunk separators every line of the tool is there.
    QString text = r.output;
    // Removing every CR LF also joins the tool's own lines, so the checks look only for the text
    // of single lines.
    text.remove(QStringLiteral("\r\n"));
    QVERIFY(text.startsWith(QStringLiteral("line 0 of the large output")));
    QVERIFY(text.contains(QStringLiteral("line 5000 of the large output")));
    QVERIFY(text.contains(QStringLiteral("global headers:0kB")));
    QCOMPARE(r.reports.last().status, status::Done);
}

void TestToolRunner::howRunsEnd_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");
    // The no-output mode prints the completion marker and exits 0 without writing a file.
    QTest::newRow("success") << "no-output" << int(ToolResult::End::Exited) << 0 << "global headers:0kB";
    QTest::newRow("non-zero exit") << "exit:3" << int(ToolResult::End::Exited) << 3 << "fake tool failing";
    QTest::newRow("exit 255") << "exit:255" << int(ToolResult::End::Exited) << 255 << "fake tool failing";
    // A crash has no exit code to compare; -1 tells the test to skip that check.
    QTest::newRow("crash") << "crash" << int(ToolResult::End::Crashed) << -1 << "about to crash";
}

void TestToolRunner::howRunsEnd() {
    QFETCH(QString, mode);
    QFETCH(int, end);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    const Run r = run(test::fakeToolPath(), fakeArgs(mode));
    QCOMPARE(int(r.result.end), end);
    // Only rows with a real exit code compare it.
    if (exitCode >= 0)
        QCOMPARE(r.result.exitCode, exitCode);
    // Only a normal exit with code 0 counts as success; exit 255 and a crash do not.
    QCOMPARE(r.result.succeeded(), end == int(ToolResult::End::Exited) && exitCode == 0);
    // What the tool printed before it ended is reported and collected all the same.
    QVERIFY(r.output.contains(printed));
    QVERIFY(!r.reports.isEmpty());
}

void TestToolRunner::programsThatCannotRun() {
    // No file at the program path: one report, the status as output, nothing started.
    const QString program = m_dir.filePath(QStringLiteral("bin/ffmpeg"));
    Run r;
    r.output = QStringLiteral("left over");
    // Called directly, not through run(), so the output starts as "left over" and the test can see
    // it replaced, not appended to.
    r.result = runTool(
        program, QStringLiteral(" -i a.mp4"), [&](const ToolReport &rep) { r.reports.append(rep); },
        &r.output);
    QCOMPARE(r.result.end, ToolResult::End::Missing);
    QVERIFY(!r.result.succeeded());
    // The output is replaced by the program path followed by a fixed message, the same text as the
    // single report's status.
    QCOMPARE(r.output, program + QStringLiteral(" 不存在"));
    QCOMPARE(r.reports.size(), 1);
    QCOMPARE(r.reports.first().status, status::missingTool(program));
    QCOMPARE(r.reports.first().time, QString());

    // A file that exists but cannot be run: no report, no output.
    const QString plain = m_dir.filePath(QStringLiteral("not-a-program"));
    QFile f(plain);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just text\n");
    f.close();
    // Owner read and write only, with no execute bit: the file exists but cannot be started.
    QVERIFY(QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner));
    // run() gives a fresh Run, so an empty output here means that nothing at all was written.
    r = run(plain, ArgLine().opts(QStringLiteral("-i x")));
    QCOMPARE(r.result.end, ToolResult::End::FailedToStart);
    QVERIFY(r.reports.isEmpty());
    QVERIFY(r.output.isEmpty());
}

void TestToolRunner::fakeToolStandsInForFfmpeg() {
    // As bin/ffmpeg of a run directory, driven by the environment, as the job tests use it.
    const test::RunDir dir(test::fakeToolPath());
    const QString source = m_dir.filePath(QStringLiteral("source \"a\".bin"));
    const QString target = m_dir.filePath(QStringLiteral("target b.bin"));
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'v'));
    f.close();
    // The run directory's bin/ffmpeg is the fake tool, and it takes its mode from this variable
    // because the arguments here are ffmpeg's own.
    qputenv("FAKE_TOOL_MODE", "copy-last");
    // Clears the variable even when a check fails and returns early, so later runs are not steered
    // by it.
    auto unset = qScopeGuard([] { qunsetenv("FAKE_TOOL_MODE"); });
    const Run r = run(dir.toolPath(), ArgLine()
                                          .opts(QStringLiteral("-i"))
                                          .path(source)
                                          .opts(QStringLiteral("-vcodec copy -y"))
                                          .path(target));
    QVERIFY(r.result.succeeded());
    QCOMPARE(statuses(r).count(status::Done), 1);
    // The copy mode ends its progress at one second of time.
    QCOMPARE(r.reports.last().time, QStringLiteral("00:00:01"));
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray(3000, 'v'));

    qputenv("FAKE_TOOL_MODE", "no-output");
    QFile::remove(target);
    // The no-output mode still prints the completion marker and exits 0 but writes no file.
    const Run lying = run(dir.toolPath(), ArgLine().opts(QStringLiteral("-i")).path(source).path(target));
    QVERIFY(lying.result.succeeded());
    // Success comes from the tool's exit and marker, not from the target file, so a run that
    // claims success without output still counts as succeeded.
    QVERIFY(!QFileInfo::exists(target));
}

void TestToolRunner::endAllEndsOnlyToolRuns() {
    // A process of the same program that this run did not start must survive.
    QProcess bystander;
    // Started with QProcess, not runTool, so the runner has no record of it even though it is the
    // same program in the same mode.
    bystander.start(test::fakeToolPath(), {QStringLiteral("--mode=hang")});
    QVERIFY(bystander.waitForStarted());

    std::promise<void> firstReport;
    bool signalled = false;
    ToolResult result;
    std::thread worker([&] {
        result = runTool(test::fakeToolPath(), fakeArgs(QStringLiteral("hang")), [&](const ToolReport &) {
            // The hang mode may print more than once; std::exchange makes sure the promise is set
            // only once, as a second set_value would throw.
            if (!std::exchange(signalled, true))
                firstReport.set_value();
        });
    });
    firstReport.get_future().wait(); // the run is under way: the tool printed its first line
    // Only the run started by runTool is counted, not the bystander.
    QCOMPARE(toolProcesses::runningCount(), 1);
    // Ends every run that runTool started; the worker's runTool call then returns Killed.
    toolProcesses::endAll();
    worker.join();

    QCOMPARE(result.end, ToolResult::End::Killed);
    QCOMPARE(toolProcesses::runningCount(), 0);
    // waitForFinished returns false when the process is still running after 300 ms.
    QVERIFY2(!bystander.waitForFinished(300), "a process the runner did not start was ended");
    QCOMPARE(bystander.state(), QProcess::Running);
    // The bystander is never ended by the runner, so the test has to kill it itself.
    bystander.kill();
    bystander.waitForFinished();
}

void TestToolRunner::shutDownRefusesNewRuns() {
    // After shutDown, runTool refuses to start anything: the result is Killed and no output is
    // collected.
    toolProcesses::shutDown();
    QString output;
    const ToolResult refused =
        runTool(test::fakeToolPath(), fakeArgs(QStringLiteral("echo-args")), {}, &output);
    QCOMPARE(refused.end, ToolResult::End::Killed);
    QVERIFY(output.isEmpty());
    // Without reset every later test would also be refused.
    toolProcesses::reset();
    QVERIFY(runTool(test::fakeToolPath(), fakeArgs(QStringLiteral("echo-args"))).succeeded());
}

// A tool that prints nothing for the silence limit is blocked: it is ended and the run fails as
// stalled. One that keeps printing, slower than the limit in all but never silent for it, runs
// to its end.
void TestToolRunner::watchdogEndsASilentTool() {
    // The limit is in the same unit as FAKE_TOOL_PAUSE_MS below; it is set back to 0 on exit, the
    // value the other tests run with.
    toolProcesses::setSilenceLimit(1500);
    const auto restore = qScopeGuard([] { toolProcesses::setSilenceLimit(0); });
    const QString pidFile = m_dir.filePath(QStringLiteral("silent.pid"));
    // The fake tool writes its own pid to this file, so the test can check afterwards that the
    // process is gone.
    qputenv("FAKE_TOOL_PIDFILE", QFile::encodeName(pidFile));
    const Run silent = run(test::fakeToolPath(), fakeArgs(QStringLiteral("hang")));
    qunsetenv("FAKE_TOOL_PIDFILE");
    QCOMPARE(silent.result.end, ToolResult::End::Stalled);
    QVERIFY(!silent.result.succeeded());
    QCOMPARE(toolProcesses::runningCount(), 0);
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    // Linux keeps a /proc entry for each process, even one that has ended but not been reaped; no
    // entry means the tool was ended and reaped.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid.readAll().trimmed().toLongLong())));

    // Each progress line comes 300 ms after the last, well under the 1500 limit.
    qputenv("FAKE_TOOL_PAUSE_MS", "300");
    const Run talking = run(test::fakeToolPath(), fakeArgs(QStringLiteral("progress:4")));
    qunsetenv("FAKE_TOOL_PAUSE_MS");
    QVERIFY(talking.result.succeeded());
}

void TestToolRunner::speedOfProgressLines_data() {
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<double>("speed");
    QTest::newRow("plain") << QStringList{"frame=  10 time=00:00:01.00 bitrate=1kbits/s speed=1.5x    \r"}
                           << 1.5;
    QTest::newRow("padded") << QStringList{"time=00:00:01.00 bitrate=N/A speed= 102x    \r"} << 102.0;
    // Unlike time=, where the first in a chunk counts, the last speed in a chunk wins.
    QTest::newRow("last of a chunk") << QStringList{"speed=2x \r time=00:00:02.00 speed=3.25x \r"} << 3.25;
    // "N/A" says nothing new: the last speed given stands.
    QTest::newRow("not known") << QStringList{"speed=0.8x \r", "time=00:00:01.00 speed=N/A \r"} << 0.8;
    // With no speed given yet the report keeps its default of zero.
    QTest::newRow("none yet") << QStringList{"Duration: 00:00:05.00, start: 0.000000\n"} << 0.0;
}

void TestToolRunner::speedOfProgressLines() {
    QFETCH(QStringList, chunks);
    QFETCH(double, speed);
    OutputScanner scanner;
    ToolReport report;
    // No text buffer is passed; feed still fills the report, and the same report carries the speed
    // from one chunk to the next.
    for (const QString &chunk : chunks)
        QVERIFY(scanner.feed(chunk.toUtf8(), nullptr, &report));
    QCOMPARE(report.speed, speed);
}

// A pause stops the tool and what it started (a wrapper's ffmpeg) where they are; the silence
// of a paused run is no stall; after the resume the run ends as it would have.
void TestToolRunner::pauseSuspendsTheWholeGroup() {
    // A limit of 1000 paired with the two-second wait below: without the pause a stall would
    // surely be detected.
    toolProcesses::setSilenceLimit(1000);
    const auto restore = qScopeGuard([] { toolProcesses::setSilenceLimit(0); });
    const QString pidFile = m_dir.filePath(QStringLiteral("paused.pid"));
    qputenv("FAKE_TOOL_PAUSE_MS", "200");
    const auto unset = qScopeGuard([] { qunsetenv("FAKE_TOOL_PAUSE_MS"); });
    ToolRunGroup group;
    ToolResult result;
    QList<ToolReport> reports;
    // The run goes through /bin/sh so the fake tool is a child of the wrapper, not the process
    // runTool started; the group lets the main thread pause, resume and end it.
    std::thread worker([&] {
        result = runTool(
            QStringLiteral("/bin/sh"),
            wrapperArgs(QStringLiteral("'%1' --mode=progress:8").arg(test::fakeToolPath()), pidFile),
            [&](const ToolReport &report) { reports.append(report); }, nullptr, &group);
    });
    // A failed check ends the run before it returns.
    auto stop = qScopeGuard([&] {
        // Ends the runs at once so the worker returns and join() does not block on a run that
        // would never end.
        group.endRuns(0);
        worker.join();
    });
    // The wrapper writes the pid only once the child is started, so this waits for that first.
    QTRY_VERIFY_WITH_TIMEOUT(test::readPidFile(pidFile) > 0, 20000);
    const qint64 child = test::readPidFile(pidFile);
    group.pause();
    QVERIFY(group.paused());
    // 'T' is the stopped state of a process: the pause reached the child, not just the wrapper it
    // was sent through.
    QTRY_COMPARE_WITH_TIMEOUT(test::processState(child), 'T', 5000);
    // Twice the silence limit without a line: no stall while paused.
    QTest::qWait(2000);
    QCOMPARE(test::processState(child), 'T');
    group.resume();
    // Checked without retries: resume() has continued the child by the time it returns.
    QVERIFY(test::processState(child) != 'T');
    // From here the run must end by itself; the guard would end it early.
    stop.dismiss();
    worker.join();
    QVERIFY2(result.succeeded(), qPrintable(QString::number(int(result.end))));
    // progress:8 prints eight progress lines, so the last report carries eight seconds.
    QCOMPARE(reports.last().time.left(8), QStringLiteral("00:00:08"));
}

void TestToolRunner::everyEndReachesAWrappersChild_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("stop now") << "stop now";
    QTest::newRow("stop now while paused") << "paused";
    QTest::newRow("program exit") << "exit";
    QTest::newRow("watchdog") << "watchdog";
}

// A bin/ffmpeg that is a script starting ffmpeg as its child: every way the program ends a run
// ends the child too, and the run returns.
void TestToolRunner::everyEndReachesAWrappersChild() {
    QFETCH(QString, how);
    // Only the watchdog row needs a silence limit; for the others 0 keeps the watchdog from ending
    // the run first.
    toolProcesses::setSilenceLimit(how == QLatin1String("watchdog") ? 1000 : 0);
    const auto restore = qScopeGuard([] {
        toolProcesses::setSilenceLimit(0);
        // The exit row calls shutDown, so reset is needed or later tests could not start runs.
        toolProcesses::reset();
    });
    const QString pidFile = m_dir.filePath(QStringLiteral("wrapped-%1.pid").arg(QTest::currentDataTag()));
    ToolRunGroup group;
    ToolResult result;
    // The child takes its time over a request to finish: it ignores SIGTERM.
    std::thread worker([&] {
        result = runTool(
            QStringLiteral("/bin/sh"),
            wrapperArgs(QStringLiteral("(trap '' TERM; exec '%1' --mode=hang)").arg(test::fakeToolPath()),
                        pidFile),
            {}, nullptr, &group);
    });
    // A failed check ends the run before it returns.
    auto stop = qScopeGuard([&] {
        // endAll reaches this run too, since every runTool run is tracked.
        toolProcesses::endAll();
        worker.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(test::readPidFile(pidFile) > 0, 20000);
    const qint64 child = test::readPidFile(pidFile);
    // The child must be alive before the test ends it, or the final check would prove nothing.
    QVERIFY(!test::processGone(child));
    if (how == QLatin1String("stop now") || how == QLatin1String("paused")) {
        if (how == QLatin1String("paused")) {
            group.pause();
            // The child must really be stopped before the run is ended, to show that a stopped
            // child is ended too.
            QTRY_COMPARE(test::processState(child), 'T');
        }
        group.endRuns(500);
    } else if (how == QLatin1String("exit")) {
        // shutDown ends the running run as well as refusing new ones.
        toolProcesses::shutDown();
    }
    // The watchdog row does nothing here: the silent child runs into the one-second limit.
    stop.dismiss();
    worker.join();
    QCOMPARE(result.end,
             how == QLatin1String("watchdog") ? ToolResult::End::Stalled : ToolResult::End::Killed);
    // The run may return before the child is reaped, so this retries for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(test::processGone(child), 5000);
}

void TestToolRunner::realToolStatuses() {
    const QString clip = m_dir.filePath(QStringLiteral("real clip.mp4"));
    // A one-second clip, made with the real ffmpeg, to copy from.
    QVERIFY(test::makeClip(clip, 1.0));
    const QString out = m_dir.filePath(QStringLiteral("real out.mkv"));

    // Success: the completion marker and exit 0.
    Run r = run(test::ffmpegPath(), ArgLine()
                                        .opts(QStringLiteral("-i"))
                                        .path(clip)
                                        .opts(QStringLiteral("-vcodec copy -acodec copy -y"))
                                        .path(out));
    QVERIFY2(r.result.succeeded(), qPrintable(r.output));
    // ffmpeg writes the overhead figure after the marker with a write of its own, so the
    // completion is often not the last report.
    QCOMPARE(statuses(r).count(status::Done), 1);
    QVERIFY(!r.reports.last().time.isEmpty());

    // A missing input.
    r = run(test::ffmpegPath(), ArgLine()
                                    .opts(QStringLiteral("-i"))
                                    .path(m_dir.filePath(QStringLiteral("absent.mp4")))
                                    .opts(QStringLiteral("-y"))
                                    .path(out));
    // The real ffmpeg's message for an absent input is recognized, and ffmpeg itself exits
    // non-zero.
    QVERIFY(statuses(r).contains(status::NoSuchFile));
    QCOMPARE(r.result.end, ToolResult::End::Exited);
    QVERIFY(r.result.exitCode != 0);

    // A corrupt input: no marker the runner knows, so only the exit code tells the failure.
    const QString corrupt = m_dir.filePath(QStringLiteral("corrupt.mp4"));
    QFile f(corrupt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray noise(64 * 1024, '\0');
    // A fixed seed makes the same 64 KiB of noise on every run, so the failure is the same each
    // time.
    quint32 x = 12345;
    for (char &c : noise) {
        x = x * 1664525u + 1013904223u;
        // The top byte of each step is used, as the low bits of this kind of recurrence repeat
        // quickly.
        c = char(x >> 24);
    }
    f.write(noise);
    f.close();
    r = run(test::ffmpegPath(),
            ArgLine().opts(QStringLiteral("-i")).path(corrupt).opts(QStringLiteral("-y")).path(out));
    QVERIFY(!r.result.succeeded());
    QVERIFY(!statuses(r).contains(status::Done));
    // ffmpeg's own message shows up in the collected output, even though no status names it.
    QVERIFY(r.output.contains(QStringLiteral("Invalid data found")));
}

// A main with no application object: the runner and QProcess are used here without one.
QTEST_APPLESS_MAIN(TestToolRunner)
#include "test_tool_runner.moc"
