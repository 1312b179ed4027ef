#pragma once

#include <QString>

namespace yz {

struct MergeOptions;

/// The checks before a merge: the output folder and the work folders v_temp1 and v_temp2;
/// every problem found, a line each.
QString mergeStartProblem(const MergeOptions &options);

} // namespace yz
