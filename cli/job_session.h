#pragma once

#include <QString>

#include <functional>

namespace yz {
class BatchJob;
}

namespace yz::cli {

class Console;

/// Makes sure the tool stands at toolPath(); says clearly what is missing when it cannot.
bool provideTool(Console &console);

/// Says what is wrong with the command line and how to get help; returns the exit status 2.
int usageError(Console &console, const QString &message);

/// Says why a run cannot start (a failed check before the first tool run); returns the exit
/// status 1.
int startRefused(Console &console, const QString &problem);

/// How a job's run went on the console.
struct JobTally {
    bool started = false;
    int ended = 0;       ///< items that reported an end
    int succeeded = 0;   ///< of those, the ones that wrote their output (or had it already)
    int skipped = 0;     ///< of those, the ones whose output was already made
    int stopped = 0;     ///< the ones a forced stop cut off
    int notStarted = 0;  ///< the ones a stop never reached
    int sourcesKept = 0; ///< made, but their source, to be deleted, was kept
    double seconds = 0;  ///< wall-clock seconds of the run
    int failed() const { return ended - succeeded - stopped - notStarted; }
};

/// The end of a run in one line: "完成 N 个，失败 M 个，已停止 K 个", with "，未开始 L 个" when a
/// stop left items out and "，原视频未删除 S 个" when sources to be deleted were kept.
QString summaryLine(const JobTally &tally);

/// What the console shows of one job's run.
struct JobSession {
    /// Items the run announces (for the progress bar).
    int items = 0;
    bool dryRun = false;
    /// "video" or "pair", in the message about the first Ctrl+C.
    QString itemWord = QStringLiteral("video");
    /// How the message after a stop names the items left out ("videos not made").
    QString leftOut = QStringLiteral("videos not made");
    /// The name the progress bar shows for an item.
    std::function<QString(const QString &source, const QString &target)> progressName;
    /// One JSON object per item (and a summary at the end) instead of the text lines.
    bool json = false;
    /// The share this run makes ("I/N"), for the summary; empty for the whole run.
    QString shard;
    /// Starts the job; returns whether it started.
    std::function<bool()> start;
};

/// One result line: "STATUS<TAB>OUTPUT<TAB>SOURCE<TAB>REASON", "-" for no output, the reason
/// empty when there is none; "<TAB>STREAMS" follows when `streams` is given.
QString resultLine(const QString &status, const QString &output, const QString &source, const QString &reason,
                   const QString &streams = QString());

/// Runs a job the way every command does: progress on standard error, one line per item
/// (resultLine()) and, in a dry run, one line per ffmpeg
/// command on standard output. The first Ctrl+C lets the current item finish and starts no
/// other; a second (or a request to end) ends the job's tool at once. Runs the event loop
/// until the job has ended. With `json`, every line is a JSON object instead.
JobTally runJobOnConsole(BatchJob &job, Console &console, const JobSession &session);

/// The exit status of a run: 0 when every item was made (or, in a dry run, listed), 1
/// otherwise; prints the summary line and says how many were left out after a stop. With
/// `json`, prints the summary object.
int exitStatusOf(const JobTally &tally, const JobSession &session, Console &console);

} // namespace yz::cli
