#include "cli/commands.h"

#include "cli/console.h"
#include "cli/job_session.h"
#include "jobs/convert/convert_job.h"
#include "jobs/frame/start_checks.h"
#include "lists/folder_scan.h"
#include "lists/video_list.h"
#include "tool/media_probe.h"
#include "tool/path_helpers.h"
#include "tool/progress_monitor.h"
#include "tool/run_directory.h"
#include "tool/tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace yz::cli {

QStringList collectVideos(const QStringList &paths, Console &console) {
    QStringList videos;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        if (!info.isDir()) {
            videos.append(absolute);
            continue;
        }
        const QStringList found = findVideoFiles(absolute);
        if (found.isEmpty())
            console.printMessage(QStringLiteral("yanzhou-cli: no video files in %1").arg(absolute));
        videos += found;
    }
    return videos;
}

int runConvert(const Command &command) {
    Console console;
    const ConvertOptions &options = command.options;
    if (!provideTool(console) && !options.dryRun)
        return 1;

    VideoList list(ListKind::Convert);
    list.appendVideos(collectVideos(command.paths, console));
    const int items = list.itemCount();
    if (items == 0) {
        console.printMessage(QStringLiteral("yanzhou-cli: nothing to convert"));
        return 1;
    }

    ConvertOptions runOptions = options;
    if (!runOptions.beside)
        runOptions.folder = QDir::cleanPath(QFileInfo(runOptions.folder).absoluteFilePath());
    if (const QString problem = convertStartProblem(runOptions); !problem.isEmpty())
        return startRefused(console, problem);

    ConvertJob job(&list);
    JobSession session;
    session.items = items;
    session.dryRun = options.dryRun;
    session.leftOut = QStringLiteral("videos not converted");
    session.progressName = [](const QString &source, const QString &) { return fileTitle(source, true); };
    session.start = [&] { return job.start(runOptions); };
    return exitStatusOf(runJobOnConsole(job, console, session), session, console);
}

int runInfo(const Command &command) {
    Console console;
    if (!provideTool(console))
        return 1;
    const QStringList videos = collectVideos(command.paths, console);
    if (videos.isEmpty())
        return 1;
    bool allRead = true;
    for (const QString &path : videos) {
        const MediaInfo info = readMediaInfo(probeOutput(path, toolPath()));
        const QString &duration = info.duration;
        const QSize size = info.frameSize;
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
