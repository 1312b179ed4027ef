#include "tool/tool_runner.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QWaitCondition>

#include <atomic>
#include <thread>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace yz {

// ---------------------------------------------------------------------------------------
// Process tracking

namespace {

// A tracked tool process. On Linux it is held by a pidfd, so a signal can never reach
// another program's process that happens to get the same pid after the tool has ended.
struct Tracked {
    bool endedByUs = false;
    int pidfd = -1;
    bool byPid = false; // no pidfd available (old kernel): fall back to the pid
    ToolRunGroup *group = nullptr;
};

struct Registry {
    QMutex mutex;
    QWaitCondition changed;         // a tracked process has ended
    QHash<qint64, Tracked> running; // pid -> process
    bool shuttingDown = false;
};

Registry &registry() {
    static Registry r;
    return r;
}

// Called right after the start, before the process can have been reaped: the pid is
// still that of our child.
Tracked track(qint64 pid) {
    Tracked t;
#if defined(Q_OS_LINUX) && defined(SYS_pidfd_open)
    t.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    t.byPid = t.pidfd < 0 && errno == ENOSYS;
#else
    t.byPid = true;
#endif
    return t;
}

void release(Tracked &t) {
#ifndef Q_OS_WIN
    if (t.pidfd >= 0)
        ::close(t.pidfd);
#endif
    t.pidfd = -1;
}

// Sends the signal to a tracked process (on Windows every ending is a termination).
void signalProcess(qint64 pid, const Tracked &t, [[maybe_unused]] int signal) {
#ifdef Q_OS_WIN
    Q_UNUSED(t)
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        TerminateProcess(h, 1);
        CloseHandle(h);
    }
#else
#if defined(Q_OS_LINUX) && defined(SYS_pidfd_send_signal)
    if (t.pidfd >= 0) {
        ::syscall(SYS_pidfd_send_signal, t.pidfd, signal, nullptr, 0);
        return;
    }
#endif
    if (t.byPid)
        ::kill(static_cast<pid_t>(pid), signal);
#endif
}

void endProcess(qint64 pid, const Tracked &t) {
#ifdef Q_OS_WIN
    signalProcess(pid, t, 0);
#else
    signalProcess(pid, t, SIGKILL);
#endif
}

// Asks a tool to finish: ffmpeg takes SIGTERM as "stop now", closes its output file and
// exits, so what it wrote stays readable.
void askToEnd(qint64 pid, const Tracked &t) {
#ifdef Q_OS_WIN
    signalProcess(pid, t, 0);
#else
    signalProcess(pid, t, SIGTERM);
#endif
}

// How long a tool may print nothing before the watchdog ends it; 0 until first asked.
std::atomic<qint64> g_silenceLimitMs{0};

} // namespace

// ---------------------------------------------------------------------------------------
// Run groups

struct ToolRunGroup::Private {
    bool ending = false;  // guarded by the registry's mutex
    bool reaping = false; // a reaper waits for the group's tools to end
    std::thread reaper;
};

struct ToolRunGroupAccess {
    static bool ending(const ToolRunGroup *group) { return group && group->d->ending; }
};

ToolRunGroup::ToolRunGroup() : d(new Private) {}

ToolRunGroup::~ToolRunGroup() {
    if (d->reaper.joinable())
        d->reaper.join();
    delete d;
}

void ToolRunGroup::endRuns(int graceMs) {
    Registry &r = registry();
    std::thread previous;
    {
        QMutexLocker locker(&r.mutex);
        d->ending = true;
        for (auto it = r.running.begin(); it != r.running.end(); ++it) {
            if (it->group == this) {
                it->endedByUs = true;
                askToEnd(it.key(), it.value());
            }
        }
        if (d->reaping)
            return; // the reaper already on its way kills what is left
        d->reaping = true;
        previous = std::move(d->reaper);
    }
    if (previous.joinable())
        previous.join();
    // The reaper sleeps until the group's tools have ended or the grace is over, then kills
    // what still runs.
    d->reaper = std::thread([this, graceMs] {
        Registry &reg = registry();
        QDeadlineTimer deadline(graceMs);
        QMutexLocker locker(&reg.mutex);
        auto members = [&] {
            int n = 0;
            for (auto it = reg.running.cbegin(); it != reg.running.cend(); ++it)
                n += it->group == this ? 1 : 0;
            return n;
        };
        while (members() > 0 && !deadline.hasExpired())
            reg.changed.wait(&reg.mutex, deadline);
        for (auto it = reg.running.begin(); it != reg.running.end(); ++it) {
            if (it->group == this) {
                it->endedByUs = true;
                endProcess(it.key(), it.value());
            }
        }
        d->reaping = false;
    });
}

void ToolRunGroup::reopen() {
    if (d->reaper.joinable())
        d->reaper.join();
    QMutexLocker locker(&registry().mutex);
    d->ending = false;
}

bool ToolRunGroup::ending() const {
    QMutexLocker locker(&registry().mutex);
    return d->ending;
}

int ToolRunGroup::runningCount() const {
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    int n = 0;
    for (auto it = r.running.cbegin(); it != r.running.cend(); ++it)
        n += it->group == this ? 1 : 0;
    return n;
}

void toolProcesses::endAll() {
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    for (auto it = r.running.begin(); it != r.running.end(); ++it) {
        it->endedByUs = true;
        endProcess(it.key(), it.value());
    }
}

void toolProcesses::shutDown() {
    {
        QMutexLocker locker(&registry().mutex);
        registry().shuttingDown = true;
    }
    endAll();
}

void toolProcesses::reset() {
    QMutexLocker locker(&registry().mutex);
    registry().shuttingDown = false;
}

int toolProcesses::runningCount() {
    QMutexLocker locker(&registry().mutex);
    return static_cast<int>(registry().running.size());
}

qint64 toolProcesses::silenceLimit() {
    qint64 ms = g_silenceLimitMs.load();
    if (ms > 0)
        return ms;
    bool ok = false;
    const double seconds = qEnvironmentVariable("YANZHOU_TOOL_SILENCE_SECONDS").toDouble(&ok);
    ms = ok && seconds > 0 ? qint64(seconds * 1000) : kDefaultSilenceLimitMs;
    g_silenceLimitMs.store(ms);
    return ms;
}

void toolProcesses::setSilenceLimit(qint64 ms) {
    g_silenceLimitMs.store(ms > 0 ? ms : 0);
}

// ---------------------------------------------------------------------------------------
// Running

ToolResult runTool(const QString &program, const ArgLine &args, const OutputHandler &handler,
                   QString *output) {
    return runTool(program, args, handler, output, nullptr);
}

namespace {
ToolResult runToolImpl(const QString &program, const ArgLine &args, const OutputHandler &handler,
                       QString *output, ToolRunGroup *group, bool markChunks);
} // namespace

ToolResult runTool(const QString &program, const ArgLine &args, const OutputHandler &handler, QString *output,
                   ToolRunGroup *group) {
    return runToolImpl(program, args, handler, output, group, true);
}

ToolResult runToolJoined(const QString &program, const ArgLine &args, const OutputHandler &handler,
                         QString *output, ToolRunGroup *group) {
    return runToolImpl(program, args, handler, output, group, false);
}

namespace {

ToolResult runToolImpl(const QString &program, const ArgLine &args, const OutputHandler &handler,
                       QString *output, ToolRunGroup *group, bool markChunks) {
    if (output)
        output->clear();
    ToolResult result;
    if (!QFileInfo::exists(program)) {
        const QString missing = status::missingTool(program);
        if (handler)
            handler({missing, QString()});
        if (output)
            *output = missing;
        result.end = ToolResult::End::Missing;
        return result;
    }

    Registry &r = registry();
    {
        QMutexLocker locker(&r.mutex);
        if (r.shuttingDown || ToolRunGroupAccess::ending(group)) {
            result.end = ToolResult::End::Killed;
            return result;
        }
    }

    QProcess process;
    // Absolute, because the process starts in the program's folder and a relative path
    // would then point elsewhere.
    process.setProgram(QFileInfo(program).absoluteFilePath());
    process.setArguments(args.tokens());
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // ffmpeg reads commands from standard input; with nothing there it cannot stall on it.
    process.setStandardInputFile(QProcess::nullDevice());
#ifndef Q_OS_WIN
    // A group of its own: a Ctrl+C in the terminal reaches this program only, which decides
    // whether the running tool finishes or ends (the tool would otherwise quit half-way).
    // The group also keeps a hang-up from reaching the tool, so on Linux the tool is bound to
    // this program's life instead: whatever ends the program (a kill, a crash) ends the tool.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have ended before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
#else
        Q_UNUSED(parent)
#endif
    });
#endif
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.end = ToolResult::End::FailedToStart;
        return result;
    }
    const qint64 pid = process.processId();
    {
        QMutexLocker locker(&r.mutex);
        Tracked &t = r.running.insert(pid, track(pid)).value();
        t.group = group;
        if (r.shuttingDown || ToolRunGroupAccess::ending(group)) {
            t.endedByUs = true;
            endProcess(pid, t);
        }
    }

    OutputScanner scanner;
    QString text;
    ToolReport report;
    auto deliver = [&] {
        if (handler)
            handler(report);
        if (output) {
            *output += text;
            if (markChunks)
                *output += QStringLiteral("\r\n");
        }
    };
    auto drain = [&] {
        while (process.bytesAvailable() > 0) {
            if (scanner.feed(process.read(1023), &text, &report))
                deliver();
        }
    };
    // Blocks on the pipe until output arrives or the process ends. A tool that prints nothing
    // for the silence limit makes no progress (ffmpeg prints its progress twice a second):
    // it is blocked, on a pipe or a device, and is ended as failed.
    const qint64 silenceLimit = toolProcesses::silenceLimit();
    QDeadlineTimer quiet(silenceLimit);
    bool stalled = false;
    while (true) {
        if (process.waitForReadyRead(int(qMin<qint64>(quiet.remainingTime(), 24 * 3600 * 1000)))) {
            drain();
            quiet.setRemainingTime(silenceLimit);
            continue;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        // The output channel may be closed while the tool still runs: wait for its end then.
        if (!quiet.hasExpired() &&
            process.waitForFinished(int(qMin<qint64>(quiet.remainingTime(), 24 * 3600 * 1000))))
            break;
        if (quiet.hasExpired()) {
            stalled = true;
            QMutexLocker locker(&r.mutex);
            endProcess(pid, r.running.value(pid));
            break;
        }
    }
    process.waitForFinished(-1);
    drain();
    if (scanner.finish(&text, &report))
        deliver();

    bool endedByUs = false;
    {
        QMutexLocker locker(&r.mutex);
        Tracked t = r.running.take(pid);
        endedByUs = t.endedByUs;
        release(t);
        r.changed.wakeAll();
    }
    // Ended by us only when our signal is what ended it; a tool that had just finished by
    // itself keeps its own result. A tool asked to finish exits by itself, but not with success.
    if (stalled && !endedByUs)
        result.end = ToolResult::End::Stalled;
    else if (endedByUs && (process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0))
        result.end = ToolResult::End::Killed;
    else if (process.exitStatus() == QProcess::CrashExit)
        result.end = ToolResult::End::Crashed;
    else
        result.end = ToolResult::End::Exited;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace

ToolResult runTool(const QString &program, const QString &argumentLine, const OutputHandler &handler,
                   QString *output) {
    return runTool(program, ArgLine::fromText(argumentLine), handler, output);
}

} // namespace yz
