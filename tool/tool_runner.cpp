#include "tool/tool_runner.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QWaitCondition>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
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

// A tracked tool process, the leader of a process group of its own (its pid is the group's
// id). On Linux the leader is also held by a pidfd, so a signal meant for it alone can never
// reach another program's process that happens to get the same pid after the tool has ended.
struct Tracked {
    bool endedByUs = false;
    int pidfd = -1;
    bool byPid = false; // no pidfd available (old kernel): fall back to the pid
    ToolRunGroup *group = nullptr;
};

struct Registry {
    QMutex mutex;
    QWaitCondition changed;         // a tracked process has ended, or a group was resumed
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

#ifndef Q_OS_WIN
// Sends the signal to the tool's whole process group: a wrapper script and the ffmpeg it
// started both get it. The group's id stays taken while any of its processes lives, so it
// names no other program's group as long as something of the tool is left to signal. Falls
// back to the leader alone when the group is not there (the start failed before it was made).
void signalGroup(qint64 pid, const Tracked &t, int signal) {
    if (::kill(-static_cast<pid_t>(pid), signal) == 0)
        return;
#if defined(Q_OS_LINUX) && defined(SYS_pidfd_send_signal)
    if (t.pidfd >= 0) {
        ::syscall(SYS_pidfd_send_signal, t.pidfd, signal, nullptr, 0);
        return;
    }
#endif
    if (t.byPid)
        ::kill(static_cast<pid_t>(pid), signal);
}
#endif

void endProcess(qint64 pid, const Tracked &t) {
#ifdef Q_OS_WIN
    Q_UNUSED(t)
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        TerminateProcess(h, 1);
        CloseHandle(h);
    }
#else
    signalGroup(pid, t, SIGKILL);
#endif
}

// Asks a tool to finish: ffmpeg takes SIGTERM as "stop now", closes its output file and
// exits, so what it wrote stays readable. A suspended tool is let go on, or it would never
// see the request.
void askToEnd(qint64 pid, const Tracked &t) {
#ifdef Q_OS_WIN
    endProcess(pid, t);
#else
    signalGroup(pid, t, SIGTERM);
    signalGroup(pid, t, SIGCONT);
#endif
}

// How long a tool may print nothing before the watchdog ends it; 0 until first asked.
std::atomic<qint64> g_silenceLimitMs{0};

// ---------------------------------------------------------------------------------------
// The guardian: a process of its own that outlives the program by a moment. It holds one end
// of a socket whose other end only this program holds; each tool announces its group there
// before it runs, and the runner says when the group is gone. When the socket closes, the
// program has ended, however it ended (a SIGKILL gives it no chance to end its tools): the
// guardian then kills every group still announced and goes.

#ifndef Q_OS_WIN

// The groups the guardian follows, in its own copy of this memory: it runs after fork()
// without allocating, locking or anything else a forked copy of a threaded program may not do.
constexpr int kGuardedMax = 4096;
pid_t g_guarded[kGuardedMax];
int g_guardFd = -1; // the program's end; -1 when there is no guardian

[[noreturn]] void guardianMain(int fd) {
    // Out of the program's session and process group, so that the signals meant for the
    // program (a Ctrl+C, a kill of its group, a closed terminal) do not end the guardian first.
    ::setsid();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int signo :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGUSR1, SIGUSR2})
        ::sigaction(signo, &ignore, nullptr);
    // Nothing of the program stays open here, so a reader of its output sees the end with it.
    ::dup2(fd, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (int other = 3; other < 1024; ++other)
        ::close(other);
    int count = 0;
    char buffer[sizeof(qint32) * 256];
    size_t held = 0;
    for (;;) {
        const ssize_t n = ::read(0, buffer + held, sizeof buffer - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        held += static_cast<size_t>(n);
        size_t at = 0;
        for (; at + sizeof(qint32) <= held; at += sizeof(qint32)) {
            qint32 record;
            std::memcpy(&record, buffer + at, sizeof record);
            if (record > 0) {
                if (count < kGuardedMax)
                    g_guarded[count++] = record;
            } else {
                for (int i = 0; i < count; ++i) {
                    if (g_guarded[i] == -record) {
                        g_guarded[i] = g_guarded[--count];
                        break;
                    }
                }
            }
        }
        std::memmove(buffer, buffer + at, held - at);
        held -= at;
    }
    for (int i = 0; i < count; ++i)
        ::kill(-g_guarded[i], SIGKILL);
    ::_exit(0);
}

// Starts the guardian once; the registry's mutex is held.
void startGuardian() {
    static bool tried = false;
    if (std::exchange(tried, true))
        return;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        guardianMain(fds[1]);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return;
    }
    g_guardFd = fds[0];
}

// Async-signal-safe: the tool's child side announces its group with it before it runs.
void tellGuardian(int fd, qint32 record) {
    if (fd >= 0) [[maybe_unused]]
        const ssize_t n = ::send(fd, &record, sizeof record, MSG_NOSIGNAL | MSG_DONTWAIT);
}

#endif

} // namespace

// ---------------------------------------------------------------------------------------
// Run groups

struct ToolRunGroup::Private {
    bool ending = false;  // guarded by the registry's mutex, as everything below
    bool reaping = false; // a reaper waits for the group's tools to end
    bool paused = false;
    QElapsedTimer resumed; // since the last resume: the watchdog counts no paused time
    std::thread reaper;
};

struct ToolRunGroupAccess {
    static bool ending(const ToolRunGroup *group) { return group && group->d->ending; }
    static bool paused(const ToolRunGroup *group) { return group && group->d->paused; }
    // Milliseconds since the group was last resumed; -1 when it never was.
    static qint64 sinceResume(const ToolRunGroup *group) {
        return group && group->d->resumed.isValid() ? group->d->resumed.elapsed() : -1;
    }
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
        d->paused = false;
        for (auto it = r.running.begin(); it != r.running.end(); ++it) {
            if (it->group == this) {
                it->endedByUs = true;
                askToEnd(it.key(), it.value());
            }
        }
        // Runs held back by a pause start no more.
        r.changed.wakeAll();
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
    d->paused = false;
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

bool ToolRunGroup::canPause() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

void ToolRunGroup::pause() {
#ifndef Q_OS_WIN
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    if (d->paused || d->ending)
        return;
    d->paused = true;
    for (auto it = r.running.cbegin(); it != r.running.cend(); ++it) {
        if (it->group == this)
            signalGroup(it.key(), it.value(), SIGSTOP);
    }
#endif
}

void ToolRunGroup::resume() {
#ifndef Q_OS_WIN
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    if (!d->paused)
        return;
    d->paused = false;
    d->resumed.start();
    for (auto it = r.running.cbegin(); it != r.running.cend(); ++it) {
        if (it->group == this)
            signalGroup(it.key(), it.value(), SIGCONT);
    }
    r.changed.wakeAll();
#endif
}

bool ToolRunGroup::paused() const {
    QMutexLocker locker(&registry().mutex);
    return d->paused;
}

void toolProcesses::endAll() {
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    for (auto it = r.running.begin(); it != r.running.end(); ++it) {
        it->endedByUs = true;
        endProcess(it.key(), it.value());
    }
    r.changed.wakeAll();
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
    [[maybe_unused]] int guardFd = -1;
    {
        QMutexLocker locker(&r.mutex);
        // A paused job starts no new tool until it goes on (or ends).
        while (ToolRunGroupAccess::paused(group) && !r.shuttingDown && !ToolRunGroupAccess::ending(group))
            r.changed.wait(&r.mutex);
        if (r.shuttingDown || ToolRunGroupAccess::ending(group)) {
            result.end = ToolResult::End::Killed;
            return result;
        }
#ifndef Q_OS_WIN
        startGuardian();
        guardFd = g_guardFd;
#endif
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
    // whether the running tool finishes or ends (the tool would otherwise quit half-way), and
    // the program's signals reach the tool with every process it starts. The group also keeps
    // a hang-up from reaching the tool, so the tool is bound to this program's life instead:
    // the guardian learns of the group before the tool runs, and on Linux the tool itself
    // dies with the program at once.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, guardFd] {
        ::setpgid(0, 0);
        tellGuardian(guardFd, static_cast<qint32>(::getpid()));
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
#ifndef Q_OS_WIN
        else if (ToolRunGroupAccess::paused(group)) {
            // Paused while it was being started.
            signalGroup(pid, t, SIGSTOP);
        }
#endif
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
    // it is blocked, on a pipe or a device, and is ended as failed. Time spent paused is no
    // silence: the limit starts again when the job goes on.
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
            QMutexLocker locker(&r.mutex);
            if (ToolRunGroupAccess::paused(group)) {
                quiet.setRemainingTime(silenceLimit);
                continue;
            }
            if (const qint64 since = ToolRunGroupAccess::sinceResume(group);
                since >= 0 && since < silenceLimit) {
                quiet.setRemainingTime(silenceLimit - since);
                continue;
            }
            stalled = true;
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
#ifndef Q_OS_WIN
        // Nothing the tool started outlives its run: a wrapper's ffmpeg that a stop's signal
        // left finishing, or a child it left behind, ends with it.
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
        tellGuardian(g_guardFd, -static_cast<qint32>(pid));
#endif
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
