#pragma once

#include "cli/argument_reader.h"
#include "lists/shard.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace yz::cli {

/// The options every job command shares for runs spread over a scheduler's array tasks.
struct BatchFlags {
    QString shard;      ///< --shard as given: "I/N" or "auto"; empty when not given
    int shardCount = 0; ///< --shard-count; 0 when not given
    bool skipDone = false;
    bool json = false;
    int workers = 1;     ///< --jobs: items made at once
    QString retryFailed; ///< --retry-failed FILE: the --json output of an earlier run
    /// What that run made (the sources of its items with an output) and what it did not (in
    /// its order), read once the options are known.
    QSet<QString> made;
    QStringList notMade;
    /// The shard this task makes, read once the options are known; nothing for the whole run.
    std::optional<Shard> resolved;
};

/// Reads `word` when it is --shard, --shard-count, --skip-done, --json, --jobs or --retry-failed,
/// taking its value
/// from the reader. Returns false when it is another word; sets *error when its value is wrong.
bool readBatchFlag(ArgumentReader &reader, ArgumentReader::Word &word, BatchFlags &flags, QString *error);

/// Settles the shard once every option is read ("auto" from the scheduler's environment);
/// returns an error text, empty when the flags are usable.
QString resolveBatchFlags(BatchFlags &flags);

/// The part of --help on these options.
QString batchHelpText();

/// With --retry-failed: keeps of `sources` those the earlier run did not make; with no sources
/// given, the earlier run's sources that it did not make. No change without the option.
void keepWhatWasNotMade(QStringList &sources, const BatchFlags &flags);

} // namespace yz::cli
