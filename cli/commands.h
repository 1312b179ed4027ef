#pragma once

#include "cli/cli_args.h"

namespace yz::cli {

class Console;
struct JobSession;

/// The files a command works on: files as given (made absolute, also when missing, so that
/// they are reported), folders replaced by the videos found in them, except those in the
/// run's own output folder `outputFolder` when it lies inside one of them.
QStringList collectVideos(const QStringList &paths, Console &console,
                          const QString &outputFolder = QString());

/// With --retry-failed, keeps the videos the earlier run did not make (see keepWhatWasNotMade).
/// Returns false, after saying so, when it made them all.
bool takeWhatWasNotMade(QStringList &videos, const BatchFlags &batch, Console &console);

/// Keeps the videos of the shard the flags name (all of them when none), in the byte order
/// of their paths. Returns false, after saying so, when the shard holds none of them.
bool takeShard(QStringList &videos, const BatchFlags &batch, Console &console);

/// Says that the shard holds none of the run's `all` items (and, with --json, prints an
/// empty summary).
void reportEmptyShard(const BatchFlags &batch, qsizetype all, const QString &itemWords, Console &console);

/// Gives the session the flags' output form and shard.
void applyBatchFlags(JobSession &session, const BatchFlags &batch);

/// Runs the conversion job over the paths; returns the exit status. Needs the application
/// object; runs the event loop until the job has ended.
int runConvert(const Command &command);

/// Prints duration and frame size of every video as the jobs read them; returns the exit status.
int runInfo(const Command &command);

} // namespace yz::cli
