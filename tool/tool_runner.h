#pragma once

#include "tool/arg_line.h"
#include "tool/output_scanner.h"

#include <QString>

#include <functional>

namespace yz {

/// Called once per non-empty chunk of output, on the thread that runs the tool.
using OutputHandler = std::function<void(const ToolReport &)>;

/// How a tool run ended.
struct ToolResult {
    enum class End {
        Exited,        ///< the tool ended by itself; see exitCode
        Crashed,       ///< the tool died of a signal or an exception
        Killed,        ///< the program ended it (at exit, or a forced stop)
        FailedToStart, ///< the file exists but could not be run
        Missing,       ///< no file at the program path
        Stalled,       ///< the tool printed nothing for the silence limit and was ended
    };
    End end = End::FailedToStart;
    int exitCode = -1;

    bool succeeded() const { return end == End::Exited && exitCode == 0; }
};

/// The tool runs of one job, so that the job can end its own runs and no other program's
/// or job's. Runs join a group by being started with it (runTool's last argument).
class ToolRunGroup final {
public:
    ToolRunGroup();
    /// Waits for a pending forced end (endRuns) to be carried out.
    ~ToolRunGroup();
    ToolRunGroup(const ToolRunGroup &) = delete;
    ToolRunGroup &operator=(const ToolRunGroup &) = delete;

    /// Asks every running tool of the group to finish now (on POSIX a SIGTERM, on which
    /// ffmpeg stops reading and closes its output file properly), and kills those still
    /// running after `graceMs`. From now on no run of the group starts (runTool returns
    /// Killed at once) until reopen(). Ends a pause.
    void endRuns(int graceMs = 3000);
    /// Lets runs start again (a new run of the job), not paused.
    void reopen();
    bool ending() const;
    /// Number of the group's tools still running.
    int runningCount() const;

    /// Whether the system lets a running tool be suspended (POSIX job control).
    static bool canPause();
    /// Suspends every running tool of the group (each with the processes it started) and
    /// holds back the group's next runs until resume(). The silence watchdog does not count
    /// the time a run spends paused. No effect where canPause() is false.
    void pause();
    /// Lets the group's tools go on where they were suspended.
    void resume();
    bool paused() const;

private:
    friend struct ToolRunGroupAccess;
    struct Private;
    Private *d;
};

/// Runs the program once with the arguments, blocking until it has ended and its output
/// has been read to the end. Standard output and error arrive merged; the working folder
/// is the program's folder. The handler (if any) sees every non-empty chunk right after
/// its read; output (if given) receives every chunk followed by "\r\n", or the missing-tool
/// status when the program file does not exist.
ToolResult runTool(const QString &program, const ArgLine &args, const OutputHandler &handler = {},
                   QString *output = nullptr);
/// The same as a run of `group` (see ToolRunGroup).
ToolResult runTool(const QString &program, const ArgLine &args, const OutputHandler &handler, QString *output,
                   ToolRunGroup *group);
/// The same, collecting the output exactly as the tool printed it (line ends normalised,
/// nothing added between reads), so that a text the reads cut in two is whole again. For
/// runs whose output is read afterwards (probes, the jobs' runs).
ToolResult runToolJoined(const QString &program, const ArgLine &args, const OutputHandler &handler,
                         QString *output, ToolRunGroup *group = nullptr);
/// The same with a command line given as text (split by the Windows rules).
ToolResult runTool(const QString &program, const QString &argumentLine, const OutputHandler &handler = {},
                   QString *output = nullptr);

/// Every tool process the program starts is tracked here, so that the program can end
/// exactly those and no process of another program. A tool runs as the leader of a process
/// group of its own; every signal the program sends it (a stop, a pause, the watchdog, the
/// program's exit) goes to that whole group, so a tool that is a wrapper script starting
/// ffmpeg as its child ends, pauses and goes on with its child. On POSIX systems a small
/// guardian process also follows the groups, and kills those still running when the program
/// itself ends in any way, a SIGKILL included.
namespace toolProcesses {
/// Ends every tracked process now, without waiting.
void endAll();
/// Ends every tracked process and refuses to start new ones from now on (program exit).
void shutDown();
/// Allows starts again after shutDown() (tests).
void reset();
/// Number of tracked processes still running.
int runningCount();
/// The watchdog of every tool run: a tool that prints nothing for this long (milliseconds)
/// is ended and its run reads Stalled. Ten minutes unless YANZHOU_TOOL_SILENCE_SECONDS or
/// setSilenceLimit() says otherwise; ffmpeg prints its progress twice a second, so a working
/// encode never comes near it.
qint64 silenceLimit();
/// Sets the silence limit (0 goes back to the environment's or the default).
void setSilenceLimit(qint64 ms);
inline constexpr qint64 kDefaultSilenceLimitMs = 10 * 60 * 1000;
} // namespace toolProcesses

} // namespace yz
