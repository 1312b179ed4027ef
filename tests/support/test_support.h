#pragma once

#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace yz::test {

/// The distribution's ffmpeg and the staged stand-in built with the tests.
inline QString ffmpegPath() {
    return QStringLiteral(FFMPEG_PATH);
}
inline QString fakeToolPath() {
    return QStringLiteral(FAKE_TOOL_PATH);
}
inline QString cliPath() {
    return QStringLiteral(YANZHOU_CLI_PATH);
}
/// The text painter built with the tests (the clip job's program for subtitles drawn as pictures).
inline QString textPainterProgram() {
    return QStringLiteral(TEXT_PAINTER_PATH);
}

/// Makes a small test clip with ffmpeg's lavfi sources: a test pattern with a sine tone.
/// Returns whether the file was written.
bool makeClip(const QString &path, double seconds = 1.0, QSize size = QSize(160, 120),
              const QString &pixelFormat = QStringLiteral("yuv420p"), bool withAudio = true,
              const QStringList &extraArgs = QStringList());

/// Runs ffmpeg (or ffprobe-like queries through it) and returns its merged output.
QString runFfmpeg(const QStringList &args, int *exitCode = nullptr);

/// Duration in seconds of a media file as ffmpeg reads it (from "Duration: "), -1 when none.
double mediaDuration(const QString &path);
/// The stream descriptions ("Video: ...", "Audio: ...") ffmpeg prints for a file.
QStringList streamKinds(const QString &path);

/// Writes bytes to a file, replacing it; returns whether all were written.
bool writeFile(const QString &path, const QByteArray &bytes);

/// Puts a shell script at bin/ffmpeg of the current run directory: the duration probe
/// (two arguments) goes to the real tool; anything longer runs `conversion` with $last set
/// to the last argument (the output path).
bool installScriptTool(const QString &conversion);

/// The files directly in a folder, hidden ones (unfinished outputs) included, by name.
QStringList filesIn(const QString &folder);

/// A font file with Chinese glyphs where the system has one, else any font; empty when none.
QString testFont();

/// What a run of yanzhou-cli printed and how it ended.
struct CliRun {
    int exitCode = -1; ///< -1 when it crashed or did not end in time
    QString out;
    QString err;
    QStringList lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

/// The environment yanzhou-cli runs in for the tests: the given run directory.
QProcessEnvironment cliEnvironment(const QString &runDir);

/// Runs yanzhou-cli with the arguments (no standard input) and waits for its end.
CliRun runCli(const QStringList &args, const QProcessEnvironment &env, int timeoutMs = 180000);

/// A temporary run directory with bin/ffmpeg linked to the given program (the real
/// ffmpeg by default); makes it the program's run directory, and the painter built with the
/// tests the clip job's text painter.
class RunDir {
public:
    explicit RunDir(const QString &tool = ffmpegPath());
    QString path() const { return m_dir.path(); }
    QString toolPath() const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

/// Runs yanzhou-cli in the run directory.
CliRun runCli(const QStringList &args, const RunDir &run, int timeoutMs = 180000);

/// Starts yanzhou-cli in the run directory in a process group of its own, as a shell starts a
/// foreground job, so that ctrlC() stands for a Ctrl+C in the terminal. Standard error is
/// the channel read.
void startCliInOwnGroup(QProcess &p, const QStringList &args, const RunDir &run);
/// Reads the process's standard error into `err` until it holds `text`; false when the
/// process printed nothing for `timeoutMs` or ended first.
bool waitForError(QProcess &p, QString &err, const QString &text, int timeoutMs = 60000);
/// A Ctrl+C to the process's group.
void ctrlC(const QProcess &p);

/// The state letter of a process as /proc shows it ('R', 'S', 'T' stopped, 'Z' zombie …), or 0
/// once it is gone.
char processState(qint64 pid);
/// Gone, or a zombie no one has reaped yet: either way it runs no more.
inline bool processGone(qint64 pid) {
    const char state = processState(pid);
    return state == 0 || state == 'Z';
}
/// The number in a file a script wrote (a pid), 0 while there is none.
qint64 readPidFile(const QString &path);

} // namespace yz::test
