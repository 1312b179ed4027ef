/*
 * Holds what the commands share: finding ffmpeg, the error exits, and running a BatchJob under the
 * event loop while the Console reports it. runJobOnConsole ties the job's signals to console
 * output and to a JobTally on its stack, sets up Ctrl+C and Ctrl+Z handling, starts the job
 * through session.start and blocks in QCoreApplication::exec until the job's finished signal ends
 * the loop. exitStatusOf then turns that tally into the summary and the exit status.
 */
#include "cli/job_session.h"

#include "cli/console.h"
#include "cli/interrupts.h"
#include "jobs/frame/batch_job.h"
#include "tool/language.h"
#include "tool/run_directory.h"

#include "jobs/frame/finished_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace yz::cli {

bool provideTool(Console &console) {
    // The message is printed only when this fails; callers stop unless the run only lists
    // commands.
    if (linkToolFromSystemPath())
        return true;
    console.printMessage(QStringLiteral("yanzhou-cli: ffmpeg not found: there is no program at %1 and no "
                                        "ffmpeg on the PATH. Install ffmpeg (for instance \"apt install "
                                        "ffmpeg\") or put it at that path.")
                             .arg(QDir::toNativeSeparators(toolPath())));
    return false;
}

int usageError(Console &console, const QString &message) {
    console.printMessage(QStringLiteral("yanzhou-cli: ") + message +
                         QStringLiteral("\nTry \"yanzhou-cli --help\"."));
    // Status 2 marks a usage error, apart from the 1 of a refused or failed run.
    return 2;
}

int startRefused(Console &console, const QString &problem) {
    console.printMessage(QStringLiteral("yanzhou-cli: cannot start: ") + problem);
    return 1;
}

QString resultLine(const QString &status, const QString &output, const QString &source, const QString &reason,
                   const QString &streams) {
    // The reason is free text (the tool's own words at worst): no tab or line end may split the line.
    const auto field = [](QString text) {
        return text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    };
    // An empty output shows as "-" so every line keeps its columns; the fifth field comes only
    // with non-empty streams, giving four or five tab-separated fields.
    QString line = status + u'\t' + (output.isEmpty() ? QStringLiteral("-") : output) + u'\t' + source +
                   u'\t' + field(reason);
    if (!streams.isEmpty())
        line += u'\t' + field(streams);
    return line;
}

namespace {

QString jsonLine(const QJsonObject &object) {
    // Compact keeps each object on one line, so a reader can take one JSON value per line.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

JobTally runJobOnConsole(BatchJob &job, Console &console, const JobSession &session) {
    JobTally tally;
    // Every lambda captures console, session and tally by reference and has &job as context; the
    // disconnects at the end keep them from running after this function returns.
    QObject::connect(job.monitor(), &ProgressMonitor::percentChanged, &job,
                     [&](int percent) { console.setPercent(percent); });
    QObject::connect(job.monitor(), &ProgressMonitor::timeLeftChanged, &job,
                     [&](int seconds) { console.setTimeLeft(seconds); });
    QObject::connect(
        &job, &BatchJob::itemStarted, &job, [&](int item, const QString &source, const QString &target) {
            if (!session.dryRun)
                console.startItem(item + 1, session.items,
                                  session.progressName ? session.progressName(source, target) : source);
        });
    QObject::connect(
        &job, &BatchJob::commandPlanned, &job, [&](int item, const QString &program, const QString &line) {
            const QString command = QDir::toNativeSeparators(program) + line;
            if (session.json)
                console.printLine(
                    jsonLine({{QStringLiteral("item"), item + 1}, {QStringLiteral("command"), command}}));
            else
                console.printLine(command);
        });
    QObject::connect(
        &job, &BatchJob::itemFinished, &job,
        [&](int item, const QString &status, const QString &output, const QString &source,
            const ItemDetail &detail) {
            // Non-empty output counts as success (skipped items included), else Stopped or
            // NotStarted; every other end becomes a failure through JobTally::failed(), ended
            // minus the other three.
            ++tally.ended;
            if (!output.isEmpty())
                ++tally.succeeded;
            else if (status == frameStatus::Stopped)
                ++tally.stopped;
            else if (status == frameStatus::NotStarted)
                ++tally.notStarted;
            if (detail.sourceKept)
                ++tally.sourcesKept;
            const bool skipped = status == finishedStatus::Skipped;
            // Skipped items have output, so they also count as succeeded; exitStatusOf takes them
            // off again for "made".
            if (skipped)
                ++tally.skipped;
            // A dry run lists the commands; only a problem or a passed item gets a
            // result line.
            if (session.dryRun && !output.isEmpty() && !skipped)
                return;
            if (session.json) {
                console.printLine(jsonLine({
                    {QStringLiteral("item"), item + 1},
                    {QStringLiteral("source"), source},
                    {QStringLiteral("output"), output.isEmpty() ? QJsonValue() : QJsonValue(output)},
                    {QStringLiteral("status"), status},
                    {QStringLiteral("reason"), detail.reason},
                    {QStringLiteral("seconds"), qRound(detail.seconds * 1000) / 1000.0},
                    {QStringLiteral("streams"), detail.streams},
                }));
                return;
            }
            // The JSON keeps the statuses as the jobs write them; the tab lines show them in the
            // language of --lang (Chinese by default), with what was done to the streams last when
            // something was encoded or left out.
            const QString streams = detail.streams.contains(QStringLiteral("重新编码")) ||
                                            detail.streams.contains(QStringLiteral("容器放不下")) ||
                                            detail.streams.contains(QStringLiteral("没有视频画面"))
                                        ? detail.streams
                                        : QString();
            console.printLine(resultLine(displayStatus(status), output, source, displayReason(detail.reason),
                                         displayReason(streams)));
        });
    QObject::connect(&job, &BatchJob::finished, &job, [&] {
        // The bar goes before the loop ends, and exit(0) lets exec below return.
        console.clearProgress();
        QCoreApplication::exit(0);
    });

    // First Ctrl+C: finish the item being made, start no other. Second (or a request to end):
    // end the tool now; the job removes its unfinished output.
    Interrupts interrupts;
    // Counts across the whole run; a first request with terminate set goes straight to abortNow.
    int interruptCount = 0;
    QObject::connect(&interrupts, &Interrupts::interrupted, &job, [&](bool terminate) {
        ++interruptCount;
        if (interruptCount == 1 && !terminate) {
            console.printMessage(job.workers() > 1
                                     ? QStringLiteral("yanzhou-cli: stopping once the %1s under way are done "
                                                      "(Ctrl+C again to stop at once)")
                                           .arg(session.itemWord)
                                     : QStringLiteral("yanzhou-cli: stopping after the current %1 "
                                                      "(Ctrl+C again to stop at once)")
                                           .arg(session.itemWord));
            job.requestStop();
        } else {
            console.printMessage(QStringLiteral("yanzhou-cli: stopping now"));
            job.abortNow();
        }
    });

    // Ctrl+Z: the tools run in process groups of their own, out of the terminal's reach, so they
    // are suspended first; then this program stops as a Ctrl+Z stops it. fg or bg lets both go on.
    interrupts.takeJobControl();
    QObject::connect(&interrupts, &Interrupts::suspendRequested, &job, [&] {
        // Idle means nothing runs, so only this program stops.
        const bool running = job.state() != BatchJob::State::Idle;
        if (running) {
            job.pause();
            console.printMessage(QStringLiteral("yanzhou-cli: paused (fg to go on)"));
        }
        Interrupts::stopThisProgram();
        // This handler and the continued one both check paused(), so whichever runs first resumes
        // the job and the other does nothing.
        if (running && job.paused()) {
            job.resume();
            console.printMessage(QStringLiteral("yanzhou-cli: going on"));
        }
    });
    QObject::connect(&interrupts, &Interrupts::continued, &job, [&] {
        if (job.paused()) {
            job.resume();
            console.printMessage(QStringLiteral("yanzhou-cli: going on"));
        }
    });

    // With no start function or a failed start, started stays false and exitStatusOf returns 1
    // with no summary.
    if (!session.start || !session.start())
        return tally;
    tally.started = true;
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::exec();
    tally.seconds = clock.elapsed() / 1000.0;
    // Waits for the job before its connections are removed below.
    job.wait();
    // Nothing of this run may reach the lambdas above once they are gone.
    QObject::disconnect(job.monitor(), nullptr, &job, nullptr);
    QObject::disconnect(&job, nullptr, &job, nullptr);
    return tally;
}

QString summaryLine(const JobTally &tally) {
    // For example 3 made, 1 failed, none stopped gives "完成 3 个，失败 1 个，已停止 0 个"; the two other
    // parts are added only when their counts are above zero.
    QString line = QStringLiteral("完成 %1 个，失败 %2 个，已停止 %3 个")
                       .arg(tally.succeeded)
                       .arg(tally.failed())
                       .arg(tally.stopped);
    if (tally.notStarted > 0)
        line += QStringLiteral("，未开始 %1 个").arg(tally.notStarted);
    if (tally.sourcesKept > 0)
        line += QStringLiteral("，原视频未删除 %1 个").arg(tally.sourcesKept);
    return line;
}

int exitStatusOf(const JobTally &tally, const JobSession &session, Console &console) {
    // Nothing is printed for a run that never started.
    if (!tally.started)
        return 1;
    if (session.json)
        console.printLine(jsonLine({
            {QStringLiteral("summary"), true},
            {QStringLiteral("items"), session.items},
            {QStringLiteral("made"), session.dryRun ? 0 : tally.succeeded - tally.skipped},
            {QStringLiteral("skipped"), tally.skipped},
            {QStringLiteral("failed"), tally.failed()},
            {QStringLiteral("sources_kept"), tally.sourcesKept},
            {QStringLiteral("left_out"),
             session.dryRun ? 0 : tally.stopped + tally.notStarted + session.items - tally.ended},
            {QStringLiteral("shard"), session.shard.isEmpty() ? QJsonValue() : QJsonValue(session.shard)},
            {QStringLiteral("seconds"), qRound(tally.seconds * 1000) / 1000.0},
        }));
    if (session.dryRun)
        return tally.ended == tally.succeeded ? 0 : 1;
    console.printMessage(QStringLiteral("yanzhou-cli: ") + summaryLine(tally));
    // Rows removed while the job ran report no end at all.
    const int leftOut = tally.stopped + tally.notStarted + (session.items - tally.ended);
    // The left-out message follows only a stop; items missing without any stop or never-start do
    // not print it.
    if (leftOut > 0 && tally.stopped + tally.notStarted > 0)
        console.printMessage(QStringLiteral("yanzhou-cli: stopped; %1 of %2 %3")
                                 .arg(leftOut)
                                 .arg(session.items)
                                 .arg(session.leftOut));
    // Every announced item must have succeeded; skipped items count as succeeded.
    return tally.succeeded == session.items ? 0 : 1;
}

} // namespace yz::cli
