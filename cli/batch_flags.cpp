/*
 * Reads the batch options shared by the job commands into BatchFlags in two stages. readBatchFlag
 * is called on each option word while the arguments are read, and it only stores raw values or an
 * error text. resolveBatchFlags runs once after the last word: it reads the --retry-failed file
 * into made and notMade and turns --shard into resolved. keepWhatWasNotMade filters a source list
 * with what that call loaded, so it must come after it.
 */
#include "cli/batch_flags.h"

#include "jobs/frame/batch_job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

namespace yz::cli {

// Returns true for every word it claims, even when the value is wrong, so the caller stops trying
// other readers and checks *error instead. error must point at a string, which is only written
// here, never cleared.
bool readBatchFlag(ArgumentReader &reader, ArgumentReader::Word &word, BatchFlags &flags, QString *error) {
    const QString &name = word.name;
    if (name == QLatin1String("--skip-done") || name == QLatin1String("--json")) {
        // An inline value such as --json=1 sets the error text, yet the flag is still set; the
        // caller rejects the whole command on that text.
        if (word.inlineValue)
            *error = QStringLiteral("%1 takes no value").arg(name);
        (name == QLatin1String("--json") ? flags.json : flags.skipDone) = true;
        return true;
    }
    if (name == QLatin1String("--jobs")) {
        // As many as the machine has processors: more would only make each item slower.
        const int most = BatchJob::maxWorkers();
        bool ok = false;
        // With no word left, workers becomes 0 and ok stays false, so the range check reports it.
        // When the maximum is 8, "--jobs 4" gives 4 workers and no error, while "--jobs x" fails
        // toInt and "--jobs 9" is out of range.
        flags.workers = reader.takeValue(word) ? word.value.toInt(&ok) : 0;
        if (!ok || flags.workers < 1 || flags.workers > most)
            *error = QStringLiteral("--jobs needs a number from 1 to %1 (the processors this run may use)")
                         .arg(most);
        return true;
    }
    if (name == QLatin1String("--retry-failed")) {
        // An empty value, as in --retry-failed=, counts as missing; retryFailed is then left as it
        // was.
        if (!reader.takeValue(word) || word.value.isEmpty())
            *error = QStringLiteral("--retry-failed needs the --json output of an earlier run");
        else
            flags.retryFailed = word.value;
        return true;
    }
    if (name != QLatin1String("--shard") && name != QLatin1String("--shard-count"))
        return false;
    if (!reader.takeValue(word) || word.value.isEmpty()) {
        *error = name == QLatin1String("--shard") ? QStringLiteral("--shard needs I/N or auto")
                                                  : QStringLiteral("--shard-count needs a number");
        return true;
    }
    // The text is kept as given; whether it is I/N or auto is settled in resolveBatchFlags, once
    // --shard-count is known too.
    if (name == QLatin1String("--shard")) {
        flags.shard = word.value;
        return true;
    }
    bool ok = false;
    flags.shardCount = word.value.toInt(&ok);
    // toInt must succeed and give at least 1, so "0" and "-3" are refused. 0 is what the field
    // holds when the option is absent, and resolveBatchFlags reads it as not given.
    if (!ok || flags.shardCount < 1)
        *error = QStringLiteral("--shard-count needs a number of at least 1, not \"%1\"").arg(word.value);
    return true;
}

namespace {

// Reads the item objects of an earlier run's --json output: what it made, what it did not.
QString readEarlierRun(BatchFlags &flags) {
    QFile file(flags.retryFailed);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("--retry-failed: cannot read \"%1\"").arg(flags.retryFailed);
    int items = 0;
    QStringList failed; // the sources of items without an output, in the run's order
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // A line that is not a JSON object yields an empty object; with no source it is skipped
        // below rather than reported.
        const QJsonObject item = QJsonDocument::fromJson(line).object();
        const QString source = item.value(QStringLiteral("source")).toString();
        if (source.isEmpty() || !item.contains(QStringLiteral("output")))
            continue; // the summary, a dry run's command
        ++items;
        // A string output marks the source as made; null or any other non-string output counts as
        // not made. Example: lines for a.mov with output "a.mp4", b.mov with null twice, and a
        // summary give items 3, made {a.mov} and failed [b.mov, b.mov].
        if (item.value(QStringLiteral("output")).isString())
            flags.made.insert(source);
        else
            failed.append(source);
    }
    // A file holding only summaries, dry-run commands or other text is refused, rather than read
    // as a run that made nothing.
    if (items == 0)
        return QStringLiteral("--retry-failed: \"%1\" holds no item of a --json run").arg(flags.retryFailed);
    // A source made by any of its items counts as made; the others once each, in order.
    QSet<QString> listed;
    // Continuing the example, b.mov is added once and notMade is [b.mov]. A source that failed in
    // one item but was made in another is left out.
    for (const QString &source : std::as_const(failed)) {
        if (!flags.made.contains(source) && !listed.contains(source)) {
            listed.insert(source);
            flags.notMade.append(source);
        }
    }
    return {};
}

} // namespace

// Without --retry-failed the list is untouched. When sources are given, only those the earlier run
// made are removed, so a video it never reached stays in the list. When none are given, the list
// becomes the earlier run's not-made sources.
void keepWhatWasNotMade(QStringList &sources, const BatchFlags &flags) {
    if (flags.retryFailed.isEmpty())
        return;
    if (sources.isEmpty()) {
        sources = flags.notMade;
        return;
    }
    sources.removeIf([&flags](const QString &source) { return flags.made.contains(source); });
}

QString resolveBatchFlags(BatchFlags &flags) {
    // The retry file is read first, so a bad file is reported before any shard error.
    if (!flags.retryFailed.isEmpty()) {
        if (const QString error = readEarlierRun(flags); !error.isEmpty())
            return error;
    }
    QString error;
    // --shard-count alone is refused. With neither option the run is not sharded, and resolved
    // stays empty.
    if (flags.shard.isEmpty()) {
        if (flags.shardCount > 0)
            return QStringLiteral("--shard-count goes with --shard auto");
        return {};
    }
    if (flags.shard == QLatin1String("auto")) {
        // The process environment is copied into a plain hash for shardFromEnvironment, together
        // with --shard-count, which is 0 when not given.
        QHash<QString, QString> environment;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString &key : system.keys())
            environment.insert(key, system.value(key));
        flags.resolved = shardFromEnvironment(environment, flags.shardCount, &error);
    } else if (flags.shardCount > 0) {
        return QStringLiteral("--shard-count goes with --shard auto; --shard I/N names the count itself");
    } else {
        // parseShard and shardFromEnvironment write any problem into error; it is returned as is,
        // and is empty when the shard was read.
        flags.resolved = parseShard(flags.shard, &error);
    }
    return error;
}

QString batchHelpText() {
    return QStringLiteral(
        "Options of convert, merge and clip for large batches (array jobs on a shared folder):\n"
        "  --shard I/N         make only task I's share of N (I counted from 0). The videos are\n"
        "                      sorted by the bytes of their paths, so every machine splits them\n"
        "                      alike, and N tasks with the same command make every output once;\n"
        "                      videos whose outputs could take each other's names (same title,\n"
        "                      \"_new\") stay in one share. merge shares out its pairs (both lists\n"
        "                      sorted) and re-encodes only the parts its pairs need.\n"
        "  --shard auto        the task from the scheduler: I is SLURM_ARRAY_TASK_ID (Slurm's\n"
        "                      --array) or JOB_COMPLETION_INDEX (a Kubernetes Indexed Job)\n"
        "  --shard-count N     with --shard auto: the number of shards. Needed for Kubernetes and\n"
        "                      for a Slurm task resubmitted alone (--array=2); without it Slurm's\n"
        "                      SLURM_ARRAY_TASK_COUNT is taken for an array numbered 0 to N-1\n"
        "  --skip-done         pass by an item whose output already exists and reads back whole\n"
        "                      (ffmpeg reads a duration from it, for convert and merge within\n"
        "                      half a second or 2 % of what the sources promise); hidden\n"
        "                      temporary files never count. Such an item reports 已完成，跳过 and\n"
        "                      counts as made, so a task cut off and run again with the same\n"
        "                      command makes only what is missing. convert does not delete the\n"
        "                      source of a passed item.\n"
        "  --json              one JSON object per item on standard output instead of the text\n"
        "                      line: {\"item\",\"source\",\"output\",\"status\",\"reason\",\"seconds\",\n"
        "                      \"streams\"} (output null when none was written), and a last object\n"
        "                      {\"summary\":true,\"items\",\"made\",\"skipped\",\"failed\",\"left_out\",\n"
        "                      \"sources_kept\",\"shard\",\"seconds\"} (sources_kept: sources that\n"
        "                      --delete-sources kept). In a dry run each command is an object\n"
        "                      {\"item\",\"command\"}.\n"
        "  A share with no items ends at once with exit status 0.\n"
        "  --jobs N            make N items at once (1 to the number of processors; default 1).\n"
        "                      Each item keeps its own work files; the first Ctrl+C lets the\n"
        "                      items under way finish, the second ends them. merge encodes its\n"
        "                      sources and parts N at a time before it joins the pairs N at a\n"
        "                      time. A dry run lists its commands in order, one at a time.\n"
        "  --retry-failed FILE make only what an earlier run did not: FILE is that run's --json\n"
        "                      output. Of the videos given, those it made are left out (and\n"
        "                      videos it never reached are made); with no video given, its\n"
        "                      failed, stopped and not started videos are made again. merge\n"
        "                      makes the pairs of its lists that the earlier run did not make.\n"
        "  Ctrl+Z pauses a run: ffmpeg is suspended with the program, and fg (or bg) lets both\n"
        "  go on. The progress shows the time the run has left once it can tell.\n");
}

} // namespace yz::cli
