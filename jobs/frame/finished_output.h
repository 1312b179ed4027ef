#pragma once

#include "tool/output_safety.h"

#include <QString>

#include <functional>
#include <optional>

// Resuming a run: an item whose output already stands whole is not made again. Outputs are
// written under a hidden temporary name and take their own name only once verified, so a
// file under the target's name was finished by a run; what is checked here is that it still
// reads back whole (a copy cut short, a file of the same name from elsewhere).
namespace yz {

/// The status of an item passed by because its output was already made.
namespace finishedStatus {
inline const QString Skipped = QStringLiteral("已完成，跳过");
} // namespace finishedStatus

/// Seconds at which the file's last packet ends, read from its packets from shortly before
/// `statedSeconds` on (ffprobe's); nothing when no packet could be read there or no ffprobe
/// stands with the tool.
std::optional<double> lastPacketEnd(const QString &path, const QString &program, double statedSeconds);

/// Whether the file reads back whole: a non-empty regular file whose name does not begin
/// with a dot (never a temporary output), whose description the tool prints with a duration
/// above zero; when `expectedSeconds` is given, that duration lies within `slackSeconds` plus
/// half a second or 2 % of it; and its last packet ends within a second (or 2 %) of that
/// duration, so that a file cut off after its header (which states the whole length) is
/// not taken for whole. Two short runs that read the header and the packets near the end,
/// not a decode of the whole file.
bool outputReadsWhole(const QString &path, const QString &program, std::optional<double> expectedSeconds = {},
                      double slackSeconds = 0);

/// For jobs that never replace an existing file: walks the names uniqueTarget() would try
/// (`wanted`, then with "_new" appended, ...) past the ones in `taken`, and returns the first
/// existing one that `isWhole` accepts, or nothing once a free name is reached.
std::optional<QString> finishedTarget(const QString &wanted, const PathSet &taken,
                                      const std::function<bool(const QString &)> &isWhole);

} // namespace yz
