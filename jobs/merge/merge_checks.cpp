/*
 * Gathers a merge's start problems into one message: the output folder, which falls back to the
 * default when left blank, and both work folders must take a written file.
 */
#include "jobs/merge/merge_checks.h"

#include "jobs/frame/start_checks.h"
#include "jobs/merge/merge_options.h"
#include "tool/run_directory.h"
#include "tool/work_folder.h"

namespace yz {

QString mergeStartProblem(const MergeOptions &options) {
    using namespace startChecks;
    // A dry run writes nothing, so no folder is checked.
    if (options.dryRun)
        return {};
    const QString folder = options.folder.trimmed().isEmpty() ? defaultOutputFolder() : options.folder;
    QStringList problems;
    for (const auto &[path, what] :
         {std::pair{folder, OutputFolder}, std::pair{workFolder(QStringLiteral("v_temp1")), WorkFolder},
          std::pair{workFolder(QStringLiteral("v_temp2")), WorkFolder}}) {
        // A message already listed is not added again.
        if (const QString problem = writableFolder(path, what);
            !problem.isEmpty() && !problems.contains(problem))
            problems << problem;
    }
    return joined(problems);
}

} // namespace yz
