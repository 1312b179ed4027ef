/*
 * Before a conversion, checks that the output folder can be written; dry runs, outputs beside the
 * sources and a blank folder skip the check.
 */
#include "jobs/convert/convert_checks.h"

#include "jobs/convert/convert_options.h"
#include "jobs/frame/start_checks.h"

namespace yz {

QString convertStartProblem(const ConvertOptions &options) {
    if (options.dryRun || options.beside || options.folder.trimmed().isEmpty())
        return {};
    return startChecks::writableFolder(options.folder, startChecks::OutputFolder);
}

} // namespace yz
