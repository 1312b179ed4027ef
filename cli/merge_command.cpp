/*
 * Runs the merge command: parse fills a MergeRequest from the arguments, then runMerge collects
 * both source lists, narrows the pairs by shard and by --retry-failed into options.pairs, checks
 * that the run can start, and runs a MergeJob through runJobOnConsole. Pairs are numbered over the
 * two lists, so both narrowing steps must see the lists in the same order. The options struct is
 * shared by the parser, the pair selection and the job, which reads it when session.start runs.
 */
#include "cli/merge_command.h"

#include "cli/argument_reader.h"
#include "cli/batch_flags.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/encoder_flags.h"
#include "cli/job_session.h"
#include "jobs/merge/merge_checks.h"
#include "jobs/merge/merge_job.h"
#include "tool/path_helpers.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace yz::cli {

namespace {

/// What the command line asks for.
struct MergeRequest {
    MergeOptions options;
    BatchFlags batch;
    // Filled in the order given, each path to whichever of --first and --second came last.
    QStringList firstPaths;
    QStringList secondPaths;
    bool help = false;
};

/// Reads the arguments; returns an error text, empty when they are usable.
QString parse(const QStringList &arguments, MergeRequest &request) {
    MergeOptions &o = request.options;
    // The output folder defaults to the current one; --into replaces it.
    o.folder = QDir::currentPath();
    // Paths belong to the list named last (--first or --second).
    QStringList *current = nullptr;
    ArgumentReader reader(arguments);
    ArgumentReader::Word word;
    while (reader.next(word)) {
        if (word.kind == ArgumentReader::Word::Kind::Path) {
            // A path before either list option is an error, not dropped.
            if (!current)
                return QStringLiteral("\"%1\": name --first or --second before the paths").arg(word.text);
            current->append(word.text);
            continue;
        }
        // Help stops reading at once; later words are not checked.
        if (word.kind == ArgumentReader::Word::Kind::Help) {
            request.help = true;
            return {};
        }
        QString error;
        // Batch flags get the word first, then the encoder flags; a word either takes with an
        // error ends the parse.
        if (readBatchFlag(reader, word, request.batch, &error) ||
            readEncoderFlag(reader, word, o.encoding, &error)) {
            if (!error.isEmpty())
                return error;
            continue;
        }
        const QString &name = word.name;
        const QString &value = word.value;
        const bool inlineValue = word.inlineValue;
        if (name == QLatin1String("--first") || name == QLatin1String("--second")) {
            current = name == QLatin1String("--first") ? &request.firstPaths : &request.secondPaths;
            // "--first=PATH" adds PATH and also makes the first list current, so later bare paths
            // join it; without "=" it only switches lists, and "--first=" is an error.
            if (inlineValue) {
                if (value.isEmpty())
                    return QStringLiteral("%1= needs a path").arg(name);
                current->append(value);
            }
            continue;
        }
        // Plain switches set through member pointers; repeating one is harmless, but a value such
        // as "--dry-run=x" is refused.
        const std::pair<const char *, bool MergeOptions::*> flags[] = {
            {"--join-first", &MergeOptions::joinFirst},
            {"--join-second", &MergeOptions::joinSecond},
            {"--dry-run", &MergeOptions::dryRun},
            {"--copy-when-possible", &MergeOptions::copyWhenPossible},
        };
        bool handled = false;
        for (const auto &[flagName, field] : flags) {
            if (name == QLatin1String(flagName)) {
                if (inlineValue)
                    return QStringLiteral("%1 takes no value").arg(name);
                o.*field = true;
                handled = true;
            }
        }
        if (handled)
            continue;
        if (name != QLatin1String("--format") && name != QLatin1String("--into"))
            return QStringLiteral("unknown option \"%1\" for merge").arg(word.text);
        // name and value are references into word, so after takeValue they hold the value it
        // stored.
        if (!reader.takeValue(word))
            return QStringLiteral("%1 needs a value").arg(name);
        if (name == QLatin1String("--format")) {
            // Case does not matter: "MKV" is accepted and stored as "mkv".
            if (!mergeFormats().contains(value.toLower()))
                return QStringLiteral("unknown format \"%1\": use one of %2")
                    .arg(value, mergeFormats().join(QStringLiteral(", ")));
            o.format = value.toLower();
        } else {
            if (value.isEmpty())
                return QStringLiteral("--into needs a folder");
            // Made absolute against the current folder and cleaned: "out/../x" becomes the current
            // folder's "x".
            o.folder = QDir::cleanPath(QFileInfo(value).absoluteFilePath());
        }
    }
    if (request.firstPaths.isEmpty())
        return QStringLiteral("merge needs --first with at least one file or folder");
    if (request.secondPaths.isEmpty())
        return QStringLiteral("merge needs --second with at least one file or folder");
    // Copied after the loop, so these batch flags count wherever they stood; the result of
    // resolveBatchFlags is the last possible error.
    o.skipDone = request.batch.skipDone;
    o.workers = request.batch.workers;
    return resolveBatchFlags(request.batch);
}

} // namespace

QString mergeHelpText() {
    return QStringLiteral(
        "merge    Joins videos end to end, each new video a first part followed by a second part,\n"
        "         the same way the window's merge page does.\n"
        "  yanzhou-cli merge [--format FORMAT] [--into DIR] [--join-first] [--join-second] [--dry-run]\n"
        "                    [--copy-when-possible] [--encoder NAME] [--speed PRESET] [--quality N]\n"
        "                    [--shard I/N | --shard auto [--shard-count N]] [--skip-done] [--json]\n"
        "                    --first PATH... --second PATH...\n"
        "  --first PATH...     the first parts (a path may also be given as --first=PATH)\n"
        "  --second PATH...    the second parts; --first and --second may be repeated\n"
        "  --format FORMAT     mp4 (default), flv, mov, mkv, ts or wmv\n"
        "  --into DIR          write the new videos into DIR (created); default: the current folder\n"
        "  --join-first        join all first parts into one first part\n"
        "  --join-second       join all second parts into one second part\n"
        "  --dry-run           print every ffmpeg command of every pair instead of running it\n"
        "  --copy-when-possible  join a pair whose parts are alike (H.264 with the same picture and\n"
        "                      sound parameters, the same tracks) by copying their streams, with no\n"
        "                      encode; the result is checked (it decodes across every join, it\n"
        "                      lasts as long as its parts, one frame size) and the pair is encoded\n"
        "                      as usual when it is not alike or the check fails. The fifth field\n"
        "                      says which way each pair was made\n"
        "  Every first part is joined with every second part, first parts outer: the new videos\n"
        "  are I_J_TITLE.FORMAT, I and J the parts' numbers (1 for a joined list) and TITLE the\n"
        "  second part's file name without extension (the last one's for a joined list). A file of\n"
        "  that name from an earlier run is replaced, once the new video has been checked; a name\n"
        "  that is a source's or another new video's of this run gets \"_new\" appended. Every part is "
        "re-encoded to H.264 once per run, in one common format\n"
        "  (yuv420p, the first part's frame rate, a stereo 48 kHz track when any part has sound); a\n"
        "  second part of another frame size is scaled to its first part's.\n"
        "  Output lines: STATUS<TAB>OUTPUT<TAB>FIRST+SECOND<TAB>REASON, where a joined list stands\n"
        "  as its paths joined by \"+\". STATUS is 任务完成 (done) or names the failed step: 失败：转码\n"
        "  (re-encoding a part), 失败：缩放 (scaling), 失败：连接 (joining), 失败：封装 (writing the\n"
        "  output container); also 文件不存在 (no such file), 不是视频文件 (a part is no video),\n"
        "  文件名过长 (the new video's name is too long for the file system), 已停止 (cut off by a\n"
        "  second Ctrl+C), 未开始 (not reached after a stop), 已完成，跳过 (see --skip-done) or\n"
        "  \"<ffmpeg path> 不存在\". REASON as for convert.\n"
        "  A failed pair writes nothing; the others are made.\n"
        "  Ctrl+C finishes the pair being made; a second Ctrl+C ends ffmpeg at once.\n"
        "  Work files live in v_temp1 and v_temp2 under the run directory and are removed at the end.\n");
}

int runMerge(const QStringList &arguments) {
    Console console;
    MergeRequest request;
    if (const QString error = parse(arguments, request); !error.isEmpty())
        return usageError(console, error);
    if (request.help) {
        std::fputs(mergeHelpText().toUtf8().constData(), stdout);
        return 0;
    }
    MergeOptions &options = request.options;
    // Without ffmpeg only a dry run goes on, since it only lists commands; provideTool has already
    // printed why in either case.
    if (!provideTool(console) && !options.dryRun)
        return 1;

    // Giving the output folder keeps this run's own outputs out of a folder scan of the sources.
    options.firstSources = collectVideos(request.firstPaths, console, options.folder);
    options.secondSources = collectVideos(request.secondPaths, console, options.folder);
    int pairs = mergePairCount(options);
    if (pairs == 0) {
        console.printMessage(QStringLiteral("yanzhou-cli: nothing to merge"));
        return 1;
    }
    // Both lists are sorted before inShard picks pair numbers, so every machine gives the same
    // number to the same pair.
    if (const std::optional<Shard> shard = request.batch.resolved) {
        // Every machine numbers the pairs alike: both lists in the byte order of their paths.
        options.firstSources = sortedByBytes(options.firstSources);
        options.secondSources = sortedByBytes(options.secondSources);
        for (int pair = 0; pair < pairs; ++pair) {
            if (inShard(pair, *shard))
                options.pairs.append(pair);
        }
        if (options.pairs.isEmpty()) {
            reportEmptyShard(request.batch, pairs, QStringLiteral("pairs"), console);
            // A shard with no pairs ends with status 0, not as a failure.
            return 0;
        }
        // From here the count is the shard's, which session.items announces.
        pairs = int(options.pairs.size());
    }
    if (!request.batch.retryFailed.isEmpty()) {
        // Of the pairs to make, those the earlier run did not make, known by their sources.
        QList<int> candidates = options.pairs;
        // Without a shard, every pair of the two lists is a candidate.
        if (candidates.isEmpty()) {
            for (int pair = 0; pair < mergePairCount(options); ++pair)
                candidates.append(pair);
        }
        options.pairs.clear();
        for (const int pair : std::as_const(candidates)) {
            // A pair is dropped when its sources text is among those the earlier run made.
            if (!request.batch.made.contains(mergePairSources(options, pair)))
                options.pairs.append(pair);
        }
        if (options.pairs.isEmpty()) {
            console.printMessage(
                QStringLiteral("yanzhou-cli: the earlier run made all %1 pairs; nothing to do").arg(pairs));
            return 0;
        }
        pairs = int(options.pairs.size());
    }

    // Checks the whole request before any tool runs; a problem ends with status 1.
    if (const QString problem = mergeStartProblem(options); !problem.isEmpty())
        return startRefused(console, problem);

    MergeJob job;
    JobSession session;
    session.items = pairs;
    session.dryRun = options.dryRun;
    session.itemWord = QStringLiteral("pair");
    applyBatchFlags(session, request.batch);
    session.leftOut = QStringLiteral("videos not made");
    // The progress bar names a pair by its new video's title rather than its sources.
    session.progressName = [](const QString &, const QString &target) { return fileTitle(target, true); };
    // job and options are captured by reference; both outlive runJobOnConsole, which calls this.
    session.start = [&] { return job.start(options); };
    const JobTally tally = runJobOnConsole(job, console, session);
    return exitStatusOf(tally, session, console);
}

} // namespace yz::cli
