#pragma once

#include <QString>
#include <QStringList>

namespace yz::cli {

/// Runs the clip job over the arguments that follow the word "clip" (options and paths);
/// prints its own usage errors. Returns 0 when every video was made (or listed by --dry-run),
/// 1 when any failed or was left out after a stop, 2 on a usage error. Needs the application
/// object; runs the event loop until the job has ended.
int runClip(const QStringList &arguments);

/// The clip part of --help.
QString clipHelpText();

} // namespace yz::cli
