/*
 * Shared steps of the command-line commands, plus the convert and info commands built from them.
 * They collect videos from given paths and folders, narrow the list to what an earlier run did not
 * make, then to this task's shard, and copy the batch flags into a JobSession. Callers must call
 * takeWhatWasNotMade before takeShard, so the shard is cut from the videos still to make. A
 * command stops when either step leaves nothing.
 */
#include "cli/commands.h"

#include "cli/console.h"
#include "cli/job_session.h"
#include "jobs/convert/convert_checks.h"
#include "jobs/convert/convert_job.h"
#include "lists/folder_scan.h"
#include "lists/shard.h"
#include "lists/video_list.h"
#include "tool/path_helpers.h"
#include "tool/progress_monitor.h"
#include "tool/run_directory.h"
#include "tool/stream_probe.h"
#include "tool/tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace yz::cli {

QStringList collectVideos(const QStringList &paths, Console &console, const QString &outputFolder) {
    QStringList videos;
    for (const QString &path : paths) {
        if (path.isEmpty()) {
            // Kept, so that its item ends as a file that is not there: a script that passed an
            // empty variable learns it from the line and the exit status.
            console.printMessage(QStringLiteral("yanzhou-cli: an empty PATH names no file"));
            videos.append(path);
            continue;
        }
        const QFileInfo info(path);
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        // Anything that is not a folder is kept as an absolute path, even when it doesn't exist,
        // so its item fails with a reason.
        if (!info.isDir()) {
            videos.append(absolute);
            continue;
        }
        ScanTally tally;
        // Folders are scanned for video files, with the output folder passed along; the tally
        // counts files left out by their extension.
        const QStringList found = findVideoFiles(absolute, nullptr, outputFolder, &tally);
        if (found.isEmpty())
            console.printMessage(QStringLiteral("yanzhou-cli: no video files in %1").arg(absolute));
        if (tally.skipped > 0)
            console.printMessage(
                QStringLiteral("yanzhou-cli: skipped %1 %2 in %3 (not a video by its extension)")
                    .arg(tally.skipped)
                    .arg(tally.skipped == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                    .arg(absolute));
        // A folder's videos follow the earlier paths in the order the scan returns them.
        videos += found;
    }
    return videos;
}

void reportEmptyShard(const BatchFlags &batch, qsizetype all, const QString &itemWords, Console &console) {
    // Without a resolved shard the message uses a default Shard's numbers.
    const Shard shard = batch.resolved.value_or(Shard());
    console.printMessage(QStringLiteral("yanzhou-cli: share %1/%2 of %3 %4 is empty; nothing to do")
                             .arg(shard.index)
                             .arg(shard.count)
                             .arg(all)
                             .arg(itemWords));
    if (batch.json) {
        // The empty share still ends with its summary, so every task's results read alike.
        JobSession session;
        applyBatchFlags(session, batch);
        // A started tally with nothing counted gives the summary of an empty run.
        JobTally tally;
        tally.started = true;
        exitStatusOf(tally, session, console);
    }
}

bool takeShard(QStringList &videos, const BatchFlags &batch, Console &console) {
    if (!batch.resolved)
        return true;
    // The count before sharding is kept so the message can say how many the whole run had.
    const qsizetype all = videos.size();
    videos = shardPaths(videos, *batch.resolved);
    if (!videos.isEmpty())
        return true;
    reportEmptyShard(batch, all, QStringLiteral("videos"), console);
    return false;
}

bool takeWhatWasNotMade(QStringList &videos, const BatchFlags &batch, Console &console) {
    if (batch.retryFailed.isEmpty())
        return true;
    // When no videos were given, the message can't say how many were made and uses the general
    // wording.
    const qsizetype given = videos.size();
    keepWhatWasNotMade(videos, batch);
    if (!videos.isEmpty())
        return true;
    console.printMessage(
        given > 0 ? QStringLiteral("yanzhou-cli: the earlier run made all %1; nothing to do").arg(given)
                  : QStringLiteral("yanzhou-cli: the earlier run made everything; nothing to do"));
    return false;
}

void applyBatchFlags(JobSession &session, const BatchFlags &batch) {
    session.json = batch.json;
    // The shard is shown as "INDEX/COUNT" only when one was resolved.
    if (batch.resolved)
        session.shard = QStringLiteral("%1/%2").arg(batch.resolved->index).arg(batch.resolved->count);
}

int runConvert(const Command &command) {
    Console console;
    const ConvertOptions &options = command.options;
    if (!provideTool(console) && !options.dryRun)
        return 1;

    // With beside set no output folder is passed to the scan.
    QStringList videos = collectVideos(command.paths, console, options.beside ? QString() : options.folder);
    if (!takeWhatWasNotMade(videos, command.batch, console))
        return 0;
    if (videos.isEmpty()) {
        console.printMessage(QStringLiteral("yanzhou-cli: nothing to convert"));
        return 1;
    }
    if (!takeShard(videos, command.batch, console))
        return 0;
    VideoList list(ListKind::Convert);
    list.appendVideos(videos);
    const int items = list.itemCount();

    // A copy whose folder is made absolute, unless outputs go beside the sources; the start check
    // and the job both use this copy.
    ConvertOptions runOptions = options;
    if (!runOptions.beside)
        runOptions.folder = QDir::cleanPath(QFileInfo(runOptions.folder).absoluteFilePath());
    if (const QString problem = convertStartProblem(runOptions); !problem.isEmpty())
        return startRefused(console, problem);

    ConvertJob job(&list);
    JobSession session;
    session.items = items;
    session.dryRun = options.dryRun;
    applyBatchFlags(session, command.batch);
    session.leftOut = QStringLiteral("videos not converted");
    session.progressName = [](const QString &source, const QString &) { return fileTitle(source, true); };
    session.start = [&] { return job.start(runOptions); };
    return exitStatusOf(runJobOnConsole(job, console, session), session, console);
}

int runInfo(const Command &command) {
    Console console;
    if (!provideTool(console))
        return 1;
    // collectVideos is called without an output folder here.
    const QStringList videos = collectVideos(command.paths, console);
    if (videos.isEmpty())
        return 1;
    bool allRead = true;
    for (const QString &path : videos) {
        // The size a player shows (a phone's rotation and the pixels' shape applied) and the
        // duration with its fraction.
        const MediaFacts facts = probeStreams(path, toolPath());
        const QString duration = clockWithFraction(facts.duration);
        const QSize size = facts.shownSize();
        // A video whose duration can't be read still prints its line, but the exit status becomes
        // 1.
        if (duration.isEmpty())
            allRead = false;
        console.printLine(QStringLiteral("duration=%1 size=%2x%3 path=%4")
                              .arg(duration)
                              .arg(size.width())
                              .arg(size.height())
                              .arg(path));
    }
    return allRead ? 0 : 1;
}

} // namespace yz::cli
