/*
 * Helpers through which the tests run ffmpeg and yanzhou-cli as child processes and read what they
 * leave behind. runFfmpeg underlies the media queries, which parse the file description ffmpeg
 * prints; RunDir sets up a temporary run directory that runCli and startCliInOwnGroup pass to the
 * CLI through its environment. The process helpers work together: startCliInOwnGroup puts the CLI
 * in a group of its own so that ctrlC reaches it and its children, waitForError reads its standard
 * error, and processState with readPidFile let a test follow processes the CLI started.
 */
#include "support/test_support.h"

#include <QDir>

#include "jobs/clip/subtitle_picture.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <unistd.h>

namespace yz::test {

bool makeClip(const QString &path, double seconds, QSize size, const QString &pixelFormat, bool withAudio,
              const QStringList &extraArgs) {
    QStringList args{QStringLiteral("-hide_banner"),
                     QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(seconds)};
    // The tone is a second lavfi input of the same length, so the clip gets an audio stream beside
    // the video.
    if (withAudio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds);
    args << QStringLiteral("-pix_fmt") << pixelFormat << extraArgs << path;
    int code = -1;
    // Only the exit code is used; a crash counts as -1, and an empty output file fails too.
    runFfmpeg(args, &code);
    return code == 0 && QFileInfo(path).size() > 0;
}

QString runFfmpeg(const QStringList &args, int *exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpegPath(), args);
    // No time limit: a hung ffmpeg blocks the test.
    p.waitForFinished(-1);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

double mediaDuration(const QString &path) {
    // With an input and no output ffmpeg exits with an error but still prints the file
    // description, which is all that is parsed.
    const QString out = runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), path});
    static const QRegularExpression re(QStringLiteral("Duration: (\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)"));
    const auto m = re.match(out);
    if (!m.hasMatch())
        return -1;
    // "Duration: 00:01:02.50" gives 0 * 3600 + 1 * 60 + 2.5 = 62.5.
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

QStringList streamKinds(const QString &path) {
    const QString out = runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), path});
    QStringList kinds;
    // The [^:]* part skips an index or language tag, so "Stream #0:1(eng): Audio: aac" yields
    // "Audio".
    static const QRegularExpression re(QStringLiteral("Stream #\\d+:\\d+[^:]*: (\\w+):"));
    auto it = re.globalMatch(out);
    while (it.hasNext())
        kinds << it.next().captured(1);
    return kinds;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool installScriptTool(const QString &conversion) {
    // With at most two arguments the script runs the real ffmpeg in its place; the for loop
    // without a list walks the positional arguments and leaves the last one in $last for the
    // conversion text.
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "if [ \"$#\" -le 2 ]; then exec '%1' \"$@\"; fi\n"
                                          "for last; do :; done\n"
                                          "%2\n")
                               .arg(ffmpegPath(), conversion);
    // Removing first replaces a symbolic link left by RunDir instead of writing through it into
    // the program it points at.
    QFile::remove(yz::toolPath());
    return writeFile(yz::toolPath(), script.toUtf8()) &&
           QFile::setPermissions(yz::toolPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

RunDir::RunDir(const QString &tool) {
    // The run directory is set first, because toolPath() is resolved from it.
    setRunDirectory(m_dir.path());
    // The tests' programs are not beside the painter the clip job runs for some subtitles.
    setTextPainterPath(textPainterProgram());
    ensureFolder(m_dir.path() + QStringLiteral("/bin"));
    if (!tool.isEmpty())
        QFile::link(tool, toolPath());
}

QString RunDir::toolPath() const {
    return yz::toolPath();
}

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString testFont() {
    for (const char *path : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (QFileInfo::exists(QString::fromUtf8(path)))
            return QString::fromUtf8(path);
    return {};
}

QProcessEnvironment cliEnvironment(const QString &runDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("YANZHOU_RUN_DIR"), runDir);
    return env;
}

CliRun runCli(const QStringList &args, const QProcessEnvironment &env, int timeoutMs) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(cliPath(), args);
    p.waitForFinished(timeoutMs);
    CliRun r;
    // -1 also when the process is still running after timeoutMs.
    r.exitCode =
        p.exitStatus() == QProcess::NormalExit && p.state() == QProcess::NotRunning ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

CliRun runCli(const QStringList &args, const RunDir &run, int timeoutMs) {
    return runCli(args, cliEnvironment(run.path()), timeoutMs);
}

void startCliInOwnGroup(QProcess &p, const QStringList &args, const RunDir &run) {
    p.setProcessEnvironment(cliEnvironment(run.path()));
    p.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child before the program starts: setpgid(0, 0) makes it the leader of a new
    // group whose id is its pid, which ctrlC relies on.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    // waitForReadyRead then wakes on standard error output.
    p.setReadChannel(QProcess::StandardError);
    p.start(cliPath(), args);
}

bool waitForError(QProcess &p, QString &err, const QString &text, int timeoutMs) {
    while (!err.contains(text)) {
        // False on timeout, or once the process has ended without printing more.
        if (!p.waitForReadyRead(timeoutMs))
            return false;
        err += QString::fromUtf8(p.readAllStandardError());
    }
    return true;
}

// The negative pid addresses the whole group led by the process, so children it started in that
// group get SIGINT as well.
void ctrlC(const QProcess &p) {
    ::kill(-static_cast<pid_t>(p.processId()), SIGINT);
}

char processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself hold blanks or ')', so the last ')' is searched;
    // in "42 (my prog) S 1 ..." the state letter sits two places after it.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

qint64 readPidFile(const QString &path) {
    QFile f(path);
    // 0 while the file is missing or empty, or when its text is no number.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

} // namespace yz::test
