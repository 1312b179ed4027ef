#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Splitting one run's items among the tasks of a scheduler's array job (Slurm's --array,
// Kubernetes' Indexed Jobs, GNU parallel over ssh). Every task runs the same command on its
// own machine; the split depends only on the items' paths, never on the machine's locale or
// its file system's order, so N tasks together make every item exactly once.
namespace yz {

/// Task `index` of `count` (0-based).
struct Shard {
    int index = 0;
    int count = 1;
    bool operator==(const Shard &) const = default;
};

/// Reads "I/N" (0 <= I < N). Returns nothing and sets *error when the text is no such shard.
std::optional<Shard> parseShard(const QString &text, QString *error);

/// The shard a scheduler gives this task, read from its environment: Slurm's
/// SLURM_ARRAY_TASK_ID, or Kubernetes' JOB_COMPLETION_INDEX, is the shard's index. The count is
/// `countGiven` (0 when not given); Slurm's SLURM_ARRAY_TASK_COUNT serves only for an array
/// numbered 0 to N-1, so that a task resubmitted alone or an array from 1 cannot split the run
/// another way. Kubernetes does not say the count, so it is needed there.
std::optional<Shard> shardFromEnvironment(const QHash<QString, QString> &environment, int countGiven,
                                          QString *error);

/// Orders paths by the bytes of their UTF-8 form, the same on every machine.
bool byteOrderLess(const QString &a, const QString &b);
QStringList sortedByBytes(QStringList paths);

/// The name an output is derived from: the file title, in lower case, without "_new"
/// endings. Items of one name could take each other's output names ("a.mp4", "a_new.mp4"),
/// so they always stay in one shard, where the run names them in one order.
QString outputNameKey(const QString &path);

/// The positions (in the byte order of `paths`) of the paths that shard makes. Paths of one
/// outputNameKey form a group; groups, ordered by their first path, are dealt out in turn.
/// Together the shards of one count hold every position exactly once.
QList<int> shardPositions(const QStringList &sortedPaths, Shard shard);

/// The paths that shard makes: `paths` sorted by bytes, then shardPositions.
QStringList shardPaths(const QStringList &paths, Shard shard);

/// Whether numbered item `item` (0-based) belongs to the shard: items are dealt out in turn.
inline bool inShard(int item, Shard shard) {
    return shard.count <= 1 || item % shard.count == shard.index;
}

} // namespace yz
