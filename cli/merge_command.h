#pragma once

#include <QString>
#include <QStringList>

namespace yz::cli {

/// Runs the merge job over the arguments that follow the word "merge" (options, --first and
/// --second paths); prints its own usage errors. Returns 0 when every new video was made (or
/// its commands listed by --dry-run), 1 when any failed or was left out after a stop, 2 on a
/// usage error. Needs the application object; runs the event loop until the job has ended.
int runMerge(const QStringList &arguments);

/// The merge part of --help.
QString mergeHelpText();

} // namespace yz::cli
