/*
 * Decides which part of a run's paths this task makes. parseShard reads an "I/N" given on the
 * command line, and shardFromEnvironment reads the index a Slurm array or a Kubernetes indexed job
 * gives, with the count from the caller or, for Slurm, from an array numbered 0 to N-1.
 * shardPositions and shardPaths sort the paths by their UTF-8 bytes, group them by outputNameKey
 * and deal the groups out in turn through inShard, so the outcome depends on the paths alone.
 * Every error leaves a message in *error and no shard.
 */
#include "lists/shard.h"

#include "tool/path_helpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace yz {

namespace {

// A whole number of at most nine digits, no sign, no blanks.
std::optional<int> readCount(const QString &text) {
    // At most nine digits stay below 10^9, so toInt cannot overflow; "+3", " 3", "-1" and an empty
    // text are all rejected.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

} // namespace

// error must point to a string: every failure writes the message through it.
std::optional<Shard> parseShard(const QString &text, QString *error) {
    const qsizetype slash = text.indexOf(u'/');
    const std::optional<int> index = slash < 0 ? std::nullopt : readCount(text.left(slash));
    // Only the first slash splits: "1/2/3" leaves "2/3" as the count, which the digit check
    // rejects. "2/4" gives task 2 of 4; "0/0" fails for the count below 1.
    const std::optional<int> count = slash < 0 ? std::nullopt : readCount(text.mid(slash + 1));
    if (!index || !count || *count < 1) {
        *error =
            QStringLiteral("--shard needs I/N (task I of N, counted from 0) or auto, not \"%1\"").arg(text);
        return std::nullopt;
    }
    // The index is 0-based, so "4/4" is rejected and the last task of four is "3/4".
    if (*index >= *count) {
        *error = QStringLiteral("--shard %1: the task number must be below %2").arg(text).arg(*count);
        return std::nullopt;
    }
    return Shard{*index, *count};
}

std::optional<Shard> shardFromEnvironment(const QHash<QString, QString> &environment, int countGiven,
                                          QString *error) {
    // A variable that is not set reads as an empty text, which readCount rejects like any text
    // that is no number.
    const auto number = [&](const char *name) { return readCount(environment.value(QLatin1String(name))); };
    Shard shard;
    // When both schedulers' variables are set, Slurm's is taken.
    if (environment.contains(QStringLiteral("SLURM_ARRAY_TASK_ID"))) {
        const std::optional<int> id = number("SLURM_ARRAY_TASK_ID");
        if (!id) {
            *error = QStringLiteral("--shard auto: SLURM_ARRAY_TASK_ID is no task number");
            return std::nullopt;
        }
        // A count the caller gives wins; Slurm's own count is used only when the caller gives
        // none.
        if (countGiven < 1) {
            // Without a count, the array itself must be 0..N-1: a task resubmitted alone
            // (--array=2) or an array from 1 would otherwise split the run another way.
            const std::optional<int> count = number("SLURM_ARRAY_TASK_COUNT");
            // Missing MIN, STEP or MAX count as 0, 1 and COUNT-1. --array=0-3 (MIN 0, MAX 3, COUNT
            // 4, STEP 1) passes; --array=1-4 fails on MIN 1, and --array=2 alone fails on MIN 2.
            // count is checked before MAX dereferences it.
            const bool fromZero = number("SLURM_ARRAY_TASK_MIN").value_or(0) == 0 &&
                                  number("SLURM_ARRAY_TASK_STEP").value_or(1) == 1 && count &&
                                  number("SLURM_ARRAY_TASK_MAX").value_or(*count - 1) == *count - 1;
            // *count is read only when fromZero holds, and fromZero holds only with a count
            // present.
            if (!fromZero || *count < 1) {
                *error = QStringLiteral("--shard auto: the array's tasks are not numbered 0 to N-1 "
                                        "(--array=0-3); give the number of shards with --shard-count N");
                return std::nullopt;
            }
            countGiven = *count;
        }
        // The index is not checked against the count here; the common check below covers both
        // schedulers.
        shard = Shard{*id, countGiven};
    } else if (environment.contains(QStringLiteral("JOB_COMPLETION_INDEX"))) {
        const std::optional<int> index = number("JOB_COMPLETION_INDEX");
        if (!index) {
            *error = QStringLiteral("--shard auto: JOB_COMPLETION_INDEX is no task number");
            return std::nullopt;
        }
        if (countGiven < 1) {
            *error = QStringLiteral("--shard auto with JOB_COMPLETION_INDEX needs --shard-count N "
                                    "(the job's completions)");
            return std::nullopt;
        }
        shard = Shard{*index, countGiven};
    } else {
        *error = QStringLiteral("--shard auto: no array task here (neither SLURM_ARRAY_TASK_ID nor "
                                "JOB_COMPLETION_INDEX is set)");
        return std::nullopt;
    }
    // A task 5 with a count of 4 ends here, as does any index at or above the count given.
    if (shard.index >= shard.count) {
        *error = QStringLiteral("--shard auto: task %1 of %2 tasks is out of range")
                     .arg(shard.index)
                     .arg(shard.count);
        return std::nullopt;
    }
    return shard;
}

// memcmp compares the shared prefix as unsigned bytes, and on a tie the shorter string comes
// first: "Z" (0x5A) before "a" (0x61), "a" before "ab", and any non-ASCII letter after all ASCII.
bool byteOrderLess(const QString &a, const QString &b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const int common = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
    return common < 0 || (common == 0 && x.size() < y.size());
}

QStringList sortedByBytes(QStringList paths) {
    // Stable sort: paths whose bytes are equal keep their given order.
    std::stable_sort(paths.begin(), paths.end(), byteOrderLess);
    return paths;
}

QString outputNameKey(const QString &path) {
    // Lower case through Unicode's case folding, which does not depend on the locale; a
    // file system that ignores case would let "A" and "a" meet.
    QString key = fileTitle(path).toCaseFolded();
    // Every trailing "_new" is chopped, so "A_new_new.mp4" and "a.mp4" give the same key "a".
    while (key.endsWith(QLatin1String("_new")))
        key.chop(4);
    return key;
}

// sortedPaths must already be in byte order. Example: "x/a.mp4", "x/a_new.mp4", "x/b.mp4" give
// keys a, a, b and groups 0, 0, 1; with a count of 2, shard 0 gets positions 0 and 1, shard 1 gets
// position 2.
QList<int> shardPositions(const QStringList &sortedPaths, Shard shard) {
    // Groups are numbered in the order their first path appears; the byte order of the
    // paths makes that the same everywhere.
    QHash<QString, int> groupOf;
    QList<int> positions;
    for (int i = 0; i < sortedPaths.size(); ++i) {
        const QString key = outputNameKey(sortedPaths.at(i));
        auto found = groupOf.constFind(key);
        if (found == groupOf.constEnd())
            found = groupOf.insert(key, int(groupOf.size()));
        if (inShard(*found, shard))
            positions.append(i);
    }
    return positions;
}

QStringList shardPaths(const QStringList &paths, Shard shard) {
    // Sorted here, so the caller may pass the paths in any order, such as a folder's listing
    // order.
    const QStringList sorted = sortedByBytes(paths);
    QStringList result;
    for (const int i : shardPositions(sorted, shard))
        result.append(sorted.at(i));
    return result;
}

} // namespace yz
